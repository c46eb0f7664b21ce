// The console: the DOS text screen and keyboard as the program uses them.
// Every Con* operation acts on the screen model in `console.Model`; a back
// end (terminal, headless, or a test's scripted one) only shows that model
// when the program waits and supplies the DOS key stream.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console/screen.h"
#include "platform/program_end.h"
#include "platform/text.h"

namespace vedadudu {

// What ConsoleBackend::ReadKey hands back besides a key byte.
inline constexpr int kKeyInputEnded = -1;   // no key will ever come
inline constexpr int kKeyInterrupted = -2;  // a signal arrived while waiting

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Shows the model. Called whenever the program waits (before a key read,
  // during a pause) and at the end.
  virtual void Present(const Screen& screen) = 0;
  // Blocks for the next byte of the DOS key stream (0 then the scan code for
  // keys without a character), or returns kKeyInputEnded / kKeyInterrupted.
  virtual int ReadKey(const Screen& screen) = 0;
  virtual void Bell() = 0;
  // Called at each line feed with the row the cursor is leaving, before the
  // screen scrolls: a back end that keeps a transcript takes each screen line
  // as it was written.
  virtual void LineEnded(const Screen& /*screen*/, int /*row*/) {}
};

struct ConsoleState {
  Screen Model;                       // the video memory: every Con* operation acts on it
  ConsoleBackend* Backend = nullptr;  // none: nothing is shown, no key arrives
};
extern ConsoleState console;

// Screen operations. Writes do nothing while an I/O error is pending and are
// followed by the automatic check, as every text-file write is.
void ConClear();
void ConClearEol();
void ConGoto(int x, int y);
[[nodiscard]] int ConColumn();
[[nodiscard]] int ConRow();
void ConSetColor(int c);
void ConSetBack(int c);
void ConWriteChar(std::uint8_t ch);
void ConWrite(std::string_view text);
void ConWriteLn();

// Waits for a key and returns its byte without echo. Ends the program when a
// signal arrived or the input has ended.
std::uint8_t ConReadKey();

// Shows the model now (the program is about to wait).
void ConPresent();

// Where an end is handled (main, and the tests' fixtures), writes the report
// a runtime error carries ("Runtime error N at PLACE.") on a line of its own,
// whatever is pending; other ends write nothing. The report lives here, not
// beside the pending-error check that raises it: the DOS layer lies below the
// console and never calls it, while console output itself obeys the pending
// error, so the console depends on the DOS layer and not the other way round.
void ConWriteEndReport(const ProgramEnd& end);

}  // namespace vedadudu
