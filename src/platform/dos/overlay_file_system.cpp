/*
 * Answers each call either from in-memory copies or from the file system below. Path calls look in
 * entries_ by absolute path, descriptor calls go by number, with copies numbered from kFirstCopyFd
 * upwards. Touch is the gate before a change: it records what stood below, then Open, Unlink and
 * the renames alter the entry's copy. Entries are kept once made, so an entry without a copy hides
 * the file below, and Changes compares each entry with its recorded original. Handles share
 * ownership of a copy with its entry.
 */
#include "platform/dos/overlay_file_system.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vedadudu {

namespace {

// One spelling per file: absolute, without "." and "..", without a final '/'.
std::string AbsolutePath(const std::string& path) {
  // The work is on the text alone: with /w as the current directory, "a/../b.txt" becomes
  // "/w/b.txt", and no symbolic link is followed. An empty path stands for the current directory.
  std::filesystem::path p(path.empty() ? "." : path);
  if (p.is_relative()) {
    std::error_code ignored;
    p = std::filesystem::current_path(ignored) / p;
  }
  std::string normal = p.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::string ParentOf(const std::string& absolute) {
  const std::size_t slash = absolute.rfind('/');
  // A file directly under the root, such as "/a", has its slash at 0; an empty parent would not
  // match the root's key "/".
  if (slash == std::string::npos || slash == 0) return "/";
  return absolute.substr(0, slash);
}

std::string LeafOf(const std::string& absolute) {
  const std::size_t slash = absolute.rfind('/');
  return slash == std::string::npos ? absolute : absolute.substr(slash + 1);
}

// The whole file below, or -errno.
int ReadWhole(FileSystem& fs, const std::string& path, std::string& bytes) {
  const int fd = fs.Open(path, OpenAccess::kRead, false);
  if (fd < 0) return fd;
  bytes.clear();
  char block[16384];
  for (;;) {
    const std::int64_t n = fs.Read(fd, block, sizeof block);
    // The descriptor is closed on this path too, and the read's error is returned rather than the
    // close's. Bytes may then hold part of the file.
    if (n < 0) {
      fs.Close(fd);
      return static_cast<int>(n);
    }
    if (n == 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  return fs.Close(fd);
}

}  // namespace

OverlayFileSystem::Handle* OverlayFileSystem::FindHandle(int fd) {
  const auto it = handles_.find(fd);
  return it == handles_.end() ? nullptr : &it->second;
}

int OverlayFileSystem::NewHandle(const std::shared_ptr<Copy>& copy, bool append) {
  // Numbers are not reused, so a descriptor kept after its close gets -EBADF instead of reaching a
  // file opened later.
  const int fd = next_fd_++;
  handles_[fd] = Handle{copy, 0, append};
  return fd;
}

int OverlayFileSystem::Touch(const std::string& path, Entry*& entry) {
  const std::string key = AbsolutePath(path);
  const auto found = entries_.find(key);
  if (found != entries_.end()) {
    entry = &found->second;
    return 0;
  }
  // Built aside and stored only once the file below was read whole or found missing. After any
  // other failure no entry exists, so the path still leads below and a later call tries again.
  Entry fresh;
  FileStatus status;
  const int err = base_.Stat(path, status);
  if (err == 0) {
    if (status.is_directory) return -EISDIR;
    const int read = ReadWhole(base_, path, fresh.original);
    if (read != 0) return read;
    fresh.existed = true;
    // The copy starts with the same bytes as original but changes on its own; it takes over the
    // device and inode from below, so the file's identity survives the copying.
    fresh.copy = std::make_shared<Copy>(
        Copy{fresh.original, status.owner_writable, status.device, status.inode});
  } else if (err != -ENOENT) {
    return err;
  }
  entry = &entries_.emplace(key, std::move(fresh)).first->second;
  return 0;
}

int OverlayFileSystem::Open(const std::string& path, OpenAccess access, bool create) {
  const bool touched = entries_.count(AbsolutePath(path)) != 0;
  // A plain read of an untouched file needs no copy. The descriptor comes from below and stays
  // with the file there, even if the path is copied up later.
  if (!touched && access == OpenAccess::kRead && !create) return base_.Open(path, access, create);
  Entry* entry = nullptr;
  const int err = Touch(path, entry);
  if (err != 0) return err;
  // No copy means the file was missing below, erased or renamed away; all three let create make an
  // empty file, with an inode number from the overlay's own count.
  if (!entry->copy) {
    if (!create) return -ENOENT;
    entry->copy = std::make_shared<Copy>();
    entry->copy->inode = next_inode_++;
  } else if (create) {
    return -EEXIST;  // a file is made new only where there is none
  }
  return NewHandle(entry->copy, access == OpenAccess::kReadAppend);
}

std::int64_t OverlayFileSystem::Read(int fd, void* buffer, std::size_t count) {
  if (!IsCopyFd(fd)) return base_.Read(fd, buffer, count);
  Handle* handle = FindHandle(fd);
  if (handle == nullptr) return -EBADF;
  const std::string& data = handle->copy->data;
  const auto size = static_cast<std::int64_t>(data.size());
  // Seek and Truncate can leave the position beyond the end. That reads as end of file, and the
  // subtraction below then never goes negative.
  if (handle->position >= size) return 0;
  const auto n = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(count), size - handle->position));
  std::memcpy(buffer, data.data() + handle->position, n);
  handle->position += static_cast<std::int64_t>(n);
  return static_cast<std::int64_t>(n);
}

std::int64_t OverlayFileSystem::Write(int fd, const void* buffer, std::size_t count) {
  if (!IsCopyFd(fd)) return base_.Write(fd, buffer, count);
  Handle* handle = FindHandle(fd);
  if (handle == nullptr) return -EBADF;
  std::string& data = handle->copy->data;
  // Taken anew at each write, as another handle on the same copy may have changed its size since.
  if (handle->append) handle->position = static_cast<std::int64_t>(data.size());
  const auto at = static_cast<std::size_t>(handle->position);
  // A write beyond the end fills the gap with zeros: with 4 bytes present, 3 bytes written at 10
  // make the size 13 and bytes 4 to 9 zero.
  if (data.size() < at + count) data.resize(at + count, '\0');
  std::memcpy(data.data() + at, buffer, count);
  handle->position += static_cast<std::int64_t>(count);
  return static_cast<std::int64_t>(count);
}

std::int64_t OverlayFileSystem::Seek(int fd, std::int64_t offset, SeekFrom from) {
  if (!IsCopyFd(fd)) return base_.Seek(fd, offset, from);
  Handle* handle = FindHandle(fd);
  if (handle == nullptr) return -EBADF;
  std::int64_t origin = 0;
  if (from == SeekFrom::kCurrent) origin = handle->position;
  if (from == SeekFrom::kEnd) origin = static_cast<std::int64_t>(handle->copy->data.size());
  // Only a place before the start is refused. In a copy of 10 bytes, -4 from the end gives 6 and
  // -11 gives -EINVAL, leaving the position as it was.
  if (origin + offset < 0) return -EINVAL;
  handle->position = origin + offset;
  return handle->position;
}

int OverlayFileSystem::Truncate(int fd, std::int64_t length) {
  if (!IsCopyFd(fd)) return base_.Truncate(fd, length);
  Handle* handle = FindHandle(fd);
  if (handle == nullptr) return -EBADF;
  if (length < 0) return -EINVAL;
  // Growing adds zeros. Positions are left alone, in this handle and in others on the copy.
  handle->copy->data.resize(static_cast<std::size_t>(length), '\0');
  return 0;
}

int OverlayFileSystem::Sync(int fd) {
  if (!IsCopyFd(fd)) return base_.Sync(fd);
  return FindHandle(fd) == nullptr ? -EBADF : 0;
}

int OverlayFileSystem::Close(int fd) {
  if (!IsCopyFd(fd)) return base_.Close(fd);
  // Drops this handle's share of the copy; the data lives on while an entry or another handle
  // holds it.
  return handles_.erase(fd) == 0 ? -EBADF : 0;
}

int OverlayFileSystem::Unlink(const std::string& path) {
  Entry* entry = nullptr;
  // Records the original before the erasure, so that Changes can report it. The entry stays behind
  // without a copy and keeps the file below from showing through.
  const int err = Touch(path, entry);
  if (err != 0) return err;
  if (!entry->copy) return -ENOENT;
  entry->copy.reset();
  return 0;
}

int OverlayFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  Entry* target = nullptr;
  const auto target_key = AbsolutePath(to);
  // An untouched target is checked by status alone, so an existing one is refused without being
  // read into memory. A target with an entry is judged by its copy further down.
  if (entries_.count(target_key) == 0) {
    FileStatus status;
    const int err = base_.Stat(to, status);
    if (err == 0) return -EEXIST;
    if (err != -ENOENT) return err;
  }
  Entry* source = nullptr;
  int err = Touch(from, source);
  if (err != 0) return err;
  if (!source->copy) return -ENOENT;
  err = Touch(to, target);  // a std::map keeps `source` where it is
  if (err != 0) return err;
  if (target->copy) return -EEXIST;
  if (target == source) return 0;
  // The copy moves with its identity and open handles, and the old name stays as an erased entry.
  // Changes therefore sees a rename as two paths, one gone and one new.
  target->copy = std::move(source->copy);
  source->copy.reset();
  return 0;
}

