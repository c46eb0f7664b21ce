#include "platform/dos/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/out_of_memory.h"

namespace vedadudu {

FileSystemState file_system_state;

namespace {

// Interrupted calls are resumed: a signal is acted on only where the program
// waits, never in the middle of a file operation.
template <typename Call>
auto Restarting(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// A host call that found no memory for itself (opendir's buffer, say) ends
// the program as every failed allocation does, rather than passing for a
// missing file.
int Failed() {
  if (errno == ENOMEM) EndOutOfMemory();
  return -errno;
}

short PosixLockType(LockType type) {
  switch (type) {
    case LockType::kShared:
      return F_RDLCK;
    case LockType::kExclusive:
      return F_WRLCK;
    case LockType::kUnlock:
      break;
  }
  return F_UNLCK;
}

struct flock LockRange(LockType type, std::int64_t start, std::int64_t length) {
  struct flock lock {};
  lock.l_type = PosixLockType(type);
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(start);
  lock.l_len = static_cast<off_t>(length);
  lock.l_pid = 0;  // required for open-file-description locks
  return lock;
}

}  // namespace

int PosixFileSystem::Open(const std::string& path, OpenAccess access, bool create) {
  int flags = O_CLOEXEC;
  switch (access) {
    case OpenAccess::kRead:
      flags |= O_RDONLY;
      break;
    case OpenAccess::kWrite:
      flags |= O_WRONLY;
      break;
    case OpenAccess::kReadWrite:
      flags |= O_RDWR;
      break;
  }
  if (create) flags |= O_CREAT;
  const int fd = Restarting([&] { return ::open(path.c_str(), flags, 0666); });
  return fd >= 0 ? fd : Failed();
}

std::int64_t PosixFileSystem::Read(int fd, void* buffer, std::size_t count) {
  const ssize_t n = Restarting([&] { return ::read(fd, buffer, count); });
  return n >= 0 ? n : Failed();
}

std::int64_t PosixFileSystem::Write(int fd, const void* buffer, std::size_t count) {
  const ssize_t n = Restarting([&] { return ::write(fd, buffer, count); });
  return n >= 0 ? n : Failed();
}

std::int64_t PosixFileSystem::Seek(int fd, std::int64_t offset, SeekFrom from) {
  int whence = SEEK_SET;
  if (from == SeekFrom::kCurrent) whence = SEEK_CUR;
  if (from == SeekFrom::kEnd) whence = SEEK_END;
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
  return at >= 0 ? at : Failed();
}

int PosixFileSystem::Truncate(int fd, std::int64_t length) {
  return Restarting([&] { return ::ftruncate(fd, static_cast<off_t>(length)); }) == 0 ? 0
                                                                                      : Failed();
}

int PosixFileSystem::Sync(int fd) {
  return Restarting([&] { return ::fsync(fd); }) == 0 ? 0 : Failed();
}

int PosixFileSystem::Close(int fd) {
  // Linux releases the descriptor even when close reports EINTR; retrying
  // could close a descriptor opened meanwhile.
  return ::close(fd) == 0 || errno == EINTR ? 0 : Failed();
}

int PosixFileSystem::Unlink(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : Failed();
}

int PosixFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return Failed();
  // The file system cannot rename without replacing: a hard link fails on an
  // existing name just as well, and the old name is dropped afterwards.
  if (::link(from.c_str(), to.c_str()) != 0) return Failed();
  if (::unlink(from.c_str()) != 0) {
    const int err = errno;
    ::unlink(to.c_str());
    return -err;
  }
  return 0;
}

int PosixFileSystem::Stat(const std::string& path, FileStatus& status) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Failed();
  status.is_regular = S_ISREG(st.st_mode);
  status.is_directory = S_ISDIR(st.st_mode);
  status.owner_writable = (st.st_mode & S_IWUSR) != 0;
  status.size = st.st_size;
  return 0;
}

int PosixFileSystem::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return Failed();
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  const int err = errno;
  ::closedir(dir);
  return -err;
}

int PosixFileSystem::SyncDirectory(const std::string& path) {
  const int fd =
      Restarting([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return Failed();
  const int result = Restarting([&] { return ::fsync(fd); }) == 0 ? 0 : Failed();
  ::close(fd);
  return result;
}

int PosixFileSystem::SetLock(int fd, LockType type, std::int64_t start, std::int64_t length) {
  struct flock lock = LockRange(type, start, length);
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : Failed();
}

int PosixFileSystem::TestLock(int fd, LockType type, std::int64_t start, std::int64_t length,
                              bool& held) {
  struct flock lock = LockRange(type, start, length);
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return Failed();
  held = lock.l_type != F_UNLCK;
  return 0;
}

FileSystem& CurrentFileSystem() {
  // Never destroyed: the DOS module's handles that are still open when the
  // process exits are closed through it by their owners' destructors.
  static PosixFileSystem& posix = *new PosixFileSystem;
  return file_system_state.Host != nullptr ? *file_system_state.Host : posix;
}

int FileSystem::RealPath(const std::string& path, std::string& resolved) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return Failed();
  resolved = buffer;
  return 0;
}

}  // namespace vedadudu
