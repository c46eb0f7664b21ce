#include "platform/dos/io_error.h"

#include <cerrno>

#include "platform/console/console.h"
#include "platform/program_end.h"

namespace vedadudu {

IoState io_state;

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
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DosError::kDiskWrite;
    default:
      return fallback;
  }
}

void SetIoError(std::uint16_t code, std::string_view place) {
  if (code == 0 || io_state.Pending != 0) return;
  io_state.Pending = code;
  io_state.Place = place;
}

std::uint16_t TakeIoResult() {
  const std::uint16_t code = io_state.Pending;
  io_state.Pending = 0;
  io_state.Place.clear();
  return code;
}

void CheckIo() {
  if (io_state.AutoCheck && io_state.Pending != 0) {
    const std::string place = io_state.Place;
    RuntimeError(TakeIoResult(), place);
  }
}

void RuntimeError(int code, std::string_view place) {
  std::string message = "Runtime error " + std::to_string(code) + " at " + std::string(place) + ".";
  ConWriteRuntimeMessage(message);
  EndProgram(code, EndKind::kLastScreen, message);
}

}  // namespace vedadudu
