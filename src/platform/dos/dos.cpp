#include "platform/dos/dos.h"

#include <cerrno>
#include <utility>

#include "platform/dos/dos_names.h"
#include "platform/dos/file_system.h"

namespace vedadudu::dos {

DosState dos_state;

namespace {

// The sharing markers: single bytes far beyond the largest file the program
// will meet, so that no lock on them ever touches data.
constexpr std::int64_t kMarkerBase = std::int64_t{1} << 62;
constexpr std::int64_t kOpenForRead = kMarkerBase;
constexpr std::int64_t kOpenForWrite = kMarkerBase + 1;
constexpr std::int64_t kDeniesRead = kMarkerBase + 2;
constexpr std::int64_t kDeniesWrite = kMarkerBase + 3;

FileSystem& Fs() { return CurrentFileSystem(); }

DosError FromErrno(int negative_errno, DosError fallback) {
  return DosErrorFromErrno(-negative_errno, fallback);
}

OpenFile* Lookup(std::uint16_t handle) {
  if (handle < kFirstHandle) return nullptr;
  const std::size_t slot = handle - kFirstHandle;
  if (slot >= dos_state.Files.size() || !dos_state.Files[slot].host.is_open()) return nullptr;
  return &dos_state.Files[slot];
}

// A free slot's handle, or kNoHandle when the table is full.
std::uint16_t FreeHandle() {
  for (std::size_t slot = 0; slot < dos_state.Files.size(); ++slot) {
    if (!dos_state.Files[slot].host.is_open()) {
      return static_cast<std::uint16_t>(slot + kFirstHandle);
    }
  }
  if (dos_state.Files.size() >= kMaxOpenFiles) return kNoHandle;
  dos_state.Files.emplace_back();
  return static_cast<std::uint16_t>(dos_state.Files.size() - 1 + kFirstHandle);
}

DosError NameError(NameStatus status) {
  switch (status) {
    case NameStatus::kFound:
      return DosError::kNone;
    case NameStatus::kPathMissing:
      return DosError::kPathNotFound;
    case NameStatus::kLeafMissing:
    case NameStatus::kEmpty:
      break;
  }
  return DosError::kFileNotFound;
}

bool HeldByOther(int lock_fd, std::int64_t marker) {
  bool held = false;
  return Fs().TestLock(lock_fd, LockType::kExclusive, marker, 1, held) == 0 && held;
}

// Takes the handle's markers and tests the others'. Returns false on a
// sharing conflict; a file system without record locks leaves the file out
// of sharing.
bool JoinSharing(OpenFile& file, std::uint8_t sharing) {
  const int lock_fd = file.host.lock_fd();
  if (lock_fd < 0) return true;
  const bool denies_read = sharing == kShareDenyAll || sharing == kShareDenyRead;
  const bool denies_write = sharing == kShareDenyAll || sharing == kShareDenyWrite;
  std::vector<std::int64_t> mine;
  if (file.can_read) mine.push_back(kOpenForRead);
  if (file.can_write) mine.push_back(kOpenForWrite);
  if (denies_read) mine.push_back(kDeniesRead);
  if (denies_write) mine.push_back(kDeniesWrite);
  for (const std::int64_t marker : mine) {
    if (Fs().SetLock(lock_fd, LockType::kShared, marker, 1) != 0) {
      file.host.LeaveSharing();
      return true;
    }
  }
  const bool conflict = (file.can_read && HeldByOther(lock_fd, kDeniesRead)) ||
                        (file.can_write && HeldByOther(lock_fd, kDeniesWrite)) ||
                        (denies_read && HeldByOther(lock_fd, kOpenForRead)) ||
                        (denies_write && HeldByOther(lock_fd, kOpenForWrite));
  return !conflict;
}

// Opens an entry that the checks of Open or Create have passed.
DosError OpenHandle(const HostName& name, std::uint8_t access, std::uint8_t sharing, bool create,
                    std::uint16_t& handle) {
  const std::uint16_t h = FreeHandle();
  if (h == kNoHandle) return DosError::kTooManyOpenFiles;
  OpenFile file;
  file.can_read = access != kAccessWrite;
  file.can_write = access != kAccessRead;
  file.host_path = name.path;
  const OpenAccess how = !file.can_write  ? OpenAccess::kRead
                         : !file.can_read ? OpenAccess::kWrite
                                          : OpenAccess::kReadWrite;
  const int fd = Fs().Open(name.path, how, create);
  if (fd < 0) return FromErrno(fd, DosError::kAccessDenied);
  // A file left behind by a failure below is closed by its owner.
  file.host = HostFile(fd, Fs().Open(name.path, OpenAccess::kRead, false));
  if (!JoinSharing(file, sharing)) return DosError::kSharingViolation;
  if (create) {
    // Emptied only now, so that a file another program holds is left alone.
    const int err = Fs().Truncate(fd, 0);
    if (err != 0) return FromErrno(err, DosError::kDiskWrite);
    RememberSpelling(name);
  }
  dos_state.Files[h - kFirstHandle] = std::move(file);
  handle = h;
  return DosError::kNone;
}

// Whether an open of another handle or process holds the file.
bool InUse(const std::string& host_path) {
  const int lock_fd = Fs().Open(host_path, OpenAccess::kRead, false);
  if (lock_fd < 0) return false;
  const bool in_use = HeldByOther(lock_fd, kOpenForRead) || HeldByOther(lock_fd, kOpenForWrite);
  Fs().Close(lock_fd);
  return in_use;
}

std::string DirectoryOf(const std::string& host_path) {
  const std::size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

// Directory entries reach the disk on a best-effort basis: not every file
// system can sync a directory, and the operation itself has succeeded.
void SyncDirectoryOf(const std::string& host_path) { Fs().SyncDirectory(DirectoryOf(host_path)); }

}  // namespace

DosError Open(std::string_view name, std::uint8_t mode, std::uint16_t& handle) {
  handle = kNoHandle;
  const std::uint8_t access = mode & kAccessMask;
  const std::uint8_t sharing = mode & kSharingMask;
  if (access > kAccessReadWrite || sharing > kShareDenyNone) return DosError::kInvalidAccess;
  const HostName host = ResolveDosName(name);
  if (host.status != NameStatus::kFound) return NameError(host.status);
  FileStatus status;
  const int err = Fs().Stat(host.path, status);
  if (err != 0) return FromErrno(err, DosError::kFileNotFound);
  if (status.is_directory) return DosError::kAccessDenied;
  if (access != kAccessRead && !status.owner_writable) return DosError::kAccessDenied;
  return OpenHandle(host, access, sharing, false, handle);
}

DosError Create(std::string_view name, std::uint16_t& handle) {
  handle = kNoHandle;
  const HostName host = ResolveDosName(name);
  if (host.status == NameStatus::kPathMissing || host.status == NameStatus::kEmpty) {
    return DosError::kPathNotFound;
  }
  if (host.status == NameStatus::kFound) {
    FileStatus status;
    const int err = Fs().Stat(host.path, status);
    if (err != 0) return FromErrno(err, DosError::kAccessDenied);
    if (status.is_directory || !status.owner_writable) return DosError::kAccessDenied;
  }
  const DosError result =
      OpenHandle(host, kAccessReadWrite, kShareCompatibility, /*create=*/true, handle);
  if (result == DosError::kNone && host.status == NameStatus::kLeafMissing) {
    SyncDirectoryOf(host.path);
  }
  return result;
}

DosError Seek(std::uint16_t handle, std::int32_t offset, std::uint8_t method,
              std::int32_t& position) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return DosError::kInvalidHandle;
  SeekFrom from = SeekFrom::kStart;
  switch (method) {
    case kSeekStart:
      break;
    case kSeekCurrent:
      from = SeekFrom::kCurrent;
      break;
    case kSeekEnd:
      from = SeekFrom::kEnd;
      break;
    default:
      return DosError::kInvalidFunction;
  }
  const std::int64_t at = Fs().Seek(file->host.fd(), offset, from);
  if (at < 0) return FromErrno(static_cast<int>(at), DosError::kInvalidFunction);
  position = static_cast<std::int32_t>(at);
  return DosError::kNone;
}

DosError Read(std::uint16_t handle, std::uint8_t* buffer, std::uint16_t count,
              std::uint16_t& count_read) {
  count_read = 0;
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return DosError::kInvalidHandle;
  if (!file->can_read) return DosError::kAccessDenied;
  const std::int64_t n = Fs().Read(file->host.fd(), buffer, count);
  if (n < 0) return FromErrno(static_cast<int>(n), DosError::kDiskRead);
  count_read = static_cast<std::uint16_t>(n);
  return DosError::kNone;
}

DosError Write(std::uint16_t handle, const std::uint8_t* buffer, std::uint16_t count,
               std::uint16_t& count_written) {
  count_written = 0;
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return DosError::kInvalidHandle;
  if (!file->can_write) return DosError::kAccessDenied;
  if (count == 0) {
    const std::int64_t at = Fs().Seek(file->host.fd(), 0, SeekFrom::kCurrent);
    if (at < 0) return FromErrno(static_cast<int>(at), DosError::kDiskWrite);
    const int err = Fs().Truncate(file->host.fd(), at);
    return err == 0 ? DosError::kNone : FromErrno(err, DosError::kDiskWrite);
  }
  // The host may take a write in parts; what it stops taking is lost, 101.
  std::size_t done = 0;
  while (done < count) {
    const std::int64_t n = Fs().Write(file->host.fd(), buffer + done, count - done);
    if (n < 0) {
      count_written = static_cast<std::uint16_t>(done);
      return FromErrno(static_cast<int>(n), DosError::kDiskWrite);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  count_written = static_cast<std::uint16_t>(done);
  return done == count ? DosError::kNone : DosError::kDiskWrite;
}

DosError Close(std::uint16_t handle) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return DosError::kInvalidHandle;
  const int err = file->host.Close();
  *file = OpenFile{};
  return err == 0 ? DosError::kNone : FromErrno(err, DosError::kDiskWrite);
}

DosError Commit(std::uint16_t handle) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return DosError::kInvalidHandle;
  const int err = Fs().Sync(file->host.fd());
  // EINVAL: a file that cannot be synced (a device); there is nothing to keep.
  if (err != 0 && err != -EINVAL) return FromErrno(err, DosError::kDiskWrite);
  SyncDirectoryOf(file->host_path);
  return DosError::kNone;
}

DosError Delete(std::string_view name) {
  const HostName host = ResolveDosName(name);
  if (host.status != NameStatus::kFound) return NameError(host.status);
  FileStatus status;
  const int err = Fs().Stat(host.path, status);
  if (err != 0) return FromErrno(err, DosError::kFileNotFound);
  if (status.is_directory || !status.owner_writable) return DosError::kAccessDenied;
  if (InUse(host.path)) return DosError::kSharingViolation;
  const int unlinked = Fs().Unlink(host.path);
  if (unlinked != 0) return FromErrno(unlinked, DosError::kAccessDenied);
  SyncDirectoryOf(host.path);
  return DosError::kNone;
}

DosError Rename(std::string_view old_name, std::string_view new_name) {
  const HostName from = ResolveDosName(old_name);
  if (from.status != NameStatus::kFound) return NameError(from.status);
  const HostName to = ResolveDosName(new_name);
  if (to.status == NameStatus::kFound) return DosError::kAccessDenied;
  if (to.status != NameStatus::kLeafMissing) return DosError::kPathNotFound;
  if (InUse(from.path)) return DosError::kSharingViolation;
  const int err = Fs().RenameNoReplace(from.path, to.path);
  if (err != 0) return FromErrno(err, DosError::kAccessDenied);
  RememberSpelling(to);
  SyncDirectoryOf(to.path);
  if (DirectoryOf(from.path) != DirectoryOf(to.path)) SyncDirectoryOf(from.path);
  return DosError::kNone;
}

DosVersion Version() { return dos_state.Version; }

}  // namespace vedadudu::dos
