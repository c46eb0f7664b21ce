// A file system for tests that passes every call to the host's and can make
// chosen calls fail: a read, write, sync or close with a given errno, or
// writes that stop taking bytes after a budget (a disk that fills up).
#pragma once

#include <cerrno>
#include <cstdint>
#include <limits>

#include "platform/file_system.h"

namespace vedadudu::testing {

class FaultyFileSystem final : public FileSystem {
 public:
  int read_errno = 0;   // nonzero: every Read fails with it
  int write_errno = 0;  // nonzero: every Write fails with it
  int sync_errno = 0;
  int close_errno = 0;  // the descriptor is closed all the same
  // Bytes that writes may still place; a write beyond it is cut short, and
  // once it is spent writes fail with ENOSPC.
  std::int64_t write_budget = std::numeric_limits<std::int64_t>::max();

  int Open(const std::string& path, OpenAccess access, bool create) override {
    return host_.Open(path, access, create);
  }
  std::int64_t Read(int fd, void* buffer, std::size_t count) override {
    if (read_errno != 0) return -read_errno;
    return host_.Read(fd, buffer, count);
  }
  std::int64_t Write(int fd, const void* buffer, std::size_t count) override {
    if (write_errno != 0) return -write_errno;
    if (write_budget <= 0) return -ENOSPC;
    const auto allowed = static_cast<std::size_t>(
        std::min<std::int64_t>(write_budget, static_cast<std::int64_t>(count)));
    const std::int64_t n = host_.Write(fd, buffer, allowed);
    if (n > 0) write_budget -= n;
    return n;
  }
  std::int64_t Seek(int fd, std::int64_t offset, SeekFrom from) override {
    return host_.Seek(fd, offset, from);
  }
  int Truncate(int fd, std::int64_t length) override { return host_.Truncate(fd, length); }
  int Sync(int fd) override { return sync_errno != 0 ? -sync_errno : host_.Sync(fd); }
  int Close(int fd) override {
    const int result = host_.Close(fd);
    return close_errno != 0 ? -close_errno : result;
  }
  int Unlink(const std::string& path) override { return host_.Unlink(path); }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return host_.RenameNoReplace(from, to);
  }
  int Stat(const std::string& path, FileStatus& status) override {
    return host_.Stat(path, status);
  }
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override {
    return host_.ListDirectory(path, names);
  }
  int SyncDirectory(const std::string& path) override { return host_.SyncDirectory(path); }
  int SetLock(int fd, LockType type, std::int64_t start, std::int64_t length) override {
    return host_.SetLock(fd, type, start, length);
  }
  int TestLock(int fd, LockType type, std::int64_t start, std::int64_t length,
               bool& held) override {
    return host_.TestLock(fd, type, start, length, held);
  }

 private:
  PosixFileSystem host_;
};

}  // namespace vedadudu::testing
