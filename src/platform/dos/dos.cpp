#include "platform/dos/dos.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/dos/dos_names.h"
#include "platform/dos/file_system.h"

namespace vedadudu::dos {

DosState dos_state;

namespace {

// The sharing markers: single bytes far beyond the largest file the program
// will meet, so that no lock on them ever touches data. A lock of another
// program over the data below them is a foreign lock.
constexpr std::int64_t kMarkerBase = std::int64_t{1} << 62;
constexpr std::int64_t kOpenForRead = kMarkerBase;
constexpr std::int64_t kOpenForWrite = kMarkerBase + 1;
constexpr std::int64_t kDeniesRead = kMarkerBase + 2;
constexpr std::int64_t kDeniesWrite = kMarkerBase + 3;
constexpr std::int64_t kMarkerEnd = kMarkerBase + 4;

FileSystem& Fs() { return CurrentFileSystem(); }

// A failure with the host's side of it: the host path and the reason.
DosResult Refused(DosError e, const std::string& path, std::string_view reason,
                  bool file_refused = false) {
  return {e, path, std::string(reason), file_refused};
}

DosResult FromErrno(int negative_errno, DosError fallback, const std::string& path) {
  return Refused(DosErrorFromErrno(-negative_errno, fallback), path,
                 std::strerror(-negative_errno));
}

DosResult Refused(const NameRefusal& refusal) {
  return Refused(refusal.error, refusal.path, refusal.reason, refusal.link_refused);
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

DosResult NameError(const HostName& name) {
  switch (name.status) {
    case NameStatus::kFound:
      return DosError::kNone;
    case NameStatus::kPathMissing:
      return Refused(DosError::kPathNotFound, name.path, "a directory on the way is missing");
    case NameStatus::kRefused:
      return Refused(name.refusal);
    case NameStatus::kLeafMissing:
    case NameStatus::kEmpty:
      break;
  }
  return Refused(DosError::kFileNotFound, name.path, std::strerror(ENOENT));
}

std::string KindText(FileKind kind) {
  switch (kind) {
    case FileKind::kDirectory:
      return "a directory";
    case FileKind::kFifo:
      return "a FIFO";
    case FileKind::kDevice:
      return "a device";
    case FileKind::kSocket:
      return "a socket";
    case FileKind::kSymbolicLink:
      return "a symbolic link";
    case FileKind::kRegular:
    case FileKind::kOther:
      break;
  }
  return "not a plain file";
}

// 5 for anything but a regular file.
DosResult RegularOnly(const FileStatus& status, const std::string& path) {
  if (status.is_regular) return DosError::kNone;
  return Refused(DosError::kAccessDenied, path, "not a regular file: " + KindText(status.kind),
                 /*file_refused=*/true);
}

std::string DirectoryOf(const std::string& host_path) {
  const std::size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

// The file a found name leads to, through any symbolic links that may be
// followed (see the header); `end.path` is the host path of the file itself.
DosResult Follow(const HostName& host, LinkEnd& end) {
  NameRefusal refusal;
  if (!FollowLinks(host, end, refusal)) return Refused(refusal);
  if (end.error != 0) return FromErrno(end.error, DosError::kFileNotFound, end.path);
  return DosError::kNone;
}

bool HeldByOther(int lock_fd, std::int64_t marker) {
  FoundLock found;
  // Only a lock within the markers is another open's (the host joins the
  // adjacent markers of one open into one lock); a lock that reaches below
  // them is a foreign program's, judged on its own.
  return Fs().TestLock(lock_fd, LockType::kExclusive, marker, 1, found) == 0 && found.held &&
         found.start >= kMarkerBase && found.length > 0 && found.start + found.length <= kMarkerEnd;
}

enum class ForeignLock { kNone, kShared, kExclusive };

// The strongest lock of a program that knows nothing of DOS sharing over the
// file's data.
ForeignLock ForeignLockOn(int lock_fd) {
  FoundLock found;
  // A shared probe meets exclusive locks only.
  if (Fs().TestLock(lock_fd, LockType::kShared, 0, kMarkerBase, found) == 0 && found.held) {
    return ForeignLock::kExclusive;
  }
  if (Fs().TestLock(lock_fd, LockType::kExclusive, 0, kMarkerBase, found) == 0 && found.held) {
    return ForeignLock::kShared;
  }
  return ForeignLock::kNone;
}

constexpr std::string_view kHeldByOther = "held open by another program";
constexpr std::string_view kLockedByOther = "locked by another program (a POSIX record lock)";

// Takes the handle's markers and tests the others'. Fails with 32 on a
// sharing conflict; a file system without record locks leaves the file out
// of sharing.
DosResult JoinSharing(OpenFile& file, std::uint8_t sharing) {
  const int lock_fd = file.host.lock_fd();
  if (lock_fd < 0) return DosError::kNone;
  const bool denies_read = sharing == kShareDenyAll || sharing == kShareDenyRead;
  const bool denies_write = sharing == kShareDenyAll || sharing == kShareDenyWrite;
  // A foreign shared lock is an open for reading that denies writing; a
  // foreign exclusive lock is an open for both that denies both. The host
  // names one lock per test, so a foreign shared lock may hide the marker of
  // an open that was made before it; any open made after it that such a
  // marker would refuse is refused here already.
  const ForeignLock foreign = ForeignLockOn(lock_fd);
  if (foreign == ForeignLock::kExclusive ||
      (foreign == ForeignLock::kShared && (file.can_write || denies_read))) {
    return Refused(DosError::kSharingViolation, file.host_path, kLockedByOther);
  }
  std::vector<std::int64_t> mine;
  if (file.can_read) mine.push_back(kOpenForRead);
  if (file.can_write) mine.push_back(kOpenForWrite);
  if (denies_read) mine.push_back(kDeniesRead);
  if (denies_write) mine.push_back(kDeniesWrite);
  for (const std::int64_t marker : mine) {
    if (Fs().SetLock(lock_fd, LockType::kShared, marker, 1) != 0) {
      file.host.LeaveSharing();
      return DosError::kNone;
    }
  }
  const bool conflict = (file.can_read && HeldByOther(lock_fd, kDeniesRead)) ||
                        (file.can_write && HeldByOther(lock_fd, kDeniesWrite)) ||
                        (denies_read && HeldByOther(lock_fd, kOpenForRead)) ||
                        (denies_write && HeldByOther(lock_fd, kOpenForWrite));
  if (conflict) return Refused(DosError::kSharingViolation, file.host_path, kHeldByOther);
  return DosError::kNone;
}

// Opens a regular file at `path` (links already followed) that the checks
// of Open or Create have passed; with `create` the file is made new.
// With `append` every write lands at the file's end (O_APPEND).
DosResult OpenHandle(const std::string& path, std::uint8_t access, std::uint8_t sharing,
                     bool create, std::uint16_t& handle, bool append = false) {
  const std::uint16_t h = FreeHandle();
  if (h == kNoHandle) return Refused(DosError::kTooManyOpenFiles, path, "no free DOS handle");
  OpenFile file;
  file.can_read = access != kAccessWrite;
  file.can_write = access != kAccessRead;
  file.host_path = path;
  const OpenAccess how = append            ? OpenAccess::kReadAppend
                         : !file.can_write ? OpenAccess::kRead
                         : !file.can_read  ? OpenAccess::kWrite
                                           : OpenAccess::kReadWrite;
  const int fd = Fs().Open(path, how, create);
  if (fd < 0) return FromErrno(fd, DosError::kAccessDenied, path);
  // What was opened, not what the name showed a moment before.
  FileStatus status;
  const int err = Fs().DescriptorStatus(fd, status);
  if (err != 0 || !status.is_regular) {
    Fs().Close(fd);
    return err != 0 ? FromErrno(err, DosError::kAccessDenied, path) : RegularOnly(status, path);
  }
  // A file left behind by a failure below is closed by its owner. A file
  // that cannot be opened for reading takes part in no sharing; with no
  // descriptor left for its markers, the open fails as DOS's would.
  const int lock_fd = Fs().Open(path, OpenAccess::kRead, false);
  file.host = HostFile(fd, lock_fd);
  if (lock_fd == -EMFILE || lock_fd == -ENFILE) {
    return FromErrno(lock_fd, DosError::kTooManyOpenFiles, path);
  }
  DosResult joined = JoinSharing(file, sharing);
  if (!joined.ok()) return joined;
  dos_state.Files[h - kFirstHandle] = std::move(file);
  handle = h;
  return DosError::kNone;
}

// 32 when an open of another handle or process holds the file open on `fd`
// (a descriptor of this process's own, holding no lock), or another program
// has locked it.
DosResult InUseOn(int fd, const std::string& host_path) {
  if (HeldByOther(fd, kOpenForRead) || HeldByOther(fd, kOpenForWrite)) {
    return Refused(DosError::kSharingViolation, host_path, kHeldByOther);
  }
  if (ForeignLockOn(fd) != ForeignLock::kNone) {
    return Refused(DosError::kSharingViolation, host_path, kLockedByOther);
  }
  return DosError::kNone;
}

DosResult InUse(const std::string& host_path) {
  const int lock_fd = Fs().Open(host_path, OpenAccess::kRead, false);
  if (lock_fd < 0) return DosError::kNone;
  DosResult in_use = InUseOn(lock_fd, host_path);
  Fs().Close(lock_fd);
  return in_use;
}

// Directory entries reach the disk on a best-effort basis: not every file
// system can sync a directory, and the operation itself has succeeded.
void SyncDirectoryOf(const std::string& host_path) { Fs().SyncDirectory(DirectoryOf(host_path)); }

// The file a replace is to take the name of, `end` reached through the
// links of its name: opened without following a link, so that its owner and
// mode are those of the file itself, never of what a link swapped in for it
// a moment later leads to. It is held open through the rename. A file that
// cannot be opened for reading (an erase needs no read permission) is taken
// as the entry itself shows it.
DosResult OpenReplaced(const LinkEnd& end, HostFile& old_file, FileStatus& status) {
  const int fd = Fs().Open(end.path, OpenAccess::kRead, false);
  if (fd == -EACCES) {
    const int err = Fs().LinkStatus(end.path, status);
    return err == 0 ? DosError::kNone : FromErrno(err, DosError::kFileNotFound, end.path);
  }
  if (fd < 0) return FromErrno(fd, DosError::kFileNotFound, end.path);
  old_file = HostFile(fd, -1);
  const int err = Fs().DescriptorStatus(fd, status);
  return err == 0 ? DosError::kNone : FromErrno(err, DosError::kAccessDenied, end.path);
}

// The checks an erase makes of an existing regular file (after links), on
// the file as opened (`old_file`, when it could be).
DosResult Erasable(const std::string& path, const FileStatus& status, const HostFile& old_file) {
  DosResult e = RegularOnly(status, path);
  if (!e.ok()) return e;
  if (!status.owner_writable) return Refused(DosError::kAccessDenied, path, "read-only");
  return old_file.is_open() ? InUseOn(old_file.fd(), path) : InUse(path);
}

// Gives the file at `path` the owner, group and permission bits (0777) of
// `like`. The set-user-ID, set-group-ID and sticky bits are never copied (as
// GNU sed -i does not): a list or a text file is no program, and a copied
// set-id bit would make the new bytes, which may be another user's, run with
// the owner's rights.
DosResult TakeOwnerAndMode(const std::string& path, const FileStatus& like) {
  const std::uint32_t permissions = like.permissions & 0777;
  const int fd = Fs().Open(path, OpenAccess::kRead, false);
  if (fd < 0) return FromErrno(fd, DosError::kAccessDenied, path);
  FileStatus mine;
  int err = Fs().DescriptorStatus(fd, mine);
  DosResult e = err != 0 ? FromErrno(err, DosError::kAccessDenied, path) : RegularOnly(mine, path);
  const bool owner_differs = mine.owner != like.owner || mine.group != like.group;
  if (e.ok() && owner_differs) {
    err = Fs().ChangeOwner(fd, like.owner, like.group);
    // A run that may not give the file away keeps its own owner, and the
    // group where it may.
    if (err == -EPERM) err = Fs().ChangeOwner(fd, static_cast<std::uint32_t>(-1), like.group);
    if (err != 0 && err != -EPERM) e = FromErrno(err, DosError::kAccessDenied, path);
  }
  // After the owner: a change of owner clears the set-id bits. A mode that
  // is already right is left alone, so that the sync below finds nothing to
  // write for a file already on the disk (a change, even to the same mode,
  // would cost a journal commit).
  if (e.ok() && (owner_differs || mine.permissions != permissions)) {
    err = Fs().ChangeMode(fd, permissions);
    if (err != 0) e = FromErrno(err, DosError::kAccessDenied, path);
  }
  if (e.ok()) {
    err = Fs().Sync(fd);
    if (err != 0 && err != -EINVAL) e = FromErrno(err, DosError::kDiskWrite, path);
  }
  Fs().Close(fd);
  return e;
}

}  // namespace

namespace {

DosResult OpenExisting(std::string_view name, std::uint8_t mode, bool append,
                       std::uint16_t& handle) {
  handle = kNoHandle;
  const std::uint8_t access = mode & kAccessMask;
  const std::uint8_t sharing = mode & kSharingMask;
  if (access > kAccessReadWrite || sharing > kShareDenyNone) return DosError::kInvalidAccess;
  const HostName host = ResolveDosName(name);
  if (host.status != NameStatus::kFound) return NameError(host);
  LinkEnd end;
  DosResult followed = Follow(host, end);
  if (!followed.ok()) return followed;
  DosResult kind = RegularOnly(end.status, end.path);
  if (!kind.ok()) return kind;
  if (access != kAccessRead && !end.status.owner_writable) {
    return Refused(DosError::kAccessDenied, end.path, "read-only");
  }
  return OpenHandle(end.path, access, sharing, false, handle, append);
}

}  // namespace

DosResult Open(std::string_view name, std::uint8_t mode, std::uint16_t& handle) {
  return OpenExisting(name, mode, /*append=*/false, handle);
}

DosResult OpenAppending(std::string_view name, std::uint16_t& handle) {
  return OpenExisting(name, kAccessReadWrite | kShareCompatibility, /*append=*/true, handle);
}

DosResult Create(std::string_view name, std::uint16_t& handle, bool sync_directory) {
  handle = kNoHandle;
  const HostName host = ResolveDosName(name);
  if (host.status == NameStatus::kRefused) return NameError(host);
  if (host.status == NameStatus::kPathMissing || host.status == NameStatus::kEmpty) {
    return Refused(DosError::kPathNotFound, host.path, "a directory on the way is missing");
  }
  if (host.status == NameStatus::kFound) {
    // The file is made new: whatever has the name now (a file, a link, a
    // FIFO) is removed, never written through.
    FileStatus status;
    const int err = Fs().LinkStatus(host.path, status);
    if (err != 0) return FromErrno(err, DosError::kAccessDenied, host.path);
    if (status.is_directory) return Refused(DosError::kAccessDenied, host.path, "a directory");
    if (status.is_regular) {
      if (!status.owner_writable) return Refused(DosError::kAccessDenied, host.path, "read-only");
      // An open that denies reading or writing keeps its file.
      const int lock_fd = Fs().Open(host.path, OpenAccess::kRead, false);
      if (lock_fd >= 0) {
        const bool locked = ForeignLockOn(lock_fd) != ForeignLock::kNone;
        const bool denied = HeldByOther(lock_fd, kDeniesRead) || HeldByOther(lock_fd, kDeniesWrite);
        Fs().Close(lock_fd);
        if (locked || denied) {
          return Refused(DosError::kSharingViolation, host.path,
                         locked ? kLockedByOther : kHeldByOther);
        }
      }
    }
    const int removed = Fs().Unlink(host.path);
    if (removed != 0 && removed != -ENOENT) {
      return FromErrno(removed, DosError::kAccessDenied, host.path);
    }
  }
  DosResult result = OpenHandle(host.path, kAccessReadWrite, kShareCompatibility,
                                /*create=*/true, handle);
  if (result.ok()) {
    RememberSpelling(host);
    if (sync_directory) SyncDirectoryOf(host.path);
  }
  return result;
}

DosResult SeekLong(std::uint16_t handle, std::int64_t offset, std::uint8_t method,
                   std::int64_t& position) {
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
  if (at < 0) return FromErrno(static_cast<int>(at), DosError::kInvalidFunction, file->host_path);
  position = at;
  return DosError::kNone;
}

DosResult Seek(std::uint16_t handle, std::int32_t offset, std::uint8_t method,
               std::int32_t& position) {
  std::int64_t at = 0;
  DosResult e = SeekLong(handle, offset, method, at);
  if (!e.ok()) return e;
  if (at > std::numeric_limits<std::int32_t>::max()) {
    return Refused(DosError::kInvalidFunction, Lookup(handle)->host_path,
                   "a position beyond 2 GiB, which a DOS seek cannot give");
  }
  position = static_cast<std::int32_t>(at);
  return DosError::kNone;
}

DosResult Read(std::uint16_t handle, std::uint8_t* buffer, std::uint16_t count,
               std::uint16_t& count_read) {
  count_read = 0;
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return DosError::kInvalidHandle;
  if (!file->can_read) return DosError::kAccessDenied;
  const std::int64_t n = Fs().Read(file->host.fd(), buffer, count);
  if (n < 0) return FromErrno(static_cast<int>(n), DosError::kDiskRead, file->host_path);
  count_read = static_cast<std::uint16_t>(n);
  return DosError::kNone;
}

DosResult Write(std::uint16_t handle, const std::uint8_t* buffer, std::uint16_t count,
                std::uint16_t& count_written) {
  count_written = 0;
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return DosError::kInvalidHandle;
  if (!file->can_write) return DosError::kAccessDenied;
  if (count == 0) {
    const std::int64_t at = Fs().Seek(file->host.fd(), 0, SeekFrom::kCurrent);
    if (at < 0) return FromErrno(static_cast<int>(at), DosError::kDiskWrite, file->host_path);
    const int err = Fs().Truncate(file->host.fd(), at);
    return err == 0 ? DosError::kNone : FromErrno(err, DosError::kDiskWrite, file->host_path);
  }
  // The host may take a write in parts; what it stops taking is lost, 101.
  std::size_t done = 0;
  while (done < count) {
    const std::int64_t n = Fs().Write(file->host.fd(), buffer + done, count - done);
    if (n < 0) {
      count_written = static_cast<std::uint16_t>(done);
      return FromErrno(static_cast<int>(n), DosError::kDiskWrite, file->host_path);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  count_written = static_cast<std::uint16_t>(done);
  if (done == count) return DosError::kNone;
  return Refused(DosError::kDiskWrite, file->host_path, "the disk took only part of a write");
}

DosResult Close(std::uint16_t handle) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return DosError::kInvalidHandle;
  const std::string path = file->host_path;
  const int err = file->host.Close();
  *file = OpenFile{};
  return err == 0 ? DosError::kNone : FromErrno(err, DosError::kDiskWrite, path);
}

void StartWriteOut(std::uint16_t handle) {
  if (const OpenFile* file = Lookup(handle); file != nullptr) Fs().StartWriteOut(file->host.fd());
}

DosResult Commit(std::uint16_t handle, bool sync_directory) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return DosError::kInvalidHandle;
  const int err = Fs().Sync(file->host.fd());
  // EINVAL: a file that cannot be synced (a device); there is nothing to keep.
  if (err != 0 && err != -EINVAL) return FromErrno(err, DosError::kDiskWrite, file->host_path);
  if (sync_directory) SyncDirectoryOf(file->host_path);
  return DosError::kNone;
}

DosResult Delete(std::string_view name) {
  const HostName host = ResolveDosName(name);
  if (host.status != NameStatus::kFound) return NameError(host);
  FileStatus status;
  const int err = Fs().Stat(host.path, status);
  if (err != 0) return FromErrno(err, DosError::kFileNotFound, host.path);
  if (status.is_directory) return Refused(DosError::kAccessDenied, host.path, "a directory");
  if (!status.owner_writable) return Refused(DosError::kAccessDenied, host.path, "read-only");
  if (DosResult in_use = InUse(host.path); !in_use.ok()) return in_use;
  const int unlinked = Fs().Unlink(host.path);
  if (unlinked != 0) return FromErrno(unlinked, DosError::kAccessDenied, host.path);
  SyncDirectoryOf(host.path);
  return DosError::kNone;
}

DosResult Rename(std::string_view old_name, std::string_view new_name) {
  const HostName from = ResolveDosName(old_name);
  if (from.status != NameStatus::kFound) return NameError(from);
  const HostName to = ResolveDosName(new_name);
  if (to.status == NameStatus::kFound) {
    FileStatus status;
    const bool plain = Fs().LinkStatus(to.path, status) != 0 || status.is_regular;
    return Refused(
        DosError::kAccessDenied, to.path,
        plain ? "the new name exists" : "the new name exists (" + KindText(status.kind) + ")");
  }
  if (to.status == NameStatus::kRefused) return NameError(to);
  if (to.status != NameStatus::kLeafMissing) {
    return Refused(DosError::kPathNotFound, to.path, "a directory on the way is missing");
  }
  if (DosResult in_use = InUse(from.path); !in_use.ok()) return in_use;
  const int err = Fs().RenameNoReplace(from.path, to.path);
  if (err != 0) return FromErrno(err, DosError::kAccessDenied, from.path);
  RememberSpelling(to);
  SyncDirectoryOf(to.path);
  if (DirectoryOf(from.path) != DirectoryOf(to.path)) SyncDirectoryOf(from.path);
  return DosError::kNone;
}

DosResult Replace(std::string_view new_name, std::string_view old_name, bool& at_rename) {
  at_rename = false;
  const HostName old_host = ResolveDosName(old_name);
  if (old_host.status != NameStatus::kFound) return NameError(old_host);
  LinkEnd end;
  DosResult e = Follow(old_host, end);
  HostFile old_file;
  FileStatus old_status;
  if (e.ok()) e = OpenReplaced(end, old_file, old_status);
  if (e.ok()) e = Erasable(end.path, old_status, old_file);
  if (!e.ok()) return e;
  const std::string& target = end.path;

  at_rename = true;
  const HostName from = ResolveDosName(new_name);
  if (from.status != NameStatus::kFound) return NameError(from);
  if (DosResult in_use = InUse(from.path); !in_use.ok()) return in_use;
  e = TakeOwnerAndMode(from.path, old_status);
  if (!e.ok()) return e;
  // The name still holds the file whose owner and mode were taken: a file
  // put there meanwhile (a link swapped in, another program's rewrite) is
  // not replaced unseen.
  FileStatus now;
  const int looked = Fs().LinkStatus(target, now);
  if (looked != 0) return FromErrno(looked, DosError::kFileNotFound, target);
  if (now.device != old_status.device || now.inode != old_status.inode) {
    return Refused(DosError::kSharingViolation, target, "replaced by another program meanwhile");
  }
  const int renamed = Fs().RenameReplacing(from.path, target);
  if (renamed != 0) return FromErrno(renamed, DosError::kAccessDenied, from.path);
  SyncDirectoryOf(target);
  if (DirectoryOf(from.path) != DirectoryOf(target)) SyncDirectoryOf(from.path);
  return DosError::kNone;
}

std::string HoldBeside(std::string_view hold_name, std::string_view old_name) {
  const HostName old_host = ResolveDosName(old_name);
  if (old_host.status != NameStatus::kFound) return std::string(hold_name);
  LinkEnd end;
  NameRefusal refusal;
  if (!FollowLinks(old_host, end, refusal) || !end.followed || end.error != 0) {
    return std::string(hold_name);
  }
  const std::string directory = DirectoryOf(end.path);
  if (directory == DirectoryOf(old_host.path)) return std::string(hold_name);
  // The directory becomes part of a DOS name as it is: one that a DOS name
  // cannot spell (a backslash in it, a drive's colon) keeps the hold file
  // beside the link.
  if (directory.find('\\') != std::string::npos || (directory.size() >= 2 && directory[1] == ':')) {
    return std::string(hold_name);
  }
  const std::size_t separator = hold_name.find_last_of("\\/:");
  const std::string_view leaf =
      separator == std::string_view::npos ? hold_name : hold_name.substr(separator + 1);
  return (directory == "/" ? directory : directory + "/") + std::string(leaf);
}

DosResult MayCreate(std::string_view name) {
  // Only the directory matters: the file is not looked for.
  const HostName host = ResolveDosDirectory(name);
  if (host.status == NameStatus::kRefused) return NameError(host);
  if (host.status == NameStatus::kPathMissing || host.status == NameStatus::kEmpty) {
    return Refused(DosError::kPathNotFound, host.path, "a directory on the way is missing");
  }
  const std::string directory = host.directory.empty() ? "." : host.directory;
  const int err = Fs().CheckWriteAccess(directory);
  if (err == 0) return DosError::kNone;
  return Refused(DosErrorFromErrno(-err, DosError::kAccessDenied), directory,
                 std::string("no file can be made in this directory: ") + std::strerror(-err));
}

DosResult IdentifyHandle(std::uint16_t handle, FileId& id) {
  id = FileId{};
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return DosError::kInvalidHandle;
  FileStatus status;
  const int err = Fs().DescriptorStatus(file->host.fd(), status);
  if (err != 0) return FromErrno(err, DosError::kAccessDenied, file->host_path);
  id = FileId{status.device, status.inode};
  return DosError::kNone;
}

DosResult IdentifyName(std::string_view name, FileId& id) {
  id = FileId{};
  const HostName host = ResolveDosName(name);
  if (host.status != NameStatus::kFound) return NameError(host);
  FileStatus status;
  const int err = Fs().Stat(host.path, status);
  if (err != 0) return FromErrno(err, DosError::kFileNotFound, host.path);
  id = FileId{status.device, status.inode};
  return DosError::kNone;
}

DosVersion Version() { return dos_state.Version; }

}  // namespace vedadudu::dos
