/*
 * Keeps one pending failure in the shared io_state, from SetIoError until TakeIoResult clears it.
 * EndForPendingIo turns that state into a thrown ProgramEnd, which carries both the screen report
 * and the standard error line to its handler.
 */
#include "platform/dos/io_error.h"

#include <string>
#include <utility>

#include "platform/dos/host_report.h"
#include "platform/program_end.h"

namespace vedadudu {

IoState io_state;

void SetIoError(const DosResult& failure, std::string_view place) {
  if (failure.ok() || IoPending()) return;
  io_state.Pending = failure.code;
  io_state.Place = place;
  io_state.HostPath = failure.path;
  io_state.Reason = failure.reason;
  io_state.FileRefused = failure.file_refused;
}

DosError TakeIoResult() {
  const DosError code = io_state.Pending;
  io_state.Pending = DosError::kNone;
  io_state.Place.clear();
  io_state.HostPath.clear();
  io_state.Reason.clear();
  io_state.FileRefused = false;
  return code;
}

void EndForPendingIo() {
  // Copied first, because TakeIoResult clears these strings and RuntimeError receives views, which
  // must still point at the old text while it builds its reports.
  const std::string place = io_state.Place;
  const std::string host_path = io_state.HostPath;
  const std::string reason = io_state.Reason;
  RuntimeError(TakeIoResult(), place, host_path, reason);
}

void RuntimeError(DosError code, std::string_view place, std::string_view host_path,
                  std::string_view reason) {
  std::string report =
      "Runtime error " + std::to_string(Number(code)) + " at " + std::string(place) + ".";
  throw ProgramEnd{Number(code), EndKind::kLastScreen,
                   RuntimeErrorLine(Number(code), place, host_path, reason), std::move(report)};
}

}  // namespace vedadudu
