/*
 * Carries out file operations through Linux system calls and hands failures back as negative errno
 * values. A caller gets the object in force from CurrentFileSystem, opens a path to an integer
 * descriptor, works on that descriptor and gives it back through Close. Restarting repeats calls
 * that a signal cut short, and Failed turns errno into the return value, so it has to run before
 * anything else can change errno. The FileSystem versions near the end are defaults that a wrapper
 * inherits unless it overrides them.
 */
#include "platform/dos/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/out_of_memory.h"

namespace vedadudu {

FileSystemState file_system_state;

namespace {

// Interrupted calls are resumed: a signal is acted on only where the program
// waits, never in the middle of a file operation.
template <typename Call>
auto Restarting(Call call) {
  // Suits only calls that return a signed number, negative on failure: errno is looked at just
  // then, since a successful call may leave an old value in it.
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// A host call that found no memory for itself (opendir's buffer, say) ends
// the program as every failed allocation does, rather than passing for a
// missing file.
int Failed() {
  // Reads errno as the last failing call left it, so cleanup such as close comes after this, or
  // errno is saved first.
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

// A length of 0 reaches to the end of the file however far it grows: start 100 with length 0
// covers byte 100 and everything after it.
struct flock LockRange(LockType type, std::int64_t start, std::int64_t length) {
  struct flock lock {};
  lock.l_type = PosixLockType(type);
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(start);
  lock.l_len = static_cast<off_t>(length);
  lock.l_pid = 0;  // required for open-file-description locks
  return lock;
}

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISLNK(mode)) return FileKind::kSymbolicLink;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::kDevice;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  return FileKind::kOther;
}

// Shared by the three status calls. stat has already followed links, so a path yields
// kSymbolicLink only through LinkStatus.
FileStatus StatusOf(const struct stat& st) {
  FileStatus status;
  status.kind = KindOf(st.st_mode);
  status.is_regular = S_ISREG(st.st_mode);
  status.is_directory = S_ISDIR(st.st_mode);
  status.owner_writable = (st.st_mode & S_IWUSR) != 0;
  status.size = st.st_size;
  // Drops the file type bits and keeps set-user-ID, set-group-ID and sticky along with the nine
  // access bits: a mode of 0100644 becomes 0644.
  status.permissions = st.st_mode & 07777;
  status.owner = st.st_uid;
  status.group = st.st_gid;
  status.device = st.st_dev;
  status.inode = st.st_ino;
  return status;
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
    case OpenAccess::kReadAppend:
      flags |= O_RDWR | O_APPEND;
      break;
  }
  flags |= O_NOFOLLOW | O_NONBLOCK;
  // O_EXCL makes the check for an existing name and the creation one step, so two processes
  // creating the same name cannot both succeed.
  if (create) flags |= O_CREAT | O_EXCL;
  const int fd = Restarting([&] { return ::open(path.c_str(), flags, 0666); });
  if (fd < 0) return Failed();
  struct stat st {};
  // The type is asked of the open descriptor, not of the path, which could name another file by
  // now.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // F_SETFL replaces the whole set of status flags, so the present ones are read first;
    // otherwise O_APPEND of kReadAppend would be lost.
    const int status_flags = ::fcntl(fd, F_GETFL);
    if (status_flags >= 0) ::fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK);
  }
  return fd;
}

std::int64_t PosixFileSystem::Read(int fd, void* buffer, std::size_t count) {
  const ssize_t n = Restarting([&] { return ::read(fd, buffer, count); });
  // A result of 0 for a nonzero count is the end of the file, not a failure.
  return n >= 0 ? n : Failed();
}

std::int64_t PosixFileSystem::Write(int fd, const void* buffer, std::size_t count) {
  const ssize_t n = Restarting([&] { return ::write(fd, buffer, count); });
  // The rest of a short write is not retried here; the caller sees how many bytes were taken.
  return n >= 0 ? n : Failed();
}

std::int64_t PosixFileSystem::Seek(int fd, std::int64_t offset, SeekFrom from) {
  int whence = SEEK_SET;
  if (from == SeekFrom::kCurrent) whence = SEEK_CUR;
  if (from == SeekFrom::kEnd) whence = SEEK_END;
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
  return at >= 0 ? at : Failed();
}

