// The owner of an open DOS handle's host descriptors: the file's own and the
// read-only one that holds its sharing markers. Both are closed through the
// file-system seam when the owner closes or goes, so that no path (an error,
// a program end thrown through a flow, a reset of the DOS module) leaves a
// descriptor behind.
#pragma once

namespace vedadudu::dos {

class HostFile {
 public:
  HostFile() = default;
  HostFile(int fd, int lock_fd) : fd_(fd), lock_fd_(lock_fd < 0 ? -1 : lock_fd) {}
  ~HostFile() { (void)Close(); }
  HostFile(HostFile&& other) noexcept : fd_(other.fd_), lock_fd_(other.lock_fd_) {
    other.fd_ = -1;
    other.lock_fd_ = -1;
  }
  HostFile& operator=(HostFile&& other) noexcept;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  [[nodiscard]] bool is_open() const { return fd_ >= 0; }
  [[nodiscard]] int fd() const { return fd_; }
  // -1 when the file takes no part in sharing.
  [[nodiscard]] int lock_fd() const { return lock_fd_; }

  // Takes the file out of sharing: its lock descriptor is closed.
  void LeaveSharing();
  // Closes both descriptors; what closing the file's own reported (0 or a
  // negative errno), 0 when nothing was open.
  int Close();

 private:
  int fd_ = -1;
  int lock_fd_ = -1;
};

}  // namespace vedadudu::dos
