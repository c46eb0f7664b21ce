/*
 * Resolves a DOS name to its host directory and keeps the locked descriptor in directory_.
 */
#include "platform/dos/directory_lock.h"

#include <cerrno>

#include "platform/dos/dos_names.h"
#include "platform/dos/file_system.h"

namespace vedadudu::dos {

DirectoryLock::Outcome DirectoryLock::Take(std::string_view name) {
  // Otherwise retaking the same directory would meet this owner's own flock and give kHeldByOther.
  Release();
  const HostName host = ResolveDosName(name);
  host_directory_ = host.directory.empty() ? "." : host.directory;
  if (host.status != NameStatus::kFound && host.status != NameStatus::kLeafMissing) {
    return Outcome::kNotLocked;
  }
  const int fd = CurrentFileSystem().LockDirectory(host_directory_);
  // Tested before the general failure below, which would report it as kNotLocked.
  if (fd == -EWOULDBLOCK) return Outcome::kHeldByOther;
  if (fd < 0) return Outcome::kNotLocked;
  directory_ = HostFile(fd, -1);
  return Outcome::kHeld;
}

}  // namespace vedadudu::dos
