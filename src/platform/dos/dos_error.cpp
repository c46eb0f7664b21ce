#include "platform/dos/dos_error.h"

#include <cerrno>

namespace vedadudu {

// Every errno the file calls of the seam can give (open, read, write, lseek,
// ftruncate, fsync, close, unlink, rename and renameat2, link, stat, lstat,
// fstat, readlink, fchown, fchmod, opendir and readdir, fcntl's record
// locks, faccessat, realpath) has its DOS meaning here; the ones without
// one (EIO, EINVAL, EOVERFLOW, ESPIPE, EPIPE, EFAULT, EINTR) take the
// fallback of the service, which says what was being done.
DosError DosErrorFromErrno(int err, DosError fallback) {
  switch (err) {
    case 0:
      return DosError::kNone;
    case ENOENT:
      return DosError::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosError::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosError::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EEXIST:
    case ENOTEMPTY:
    case ETXTBSY:
    case EMLINK:  // a rename or link past the host's count of links
    case ENXIO:   // a FIFO without a reader, a device without its driver
    case ENODEV:
      return DosError::kAccessDenied;
    case ENOSYS:  // the host has no such call, or not on this file system
    case EOPNOTSUPP:
      return DosError::kInvalidFunction;
    case EAGAIN:
    case EBUSY:
      return DosError::kSharingViolation;
    case ENOLCK:  // the host's table of locks is full
      return DosError::kSharingBufferExceeded;
    case EBADF:
      return DosError::kInvalidHandle;
    case EXDEV:
      return DosError::kNotSameDevice;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DosError::kDiskWrite;
    case ENOMEM:
      return DosError::kOutOfMemory;
    default:
      return fallback;
  }
}

}  // namespace vedadudu
