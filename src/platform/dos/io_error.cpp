#include "platform/dos/io_error.h"

#include <string>
#include <utility>

#include "platform/program_end.h"

namespace vedadudu {

IoState io_state;

void SetIoError(DosError code, std::string_view place) {
  if (code == DosError::kNone || IoPending()) return;
  io_state.Pending = code;
  io_state.Place = place;
}

DosError TakeIoResult() {
  const DosError code = io_state.Pending;
  io_state.Pending = DosError::kNone;
  io_state.Place.clear();
  return code;
}

void CheckIo() {
  if (io_state.AutoCheck && IoPending()) {
    const std::string place = io_state.Place;
    RuntimeError(TakeIoResult(), place);
  }
}

void RuntimeError(DosError code, std::string_view place) {
  std::string message =
      "Runtime error " + std::to_string(Number(code)) + " at " + std::string(place) + ".";
  throw ProgramEnd{Number(code), EndKind::kLastScreen, std::move(message), /*on_screen=*/true};
}

}  // namespace vedadudu
