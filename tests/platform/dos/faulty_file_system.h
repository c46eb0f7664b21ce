// A file system for tests that passes every call to the host's and can make
// chosen calls fail: a read, write, sync or close with a given errno, or
// writes that stop taking bytes after a budget (a disk that fills up).
//
// It also counts the calls of each kind, so that a test can first run a flow
// cleanly to learn how many calls of each kind it makes, and then rerun it
// once per call with FailOnce, making exactly that one call fail.
#pragma once

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/file_system.h"

namespace vedadudu::test {

// The kinds of call of the file-system seam.
enum class FsOp {
  kOpen,
  kRead,
  kWrite,
  kSeek,
  kTruncate,
  kSync,
  kClose,
  kUnlink,
  kRename,
  kStat,
  kListDirectory,
  kSyncDirectory,
  kSetLock,
  kTestLock,
  kRealPath,
  kReplace,
  kLinkStatus,
  kDescriptorStatus,
  kReadLink,
  kChangeOwner,
  kChangeMode,
  kLockDirectory,
};
inline constexpr std::size_t kFsOpCount = 22;

inline constexpr std::string_view FsOpName(FsOp op) {
  constexpr std::array<std::string_view, kFsOpCount> kNames = {
      "open",          "read",           "write",
      "seek",          "truncate",       "sync",
      "close",         "unlink",         "rename",
      "stat",          "list directory", "sync directory",
      "set lock",      "test lock",      "real path",
      "replace",       "link status",    "descriptor status",
      "read link",     "change owner",   "change mode",
      "lock directory"};
  return kNames[static_cast<std::size_t>(op)];
}

class FaultyFileSystem final : public FileSystem {
 public:
  int read_errno = 0;   // nonzero: every Read fails with it
  int write_errno = 0;  // nonzero: every Write fails with it
  int sync_errno = 0;
  int close_errno = 0;  // the descriptor is closed all the same
  // Bytes that writes may still place; a write beyond it is cut short, and
  // once it is spent writes fail with ENOSPC.
  std::int64_t write_budget = std::numeric_limits<std::int64_t>::max();
  int write_outs_started = 0;  // StartWriteOut calls, which cannot fail

  // Makes call number `index` (0-based, counted over this object's life) of
  // kind `op` fail with `err`, once. A failing Close still releases the
  // descriptor, as Linux does; the other failing calls change nothing.
  void FailOnce(FsOp op, int index, int err) {
    fault_ = Fault{op, index, err};
    fault_fired_ = false;
  }
  // Whether the call chosen by FailOnce has been made (and failed).
  [[nodiscard]] bool fault_fired() const { return fault_fired_; }
  // The file the failed call concerned (for a descriptor, the path it was
  // opened with; for a rename, its source).
  [[nodiscard]] const std::string& fault_path() const { return fault_path_; }

  // Called before each call with its kind and file, for a test that acts at
  // a chosen moment of a flow (a signal while a file is being written).
  std::function<void(FsOp, const std::string&)> on_call;

  // Calls made so far, by kind, and bytes taken by writes.
  [[nodiscard]] int calls(FsOp op) const { return calls_[static_cast<std::size_t>(op)]; }
  [[nodiscard]] std::int64_t bytes_written() const { return bytes_written_; }
  // The byte count each Write was asked to place, in order.
  [[nodiscard]] const std::vector<std::size_t>& write_sizes() const { return write_sizes_; }

