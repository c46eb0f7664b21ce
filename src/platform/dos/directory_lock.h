// One run at a time on a directory. The lock is an exclusive flock(2) on the
// directory itself, taken through the file-system seam: nothing is made on
// the disk, nothing is left behind by an end of any kind (the kernel lets go
// of it with the last descriptor), and every copy of the program that works
// on the directory, by whatever name it reaches it, meets it.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos/host_file.h"

namespace vedadudu::dos {

class DirectoryLock {
 public:
  enum class Outcome {
    kHeld,         // this run holds the lock
    kHeldByOther,  // another open of the directory (another copy) holds it
    kNotLocked,    // the directory could not be locked (not there, not
                   // readable, a file system without flock); the run goes on
  };

  // Locks the host directory that the DOS name `name` lies in (its last
  // component need not exist), without waiting. A lock this owner held
  // before is let go first.
  Outcome Take(std::string_view name);
  // Lets go of the lock; also done when the owner goes.
  void Release() { (void)directory_.Close(); }

  [[nodiscard]] bool held() const { return directory_.is_open(); }
  // The host directory of the last Take, as the operator should see it named.
  [[nodiscard]] const std::string& host_directory() const { return host_directory_; }

 private:
  HostFile directory_;
  std::string host_directory_;
};

}  // namespace vedadudu::dos
