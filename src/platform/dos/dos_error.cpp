#include "platform/dos/dos_error.h"

#include <cerrno>

namespace vedadudu {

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
      return DosError::kAccessDenied;
    case EAGAIN:
    case EBUSY:
      return DosError::kSharingViolation;
    case EBADF:
      return DosError::kInvalidHandle;
    case EXDEV:
      return DosError::kNotSameDevice;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DosError::kDiskWrite;
    default:
      return fallback;
  }
}

}  // namespace vedadudu
