// The pending I/O error of the text-file layer.
//
// A failed operation leaves its number pending together with the place it
// failed at (the operation and the file). While a number is pending, file
// reads and writes and console output do nothing. The automatic check that
// follows every operation ends the program with "Runtime error N at PLACE."
// unless it has been turned off with IoCheckOff, in which case the caller
// takes the number with TakeIoResult or leaves it for the next checked
// operation.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos/dos_error.h"

namespace vedadudu {

struct IoState {
  DosError Pending = DosError::kNone;
  std::string Place;         // where the pending error arose, e.g. "erase C:\LORD\bar.txt"
  std::string HostPath;      // the file on the host, as found on disk ("" when unknown)
  std::string Reason;        // the host's reason ("" when unknown)
  bool FileRefused = false;  // the file was refused for what it is (DosResult::file_refused)
  bool AutoCheck = true;     // false inside an IoCheckOff scope
};
extern IoState io_state;

// Leaves the failure pending, with the host's side of it, unless a number is
// pending already (the first failure is the one reported). kNone leaves
// nothing.
void SetIoError(const DosResult& failure, std::string_view place);
[[nodiscard]] inline bool IoPending() { return io_state.Pending != DosError::kNone; }

// Takes and clears the pending number (kNone when none).
DosError TakeIoResult();

// Ends the program for the pending number (see RuntimeError below).
[[noreturn]] void EndForPendingIo();

// The automatic check: with the check on and a number pending, ends the
// program. Inline, as every file and console statement ends with it.
inline void CheckIo() {
  if (IoPending() && io_state.AutoCheck) EndForPendingIo();
}

// Ends the program with exit code N and the report "Runtime error N at
// PLACE.", leaving the last screen in place. The report is not written here:
// this layer lies below the console, so the end carries it up to where the
// end is handled, and ConWriteEndReport (platform/console/console.h) puts it
// on the screen there. The line for standard error adds the host path and the
// reason when they are known (platform/dos/host_report.h).
[[noreturn]] void RuntimeError(DosError code, std::string_view place,
                               std::string_view host_path = {}, std::string_view reason = {});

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
