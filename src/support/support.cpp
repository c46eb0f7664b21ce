#include "support/support.h"

#include <new>

#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/dos/io_error.h"

namespace vedadudu {

SupportState support_state;

void InitSupport() {
  support_state.ScreenBuffer.reset(new (std::nothrow) std::array<std::uint8_t, kScreenBytes>{});
  if (!support_state.ScreenBuffer) {
    RuntimeError(DosError::kOutOfMemory, "reserve the screen buffer");
  }
}

void ClockHundredths(std::int32_t& t) { t = CurrentClock().Hundredths(); }

void WaitHundredths(std::int32_t n) {
  ConPresent();
  std::int32_t reading = 0;
  ClockHundredths(reading);
  if (n <= 0) return;
  // Readings are unwrapped across midnight, so that a wait whose target lies
  // beyond the last reading of the day still ends after its n hundredths.
  const std::int64_t target = std::int64_t{reading} + n;
  std::int64_t unwrapped = reading;
  std::int32_t previous = reading;
  for (;;) {
    ConActOnSignals();
    ClockHundredths(reading);
    if (reading < previous) unwrapped += kHundredthsPerDay;
    unwrapped += reading - previous;
    previous = reading;
    if (unwrapped > target) return;
    // Sleep until the first reading that can end the wait is due.
    CurrentClock().Sleep(static_cast<std::int32_t>(target + 1 - unwrapped));
  }
}

void HideCursor() { console.Model.shape = CursorShape::kHidden; }
void LineCursor() { console.Model.shape = CursorShape::kLine; }
void BlockCursor() { console.Model.shape = CursorShape::kBlock; }

void SaveScreen() {
  if (support_state.ScreenBuffer) *support_state.ScreenBuffer = console.Model.cells;
  support_state.SavedColumn = ConColumn();
  support_state.SavedRow = ConRow();
}

void RestoreScreen() {
  if (support_state.ScreenBuffer) console.Model.cells = *support_state.ScreenBuffer;
  ConGoto(support_state.SavedColumn, support_state.SavedRow);
}

}  // namespace vedadudu