  int Open(const std::string& path, OpenAccess access, bool create) override {
    if (Faulted(FsOp::kOpen, path)) return -fault_.err;
    const int fd = host_.Open(path, access, create);
    if (fd >= 0) paths_[fd] = path;
    return fd;
  }
  std::int64_t Read(int fd, void* buffer, std::size_t count) override {
    if (Faulted(FsOp::kRead, PathOf(fd))) return -fault_.err;
    if (read_errno != 0) return -read_errno;
    return host_.Read(fd, buffer, count);
  }
  std::int64_t Write(int fd, const void* buffer, std::size_t count) override {
    write_sizes_.push_back(count);
    if (Faulted(FsOp::kWrite, PathOf(fd))) return -fault_.err;
    if (write_errno != 0) return -write_errno;
    if (write_budget <= 0) return -ENOSPC;
    const auto allowed = static_cast<std::size_t>(
        std::min<std::int64_t>(write_budget, static_cast<std::int64_t>(count)));
    const std::int64_t n = host_.Write(fd, buffer, allowed);
    if (n > 0) {
      write_budget -= n;
      bytes_written_ += n;
    }
    return n;
  }
  std::int64_t Seek(int fd, std::int64_t offset, SeekFrom from) override {
    if (Faulted(FsOp::kSeek, PathOf(fd))) return -fault_.err;
    return host_.Seek(fd, offset, from);
  }
  int Truncate(int fd, std::int64_t length) override {
    if (Faulted(FsOp::kTruncate, PathOf(fd))) return -fault_.err;
    return host_.Truncate(fd, length);
  }
  int Sync(int fd) override {
    if (Faulted(FsOp::kSync, PathOf(fd))) return -fault_.err;
    return sync_errno != 0 ? -sync_errno : host_.Sync(fd);
  }
  int Close(int fd) override {
    const bool faulted = Faulted(FsOp::kClose, PathOf(fd));
    paths_.erase(fd);
    const int result = host_.Close(fd);
    if (faulted) return -fault_.err;
    return close_errno != 0 ? -close_errno : result;
  }
  int Unlink(const std::string& path) override {
    if (Faulted(FsOp::kUnlink, path)) return -fault_.err;
    return host_.Unlink(path);
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    if (Faulted(FsOp::kRename, from)) return -fault_.err;
    return host_.RenameNoReplace(from, to);
  }
  int RenameReplacing(const std::string& from, const std::string& to) override {
    if (Faulted(FsOp::kReplace, from)) return -fault_.err;
    return host_.RenameReplacing(from, to);
  }
  int LinkStatus(const std::string& path, FileStatus& status) override {
    if (Faulted(FsOp::kLinkStatus, path)) return -fault_.err;
    return host_.LinkStatus(path, status);
  }
  int DescriptorStatus(int fd, FileStatus& status) override {
    if (Faulted(FsOp::kDescriptorStatus, PathOf(fd))) return -fault_.err;
    return host_.DescriptorStatus(fd, status);
  }
  int ReadLink(const std::string& path, std::string& target) override {
    if (Faulted(FsOp::kReadLink, path)) return -fault_.err;
    return host_.ReadLink(path, target);
  }
  int ChangeOwner(int fd, std::uint32_t owner, std::uint32_t group) override {
    if (Faulted(FsOp::kChangeOwner, PathOf(fd))) return -fault_.err;
    return host_.ChangeOwner(fd, owner, group);
  }
  int ChangeMode(int fd, std::uint32_t permissions) override {
    if (Faulted(FsOp::kChangeMode, PathOf(fd))) return -fault_.err;
    return host_.ChangeMode(fd, permissions);
  }
  int Stat(const std::string& path, FileStatus& status) override {
    if (Faulted(FsOp::kStat, path)) return -fault_.err;
    return host_.Stat(path, status);
  }
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override {
    if (Faulted(FsOp::kListDirectory, path)) return -fault_.err;
    return host_.ListDirectory(path, names);
  }
  int SyncDirectory(const std::string& path) override {
    if (Faulted(FsOp::kSyncDirectory, path)) return -fault_.err;
    return host_.SyncDirectory(path);
  }
  int SetLock(int fd, LockType type, std::int64_t start, std::int64_t length) override {
    if (Faulted(FsOp::kSetLock, PathOf(fd))) return -fault_.err;
    return host_.SetLock(fd, type, start, length);
  }
  int TestLock(int fd, LockType type, std::int64_t start, std::int64_t length,
               FoundLock& found) override {
    if (Faulted(FsOp::kTestLock, PathOf(fd))) return -fault_.err;
    return host_.TestLock(fd, type, start, length, found);
  }
  int RealPath(const std::string& path, std::string& resolved) override {
    if (Faulted(FsOp::kRealPath, path)) return -fault_.err;
    return host_.RealPath(path, resolved);
  }
  void StartWriteOut(int fd) override {
    ++write_outs_started;
    host_.StartWriteOut(fd);
  }
  int LockDirectory(const std::string& path) override {
    if (Faulted(FsOp::kLockDirectory, path)) return -fault_.err;
    const int fd = host_.LockDirectory(path);
    if (fd >= 0) paths_[fd] = path;
    return fd;
  }

 private:
  struct Fault {
    FsOp op = FsOp::kOpen;
    int index = -1;  // -1: none
    int err = 0;
  };

  // Counts the call and tells whether it is the one chosen to fail.
  bool Faulted(FsOp op, const std::string& path) {
    if (on_call) on_call(op, path);
    const int index = calls_[static_cast<std::size_t>(op)]++;
    if (fault_fired_ || fault_.index < 0 || fault_.op != op || fault_.index != index) return false;
    fault_fired_ = true;
    fault_path_ = path;
    return true;
  }
  std::string PathOf(int fd) const {
    const auto it = paths_.find(fd);
    return it != paths_.end() ? it->second : std::string();
  }

  PosixFileSystem host_;
  std::array<int, kFsOpCount> calls_{};
  std::int64_t bytes_written_ = 0;
  std::vector<std::size_t> write_sizes_;
  std::map<int, std::string> paths_;
  Fault fault_;
  bool fault_fired_ = false;
  std::string fault_path_;
};

}  // namespace vedadudu::test