int OverlayFileSystem::RenameReplacing(const std::string& from, const std::string& to) {
  Entry* source = nullptr;
  int err = Touch(from, source);
  if (err != 0) return err;
  if (!source->copy) return -ENOENT;
  Entry* target = nullptr;
  err = Touch(to, target);  // a std::map keeps `source` where it is
  if (err != 0) return err;
  // Must come before the move: with both names on one entry, the reset below would erase the file.
  if (target == source) return 0;
  target->copy = std::move(source->copy);
  source->copy.reset();
  return 0;
}

FileStatus OverlayFileSystem::CopyStatus(const Copy& copy) {
  FileStatus status;
  status.kind = FileKind::kRegular;
  status.is_regular = true;
  status.owner_writable = copy.writable;
  status.size = static_cast<std::int64_t>(copy.data.size());
  // Derived from the owner's write bit alone; the other permission bits of the file below are not
  // kept.
  status.permissions = copy.writable ? 0644 : 0444;
  status.owner = static_cast<std::uint32_t>(::geteuid());
  status.group = static_cast<std::uint32_t>(::getegid());
  status.device = copy.device;
  status.inode = copy.inode;
  return status;
}

int OverlayFileSystem::Stat(const std::string& path, FileStatus& status) {
  const auto found = entries_.find(AbsolutePath(path));
  if (found == entries_.end()) return base_.Stat(path, status);
  if (!found->second.copy) return -ENOENT;
  status = CopyStatus(*found->second.copy);
  return 0;
}

