// Timing, cursor shapes and screen preservation.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/console/screen.h"

namespace vedadudu {

struct SupportState {
  // The 4000-byte copy of the screen, reserved by InitSupport and held to the end.
  std::unique_ptr<std::array<std::uint8_t, kScreenBytes>> ScreenBuffer;
  int SavedColumn = 0;
  int SavedRow = 0;
};
extern SupportState support_state;

// Reserves the screen buffer; ends the program with error 203 when that fails.
void InitSupport();

// The local time of day in hundredths, 0 to 8,639,999.
void ClockHundredths(std::int32_t& t);

// Returns at the first clock reading greater than start + n; sleeps, it does
// not spin. Keys pressed meanwhile stay queued. The screen is shown first, and
// a signal that arrives ends the program here.
void WaitHundredths(std::int32_t n);

void HideCursor();
void LineCursor();
void BlockCursor();

void SaveScreen();
void RestoreScreen();

}  // namespace vedadudu
