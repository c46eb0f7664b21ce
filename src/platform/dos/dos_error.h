// DOS error numbers: the one type a failure travels as, from the DOS services
// through the text-file devices to the pending error. It becomes a plain
// number only for the exit code and the message of a runtime error.
#pragma once

#include <cstdint>

namespace vedadudu {

enum class DosError : std::uint16_t {
  kNone = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInvalidAccess = 12,
  kNotSameDevice = 17,
  kSharingViolation = 32,
  kSharingBufferExceeded = 36,
  kDiskRead = 100,
  kDiskWrite = 101,
  kFileNotAssigned = 102,
  kFileNotOpen = 103,
  kFileNotOpenForInput = 104,
  kFileNotOpenForOutput = 105,
  kOutOfMemory = 203,
};

// The number, for an exit code or a message.
constexpr int Number(DosError e) { return static_cast<int>(e); }

// The one place where host errors become DOS numbers. `fallback` is the number
// for errno values that have no closer DOS meaning (100 for reads, 101 for
// writes, 5 for opens).
DosError DosErrorFromErrno(int err, DosError fallback);

}  // namespace vedadudu
