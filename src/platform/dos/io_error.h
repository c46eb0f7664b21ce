// DOS error numbers and the pending I/O error of the text-file layer.
//
// A failed operation leaves its number pending together with the place it
// failed at (the operation and the file). While a number is pending, file
// reads and writes and console output do nothing. The automatic check that
// follows every operation ends the program with "Runtime error N at PLACE."
// unless it has been turned off with IoCheckOff, in which case the caller
// takes the number with TakeIoResult or leaves it for the next checked
// operation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
  kSharingViolation = 32,
  kDiskRead = 100,
  kDiskWrite = 101,
  kFileNotAssigned = 102,
  kFileNotOpen = 103,
  kFileNotOpenForInput = 104,
  kFileNotOpenForOutput = 105,
  kOutOfMemory = 203,
};

constexpr std::uint16_t Number(DosError e) { return static_cast<std::uint16_t>(e); }

// The one place where host errors become DOS numbers. `fallback` is the number
// for errno values that have no closer DOS meaning (100 for reads, 101 for
// writes, 5 for opens).
DosError DosErrorFromErrno(int err, DosError fallback);

struct IoState {
  std::uint16_t Pending = 0;
  std::string Place;       // where the pending error arose, e.g. "erase C:\LORD\bar.txt"
  bool AutoCheck = true;  // false inside an IoCheckOff scope
};
extern IoState io_state;

// Leaves `code` pending unless a number is pending already (the first failure
// is the one reported).
void SetIoError(std::uint16_t code, std::string_view place);
inline void SetIoError(DosError code, std::string_view place) { SetIoError(Number(code), place); }
[[nodiscard]] inline bool IoPending() { return io_state.Pending != 0; }

// Takes and clears the pending number (0 when none).
std::uint16_t TakeIoResult();

// The automatic check: with the check on and a number pending, ends the program.
void CheckIo();

// Writes "Runtime error N at PLACE." on a line of its own and ends the program
// with exit code N, leaving the last screen in place.
[[noreturn]] void RuntimeError(int code, std::string_view place);

// Turns the automatic check off for its lifetime.
class IoCheckOff {
 public:
  IoCheckOff() : saved_(io_state.AutoCheck) { io_state.AutoCheck = false; }
  ~IoCheckOff() { io_state.AutoCheck = saved_; }
  IoCheckOff(const IoCheckOff&) = delete;
  IoCheckOff& operator=(const IoCheckOff&) = delete;

 private:
  bool saved_;
};

}  // namespace vedadudu
