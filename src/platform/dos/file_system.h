// The file-system seam. Every touch of the files the program works on (LORD's
// files and the add-on's, VEDADUDU.CFG, the dosbox configuration and the
// password file the drive map reads) goes through the FileSystem in force:
// the DOS services (platform/dos/dos.h), the name resolver
// (platform/dos/dos_names.h) and the drive map (platform/dos/drive_map.h) are
// written against it. Each operation is one small virtual call that reports
// failure as a negative errno, so a wrapper can make any single call fail
// with a chosen errno (or stop taking bytes, as a full disk does).
//
// POSIX file functions outside the seam, each on something that is none of
// those files: the standard descriptors (platform/standard_descriptors.cpp
// puts /dev/null on a closed one; main, the console back ends and
// platform/out_of_memory.cpp read and write them), the terminal
// (platform/console/terminal_session.cpp opens it by name and asks its
// size), the program's own path (platform/program_path.cpp, below this
// layer: readlink of /proc/self/exe, realpath of argv[0]) and the current
// directory (std::filesystem::current_path: installer/command_line.cpp for a
// relative --lord-dir, OverlayFileSystem for its one spelling of a path).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vedadudu {

// kReadAppend: reading and writing, every write placed at the file's end as
// it is at that moment (O_APPEND), whatever the position.
enum class OpenAccess { kRead, kWrite, kReadWrite, kReadAppend };
enum class SeekFrom { kStart, kCurrent, kEnd };
enum class LockType { kShared, kExclusive, kUnlock };

enum class FileKind { kRegular, kDirectory, kSymbolicLink, kFifo, kDevice, kSocket, kOther };

struct FileStatus {
  FileKind kind = FileKind::kOther;
  bool is_regular = false;
  bool is_directory = false;
  bool owner_writable = false;  // the owner's write permission bit, whoever runs the program
  std::int64_t size = 0;
  std::uint32_t permissions = 0;  // the permission bits (07777)
  std::uint32_t owner = 0;        // uid
  std::uint32_t group = 0;        // gid
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

struct FoundLock {
  bool held = false;
  LockType type = LockType::kUnlock;
  std::int64_t start = 0;
  std::int64_t length = 0;  // 0: to the end of any file
};

// The entries of one directory, or why it could not be listed.
struct DirectoryListing {
  int error = 0;  // 0, or the -errno of the listing
  std::vector<std::string> names;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens path without following a symbolic link in its last component
  // (-ELOOP) and without waiting (a FIFO without a writer opens at once); a
  // regular file's descriptor is then made blocking again. With `create` the
  // file is made new (mode 0666 less the umask) and an existing name fails
  // with -EEXIST. Never truncates. Returns a descriptor, or -errno.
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
  // Puts `from` in the place of `to` in one step (rename(2)): `to` names
  // the old file or the new one at every moment.
  virtual int RenameReplacing(const std::string& from, const std::string& to) = 0;
  // Follows symbolic links.
  virtual int Stat(const std::string& path, FileStatus& status) = 0;
  // The entry itself: a symbolic link is not followed.
  virtual int LinkStatus(const std::string& path, FileStatus& status) = 0;
  // The file behind an open descriptor.
  virtual int DescriptorStatus(int fd, FileStatus& status) = 0;
  // The text of a symbolic link.
  virtual int ReadLink(const std::string& path, std::string& target) = 0;
  // fchown and fchmod on an open descriptor.
  virtual int ChangeOwner(int fd, std::uint32_t owner, std::uint32_t group) = 0;
  virtual int ChangeMode(int fd, std::uint32_t permissions) = 0;
  // The entries of a directory except "." and "..", in no particular order.
  virtual int ListDirectory(const std::string& path, std::vector<std::string>& names) = 0;
  // The entries of `top` and of each directory on the way down from it
  // through `below` (top/below[0], top/below[0]/below[1], ...), in that
  // order: one listing more than `below` has components. Links on the way
  // are followed as in a whole path. The host's own finds each directory from
  // the one above it, so that a deep way costs its depth, not its square;
  // wrappers that do not override it list each by its whole path, through
  // their own ListDirectory.
  virtual void ListDirectoriesDown(const std::string& top, const std::vector<std::string>& below,
                                   std::vector<DirectoryListing>& listings);
  // Makes the directory's entries (creations, erasures, renames) durable.
  virtual int SyncDirectory(const std::string& path) = 0;

  // Open-file-description record locks (F_OFD_SETLK / F_OFD_GETLK): held by
  // the open file description behind fd, released when its last descriptor
  // closes, and seen by every other description, in this process or another.
  // SetLock never waits: a conflicting lock gives -EAGAIN.
  virtual int SetLock(int fd, LockType type, std::int64_t start, std::int64_t length) = 0;
  // Fills `found` with a lock of another owner (another open file
  // description, or a process) that would stop a lock of `type` on the
  // range; found.held is false when there is none.
  virtual int TestLock(int fd, LockType type, std::int64_t start, std::int64_t length,
                       FoundLock& found) = 0;
  // The absolute path with every symbolic link, "." and ".." resolved.
  // Wrappers that do not override it see the host's answer.
  virtual int RealPath(const std::string& path, std::string& resolved);
  // Whether the effective user may make and remove entries in the directory
  // `path` (faccessat, W_OK | X_OK, AT_EACCESS: the permission bits, a
  // read-only file system and an immutable directory all count): 0 or
  // -errno. Nothing is made. Wrappers that do not override it see the
  // host's answer.
  virtual int CheckWriteAccess(const std::string& path);

  // Starts the host's write-out of the file's written data to the disk and
  // waits for none of it, so that a later Sync has less to wait for. Only a
  // hint, with nothing to report: the default does nothing.
  virtual void StartWriteOut(int fd);

  // Opens the directory itself (O_RDONLY | O_DIRECTORY) and takes an
  // exclusive flock(2) on it without waiting. Returns the descriptor that
  // holds the lock (Close lets it go; the kernel does at any end of the
  // process), -EWOULDBLOCK while another open of the directory holds it, in
  // this process or another, or -errno. Nothing is made on the disk.
  virtual int LockDirectory(const std::string& path) = 0;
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
  int RenameReplacing(const std::string& from, const std::string& to) override;
  int Stat(const std::string& path, FileStatus& status) override;
  int LinkStatus(const std::string& path, FileStatus& status) override;
  int DescriptorStatus(int fd, FileStatus& status) override;
  int ReadLink(const std::string& path, std::string& target) override;
  int ChangeOwner(int fd, std::uint32_t owner, std::uint32_t group) override;
  int ChangeMode(int fd, std::uint32_t permissions) override;
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override;
  void ListDirectoriesDown(const std::string& top, const std::vector<std::string>& below,
                           std::vector<DirectoryListing>& listings) override;
  int SyncDirectory(const std::string& path) override;
  int SetLock(int fd, LockType type, std::int64_t start, std::int64_t length) override;
  int TestLock(int fd, LockType type, std::int64_t start, std::int64_t length,
               FoundLock& found) override;
  int LockDirectory(const std::string& path) override;
  void StartWriteOut(int fd) override;
};

struct FileSystemState {
  FileSystem* Host = nullptr;  // none: the host's own (PosixFileSystem)
};
extern FileSystemState file_system_state;

// The file system in force.
FileSystem& CurrentFileSystem();

}  // namespace vedadudu
