/*
 * Moves and closes the pair of descriptors: -1 marks a slot as empty, so a second Close finds
 * nothing to do, and a moved-from owner closes nothing when it goes.
 */
#include "platform/dos/host_file.h"

#include "platform/dos/file_system.h"

namespace vedadudu::dos {

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  if (this != &other) {
    (void)Close();
    fd_ = other.fd_;
    lock_fd_ = other.lock_fd_;
    other.fd_ = -1;
    other.lock_fd_ = -1;
  }
  return *this;
}

void HostFile::LeaveSharing() {
  if (lock_fd_ >= 0) CurrentFileSystem().Close(lock_fd_);
  lock_fd_ = -1;
}

int HostFile::Close() {
  int err = 0;
  if (fd_ >= 0) err = CurrentFileSystem().Close(fd_);
  fd_ = -1;
  LeaveSharing();
  return err;
}

}  // namespace vedadudu::dos
