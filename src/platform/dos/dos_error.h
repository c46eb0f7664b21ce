// DOS error numbers: the one type a failure travels as, from the DOS services
// through the text-file devices to the pending error, with the host's side of
// it beside the number (DosResult). It becomes a plain number only for the
// exit code and the message of a runtime error.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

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

// What a DOS service or a text-file device gives back: kNone, or the DOS
// error with the host's side of it for the operator, the host path as found
// on disk and the host's reason. Both are empty for a failure that concerns
// no host file (a handle that is not open, an access code out of range).
struct [[nodiscard]] DosResult {
  DosError code = DosError::kNone;
  std::string path;
  std::string reason;
  // The file is there but was refused for what it is (not a regular file, a
  // symbolic link that is not followed), not for a failing call.
  bool file_refused = false;

  DosResult() = default;
  // kNone, or a failure that concerns no host file.
  DosResult(DosError error) : code(error) {}  // NOLINT(google-explicit-constructor)
  DosResult(DosError error, std::string host_path, std::string host_reason, bool refused = false)
      : code(error),
        path(std::move(host_path)),
        reason(std::move(host_reason)),
        file_refused(refused) {}

  [[nodiscard]] bool ok() const { return code == DosError::kNone; }
};

// The one place where host errors become DOS numbers. `fallback` is the number
// for errno values that have no closer DOS meaning (100 for reads, 101 for
// writes, 5 for opens).
DosError DosErrorFromErrno(int err, DosError fallback);

}  // namespace vedadudu
