// A file system that keeps every change in memory, on top of another one.
//
// Files created, written, cut, erased or renamed through it change only its
// own copies; files it has not been asked to change are read from the file
// system below, descriptors and locks included. A file is copied up whole
// the first time it is opened for writing, erased or renamed. Afterwards
// Changes() tells, file by file, what the run would have done below.
//
// What it does not model: directories (none are made or removed), the
// permissions of a directory a file would be created in, and locks on the
// copies (they are always granted; no other program can see a copy).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/file_system.h"

namespace vedadudu {

class OverlayFileSystem final : public FileSystem {
 public:
  explicit OverlayFileSystem(FileSystem& base) : base_(base) {}

  int Open(const std::string& path, OpenAccess access, bool create) override;
  std::int64_t Read(int fd, void* buffer, std::size_t count) override;
  std::int64_t Write(int fd, const void* buffer, std::size_t count) override;
  std::int64_t Seek(int fd, std::int64_t offset, SeekFrom from) override;
  int Truncate(int fd, std::int64_t length) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int Unlink(const std::string& path) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int RenameReplacing(const std::string& from, const std::string& to) override;
  int Stat(const std::string& path, FileStatus& status) override;
  int LinkStatus(const std::string& path, FileStatus& status) override;
  int DescriptorStatus(int fd, FileStatus& status) override;
  int ReadLink(const std::string& path, std::string& target) override;
  // Owners and modes are not modelled: on a copy they change nothing.
  int ChangeOwner(int fd, std::uint32_t owner, std::uint32_t group) override;
  int ChangeMode(int fd, std::uint32_t permissions) override;
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override;
  int SyncDirectory(const std::string& path) override;
  int SetLock(int fd, LockType type, std::int64_t start, std::int64_t length) override;
  int TestLock(int fd, LockType type, std::int64_t start, std::int64_t length,
               FoundLock& found) override;
  int RealPath(const std::string& path, std::string& resolved) override;
  // The directory below is locked: a dry run and a real run do not overlap.
  int LockDirectory(const std::string& path) override;

  struct Change {
    std::string path;  // absolute
    bool existed = false;
    bool exists = false;
    std::string before;  // the bytes below ("" when it did not exist)
    std::string after;   // the bytes it would have ("" when erased)
  };
  // Every file whose existence or bytes differ from the file system below,
  // in the order of their paths.
  [[nodiscard]] std::vector<Change> Changes() const;

  // Descriptors of copies start here, far above any the host hands out.
  static constexpr int kFirstCopyFd = 1 << 24;

 private:
  struct Copy {
    std::string data;
    bool writable = true;
    // The file's identity: the one below it was copied from, or one of its
    // own for a file made new, so that a name and a descriptor are known to
    // lead to one file.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
  };
  struct Entry {
    std::shared_ptr<Copy> copy;  // none: erased
    bool existed = false;        // below, when first touched
    std::string original;        // its bytes below then
  };
  struct Handle {
    std::shared_ptr<Copy> copy;  // an erased or renamed file stays readable, as on the host
    std::int64_t position = 0;
    bool append = false;  // every write lands at the copy's end
  };

  [[nodiscard]] static bool IsCopyFd(int fd) { return fd >= kFirstCopyFd; }
  Handle* FindHandle(int fd);
  // A copy's status: a regular file.
  static FileStatus CopyStatus(const Copy& copy);
  // The entry of path, copied up from below when it is not one yet; -errno
  // when the file below cannot be read. A missing file gives an erased entry.
  int Touch(const std::string& path, Entry*& entry);
  int NewHandle(const std::shared_ptr<Copy>& copy, bool append);

  FileSystem& base_;
  std::map<std::string, Entry> entries_;  // by absolute path
  std::map<int, Handle> handles_;
  int next_fd_ = kFirstCopyFd;
  std::uint64_t next_inode_ = 1;  // of files made new, on device 0
};

}  // namespace vedadudu