int OverlayFileSystem::LinkStatus(const std::string& path, FileStatus& status) {
  if (entries_.count(AbsolutePath(path)) == 0) return base_.LinkStatus(path, status);
  // A copy counts as a regular file, not a link, so both status calls give the same answer for it.
  return Stat(path, status);
}

int OverlayFileSystem::DescriptorStatus(int fd, FileStatus& status) {
  if (!IsCopyFd(fd)) return base_.DescriptorStatus(fd, status);
  Handle* handle = FindHandle(fd);
  if (handle == nullptr) return -EBADF;
  status = CopyStatus(*handle->copy);
  return 0;
}

int OverlayFileSystem::ReadLink(const std::string& path, std::string& target) {
  if (entries_.count(AbsolutePath(path)) != 0) return -EINVAL;  // a copy is a file
  return base_.ReadLink(path, target);
}

int OverlayFileSystem::ChangeOwner(int fd, std::uint32_t owner, std::uint32_t group) {
  if (!IsCopyFd(fd)) return base_.ChangeOwner(fd, owner, group);
  return FindHandle(fd) == nullptr ? -EBADF : 0;
}

int OverlayFileSystem::ChangeMode(int fd, std::uint32_t permissions) {
  if (!IsCopyFd(fd)) return base_.ChangeMode(fd, permissions);
  return FindHandle(fd) == nullptr ? -EBADF : 0;
}

int OverlayFileSystem::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  // The names below come first, so a directory that cannot be listed there fails here too. Entries
  // then correct the list: with a and b below, b erased and c created, the result is a and c.
  const int err = base_.ListDirectory(path, names);
  if (err != 0) return err;
  const std::string directory = AbsolutePath(path);
  for (const auto& [key, entry] : entries_) {
    if (ParentOf(key) != directory) continue;
    const std::string leaf = LeafOf(key);
    const auto listed = std::find(names.begin(), names.end(), leaf);
    if (entry.copy && listed == names.end()) names.push_back(leaf);
    if (!entry.copy && listed != names.end()) names.erase(listed);
  }
  return 0;
}

int OverlayFileSystem::SyncDirectory(const std::string& /*path*/) { return 0; }

int OverlayFileSystem::SetLock(int fd, LockType type, std::int64_t start, std::int64_t length) {
  if (!IsCopyFd(fd)) return base_.SetLock(fd, type, start, length);
  return FindHandle(fd) == nullptr ? -EBADF : 0;
}

int OverlayFileSystem::TestLock(int fd, LockType type, std::int64_t start, std::int64_t length,
                                FoundLock& found) {
  if (!IsCopyFd(fd)) return base_.TestLock(fd, type, start, length, found);
  // Reset first, so the caller does not read a lock left from an earlier test.
  found = FoundLock{};
  return FindHandle(fd) == nullptr ? -EBADF : 0;
}

int OverlayFileSystem::RealPath(const std::string& path, std::string& resolved) {
  return base_.RealPath(path, resolved);
}

int OverlayFileSystem::LockDirectory(const std::string& path) { return base_.LockDirectory(path); }

std::vector<OverlayFileSystem::Change> OverlayFileSystem::Changes() const {
  std::vector<Change> changes;
  for (const auto& [key, entry] : entries_) {
    const bool exists = entry.copy != nullptr;
    // Skips a file that ends as it began: one created and erased again is missing both times, and
    // one rewritten with equal bytes compares equal. An erased file differs in existence alone, so
    // its missing copy is not read.
    if (exists == entry.existed && (!exists || entry.copy->data == entry.original)) continue;
    Change change;
    change.path = key;
    change.existed = entry.existed;
    change.exists = exists;
    change.before = entry.original;
    if (exists) change.after = entry.copy->data;
    changes.push_back(std::move(change));
  }
  return changes;
}

}  // namespace vedadudu