// A length beyond the present end extends the file, and the added bytes read as zero.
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
  // These errors mean that the flag is not supported here. Any other, such as EEXIST, is the real
  // answer and must not reach the link fallback.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return Failed();
  // The file system cannot rename without replacing: a hard link fails on an
  // existing name just as well, and the old name is dropped afterwards.
  if (::link(from.c_str(), to.c_str()) != 0) return Failed();
  // Both names exist at this point. If the old one cannot be dropped, the new one is taken away
  // again so that a failed rename leaves the old name; errno is saved first because the second
  // unlink may change it.
  if (::unlink(from.c_str()) != 0) {
    const int err = errno;
    ::unlink(to.c_str());
    return -err;
  }
  return 0;
}

int PosixFileSystem::RenameReplacing(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : Failed();
}

int PosixFileSystem::Stat(const std::string& path, FileStatus& status) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Failed();
  status = StatusOf(st);
  return 0;
}

int PosixFileSystem::LinkStatus(const std::string& path, FileStatus& status) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return Failed();
  status = StatusOf(st);
  return 0;
}

int PosixFileSystem::DescriptorStatus(int fd, FileStatus& status) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Failed();
  status = StatusOf(st);
  return 0;
}

int PosixFileSystem::ReadLink(const std::string& path, std::string& target) {
  std::string buffer(PATH_MAX, '\0');
  const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
  if (n < 0) return Failed();
  // readlink cuts a long text off without an error and adds no terminator, so a completely filled
  // buffer counts as too long. With a PATH_MAX of 4096, 4095 bytes are accepted and 4096 refused.
  if (static_cast<std::size_t>(n) >= buffer.size()) return -ENAMETOOLONG;
  buffer.resize(static_cast<std::size_t>(n));
  target = std::move(buffer);
  return 0;
}

// Linux can clear the set-user-ID and set-group-ID bits on a change of owner, so a caller setting
// both owner and mode calls ChangeMode last.
int PosixFileSystem::ChangeOwner(int fd, std::uint32_t owner, std::uint32_t group) {
  return ::fchown(fd, owner, group) == 0 ? 0 : Failed();
}

int PosixFileSystem::ChangeMode(int fd, std::uint32_t permissions) {
  return ::fchmod(fd, static_cast<mode_t>(permissions)) == 0 ? 0 : Failed();
}

namespace {

// The entries of an open directory; `dir` is closed.
int ListAndClose(DIR* dir, std::vector<std::string>& names) {
  // readdir returns null both at the end and on an error; only errno tells them apart, so it
  // starts at 0.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // Saved before closedir can change it. It is 0 after a full listing; after an error the names
  // read so far stay in the list.
  const int err = errno;
  ::closedir(dir);
  return -err;
}

}  // namespace

int PosixFileSystem::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  // Cleared before the open, so a failure leaves an empty list and not the names of an earlier
  // call.
  names.clear();
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return Failed();
  return ListAndClose(dir, names);
}

