// The file-system seam. Every touch of the host's files goes through the
// FileSystem in force: the DOS services (platform/dos/dos.h) and the name
// resolver (platform/dos/dos_names.h) are written against it, nothing else calls
// POSIX file functions. Each operation is one small virtual call that reports
// failure as a negative errno, so a wrapper can make any single call fail
// with a chosen errno (or stop taking bytes, as a full disk does).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vedadudu {

enum class OpenAccess { kRead, kWrite, kReadWrite };
enum class SeekFrom { kStart, kCurrent, kEnd };
enum class LockType { kShared, kExclusive, kUnlock };

struct FileStatus {
  bool is_regular = false;
  bool is_directory = false;
  bool owner_writable = false;  // the owner's write permission bit, whoever runs the program
  std::int64_t size = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens path; with `create` a missing file is made (mode 0666 less the
  // umask). Never truncates. Returns a descriptor, or -errno.
  virtual int Open(const std::string& path, OpenAccess access, bool create) = 0;
  // Return the byte count (a short count is not an error), or -errno.
  virtual std::int64_t Read(int fd, void* buffer, std::size_t count) = 0;
  virtual std::int64_t Write(int fd, const void* buffer, std::size_t count) = 0;
  // Returns the new offset, or -errno.
  virtual std::int64_t Seek(int fd, std::int64_t offset, SeekFrom from) = 0;
  // The rest return 0 or -errno.
  virtual int Truncate(int fd, std::int64_t length) = 0;
  virtual int Sync(int fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int Unlink(const std::string& path) = 0;
  // Fails with -EEXIST when `to` exists; never replaces it.
  virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
  // Follows symbolic links.
  virtual int Stat(const std::string& path, FileStatus& status) = 0;
  // The entries of a directory except "." and "..", in no particular order.
  virtual int ListDirectory(const std::string& path, std::vector<std::string>& names) = 0;
  // Makes the directory's entries (creations, erasures, renames) durable.
  virtual int SyncDirectory(const std::string& path) = 0;

  // Open-file-description record locks (F_OFD_SETLK / F_OFD_GETLK): held by
  // the open file description behind fd, released when its last descriptor
  // closes, and seen by every other description, in this process or another.
  // SetLock never waits: a conflicting lock gives -EAGAIN.
  virtual int SetLock(int fd, LockType type, std::int64_t start, std::int64_t length) = 0;
  // Sets `held` to whether a lock of another open file description would
  // stop a lock of `type` on the range.
  virtual int TestLock(int fd, LockType type, std::int64_t start, std::int64_t length,
                       bool& held) = 0;
  // The absolute path with every symbolic link, "." and ".." resolved.
  // Wrappers that do not override it see the host's answer.
  virtual int RealPath(const std::string& path, std::string& resolved);
};

// The host's own file system.
class PosixFileSystem final : public FileSystem {
 public:
  int Open(const std::string& path, OpenAccess access, bool create) override;
  std::int64_t Read(int fd, void* buffer, std::size_t count) override;
  std::int64_t Write(int fd, const void* buffer, std::size_t count) override;
  std::int64_t Seek(int fd, std::int64_t offset, SeekFrom from) override;
  int Truncate(int fd, std::int64_t length) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int Unlink(const std::string& path) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int Stat(const std::string& path, FileStatus& status) override;
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override;
  int SyncDirectory(const std::string& path) override;
  int SetLock(int fd, LockType type, std::int64_t start, std::int64_t length) override;
  int TestLock(int fd, LockType type, std::int64_t start, std::int64_t length, bool& held) override;
};

struct FileSystemState {
  FileSystem* Host = nullptr;  // none: the host's own (PosixFileSystem)
};
extern FileSystemState file_system_state;

// The file system in force.
FileSystem& CurrentFileSystem();

}  // namespace vedadudu