// With top /srv/dos and below A, B there are three rounds: /srv/dos is opened by its path, A from
// the descriptor of /srv/dos, and B from that of A.
void PosixFileSystem::ListDirectoriesDown(const std::string& top,
                                          const std::vector<std::string>& below,
                                          std::vector<DirectoryListing>& listings) {
  listings.assign(below.size() + 1, DirectoryListing{});
  // Each directory is opened from the one above it, held open (O_PATH:
  // searching it needs no right to read it); once a step fails, every
  // directory below it fails as its whole path would.
  int above = AT_FDCWD;
  int failed = 0;
  for (std::size_t i = 0;; ++i) {
    const char* name = i == 0 ? top.c_str() : below[i - 1].c_str();
    DirectoryListing& listing = listings[i];
    int at = -1;
    if (failed != 0) {
      listing.error = failed;
    } else {
      // This descriptor is for reading the entries only; the step down uses the O_PATH one. A
      // directory that may be searched but not read thus gets an error in its own listing while
      // those below it are still listed.
      const int fd =
          Restarting([&] { return ::openat(above, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
      DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
      if (dir == nullptr) {
        listing.error = Failed();
        // fdopendir takes over the descriptor only when it succeeds, and ListAndClose then closes
        // it. After a failure it is still open and is closed here, once Failed has read errno.
        if (fd >= 0) ::close(fd);
      } else {
        listing.error = ListAndClose(dir, listing.names);
      }
      if (i < below.size()) {
        at = Restarting([&] { return ::openat(above, name, O_PATH | O_DIRECTORY | O_CLOEXEC); });
        if (at < 0) failed = Failed();
      }
    }
    // Each round lets go of the directory above, so no more than two descriptors are open at once,
    // however deep the way is.
    if (above != AT_FDCWD) ::close(above);
    if (i == below.size()) break;
    // After a failed step AT_FDCWD is only a placeholder with nothing to close; `failed` keeps the
    // later names from being looked up in the current directory.
    above = at < 0 ? AT_FDCWD : at;
  }
}

int PosixFileSystem::SyncDirectory(const std::string& path) {
  const int fd =
      Restarting([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return Failed();
  // The result is worked out before the close, which could overwrite errno.
  const int result = Restarting([&] { return ::fsync(fd); }) == 0 ? 0 : Failed();
  ::close(fd);
  return result;
}

// The descriptor must be open for reading to take a shared lock and for writing to take an
// exclusive one. kUnlock releases the range through the same call.
int PosixFileSystem::SetLock(int fd, LockType type, std::int64_t start, std::int64_t length) {
  struct flock lock = LockRange(type, start, length);
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : Failed();
}

int PosixFileSystem::TestLock(int fd, LockType type, std::int64_t start, std::int64_t length,
                              FoundLock& found) {
  struct flock lock = LockRange(type, start, length);
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return Failed();
  found = FoundLock{};
  // The kernel overwrites `lock` with its answer: F_UNLCK when nothing stands in the way,
  // otherwise the type and range of one conflicting lock, even if there are several.
  found.held = lock.l_type != F_UNLCK;
  if (found.held) {
    found.type = lock.l_type == F_WRLCK ? LockType::kExclusive : LockType::kShared;
    found.start = lock.l_start;
    found.length = lock.l_len;
  }
  return 0;
}

int PosixFileSystem::LockDirectory(const std::string& path) {
  const int fd =
      Restarting([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return Failed();
  if (Restarting([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
    const int err = errno;
    ::close(fd);
    return -err;
  }
  // The descriptor stays open on purpose, since closing it would drop the lock; it now belongs to
  // the caller.
  return fd;
}

FileSystem& CurrentFileSystem() {
  // Never destroyed: the DOS module's handles that are still open when the
  // process exits are closed through it by their owners' destructors.
  static PosixFileSystem& posix = *new PosixFileSystem;
  // Host is looked at on every call, so a change takes effect from the next call on. It is not
  // owned or deleted here.
  return file_system_state.Host != nullptr ? *file_system_state.Host : posix;
}

// Builds whole paths: top /srv/dos with below A, B lists /srv/dos, /srv/dos/A and /srv/dos/A/B.
// ListDirectory is virtual, so a wrapper's own version answers for each.
void FileSystem::ListDirectoriesDown(const std::string& top, const std::vector<std::string>& below,
                                     std::vector<DirectoryListing>& listings) {
  listings.assign(below.size() + 1, DirectoryListing{});
  std::string path = top;
  for (std::size_t i = 0;; ++i) {
    listings[i].error = ListDirectory(path, listings[i].names);
    if (i == below.size()) break;
    // Avoids a doubled slash when top already ends in one, as the root directory does.
    if (!path.empty() && path.back() != '/') path += '/';
    path += below[i];
  }
}

int FileSystem::CheckWriteAccess(const std::string& path) {
  // AT_EACCESS checks the effective user and group; without it the real ones would count. Changing
  // entries takes search permission as well as write.
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : Failed();
}

void FileSystem::StartWriteOut(int /*fd*/) {}

// Offset 0 with length 0 covers the file from its first byte to its end. This makes nothing
// durable, so Sync is still needed.
void PosixFileSystem::StartWriteOut(int fd) {
  // Where the file cannot take it (a pipe, a device) nothing happens, and
  // that is fine.
  (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

int FileSystem::RealPath(const std::string& path, std::string& resolved) {
  // realpath needs room for PATH_MAX bytes. `resolved` is assigned only on success, so a path that
  // does not exist leaves it as it was.
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return Failed();
  resolved = buffer;
  return 0;
}

}  // namespace vedadudu
