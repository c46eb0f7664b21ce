// The console: the DOS text screen and keyboard as the program uses them.
// Every Con* operation acts on the screen model in `console.Model`; a back
// end (terminal, headless, or a test's scripted one) only shows that model
// when the program waits and supplies the DOS key stream.
#pragma once

#include <array>
#include <cstddef>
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
  // Called at each line feed, before the screen scrolls, with the characters
  // (code page 437) of the row the cursor is leaving: all kScreenColumns of
  // them, or fewer where only blanks follow. A back end that keeps a
  // transcript takes each screen line as it was written.
  virtual void LineEnded(std::string_view /*row*/) {}
  // True for a back end whose LineEnded does something: only then is the
  // row read at a line feed.
  [[nodiscard]] virtual bool TakesLineEnds() const { return false; }
  // The `count` lines before + n + after, n the numbers from `first` on
  // (wrapping as a std::int16_t does), each fewer than kScreenColumns
  // characters, ended one after the other: a run of listed lines in one
  // call. The default hands each to LineEnded.
  virtual void NumberedLinesEnded(std::string_view before, std::int16_t first, std::size_t count,
                                  std::string_view after);
  // Carries out a stop (SIGTSTP) where the program waits: gives back what
  // the back end holds of the terminal, stops the process, and once it is
  // continued takes the terminal again and shows `screen` whole. The
  // default only stops.
  virtual void StopAndContinue(const Screen& screen);
  // After a continue the program did not stop itself for (SIGSTOP from
  // outside): takes the terminal again and shows `screen` whole. The
  // default does nothing.
  virtual void Continued(const Screen& /*screen*/) {}
};

struct ConsoleState {
  Screen Model;                       // the video memory: every Con* operation acts on it
  ConsoleBackend* Backend = nullptr;  // none: nothing is shown, no key arrives
  // While long work runs (ConLongWork), the rows of Model.cells form a ring
  // that starts at row TopRow, so that a scroll moves TopRow instead of the
  // cells; the ring is put back in order before anyone looks at the model.
  // Outside long work TopRow is 0 and Model.cells is the screen as it stands.
  int TopRow = 0;
  bool InLongWork = false;
  // Milliseconds on a steady clock for the draws of long work; none: the
  // system's monotonic clock.
  std::int64_t (*DrawClock)() = nullptr;
  std::int64_t LastDraw = INT64_MIN / 2;  // on DrawClock; long ago: none yet
};
extern ConsoleState console;

// The attribute after ConSetColor(c) and after ConSetBack(c) on `attr`.
constexpr std::uint8_t WithColour(std::uint8_t attr, int c) {
  return MakeAttribute(c & 15, AttrBack(attr), c >= colour::kBlinkFlag);
}
constexpr std::uint8_t WithBack(std::uint8_t attr, int c) {
  return MakeAttribute(AttrFore(attr), c & 7, AttrBlink(attr));
}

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
// Writes `count` glyphs at the cursor, characters[k] in attributes[k], and
// moves it behind them; they must end before column 80.
void ConWriteGlyphs(const char* characters, const std::uint8_t* attributes, std::size_t count);
void ConWriteLn();
// ConWriteLn() after the writer has drawn `characters` from column 1 of the
// cursor's row (glyphs alone, fewer than kScreenColumns): a back end that
// takes line ends is handed them rather than the row, when the row bears
// them out (the cursor right behind them and only blanks after them).
void ConWriteLnOf(std::string_view characters);
// For a line of glyphs (fewer than kScreenColumns) written from column 1 of
// the bottom row while that row is blank, whose row then goes off the screen
// before anything shows it (at least kScreenRows more lines follow):
// ConBlankBottom() tells whether the cursor stands there, and
// ConLineScrolledOff hands the line's characters to a back end that takes
// line ends and leaves the cells as they are, as the lines that follow draw
// every row that shows.
bool ConBlankBottom();
void ConLineScrolledOff(std::string_view characters);
// ConLineScrolledOff for each of the `count` lines before + n + after, n the
// numbers from `first` on (see ConsoleBackend::NumberedLinesEnded).
void ConLinesScrolledOff(std::string_view before, std::int16_t first, std::size_t count,
                         std::string_view after);
// The attribute in force, as the program's TextAttr variable reads and sets it.
[[nodiscard]] std::uint8_t ConTextAttr();
void ConSetTextAttr(std::uint8_t attr);

// Waits for a key and returns its byte without echo. Ends the program when a
// signal arrived or the input has ended.
std::uint8_t ConReadKey();

// Where the program waits: ends the program when an interrupting signal is
// pending (ActOnPendingSignal), carries out a noted stop through the back end
// (ConsoleBackend::StopAndContinue), and has the back end take the terminal
// again after a noted continue.
void ConActOnSignals();

// Shows the model now (the program is about to wait, or long work draws).
void ConPresent();

// Where an end is handled (main, and the tests' fixtures), writes the report
// a runtime error carries ("Runtime error N at PLACE.") on a line of its own,
// whatever is pending; other ends write nothing. The report lives here, not
// beside the pending-error check that raises it: the DOS layer lies below the
// console and never calls it, while console output itself obeys the pending
// error, so the console depends on the DOS layer and not the other way round.
void ConWriteEndReport(const ProgramEnd& end);

// During long work the screen is drawn when this much time has passed since
// the last draw (of any kind), and never sooner: at most 20 draws a second.
inline constexpr std::int64_t kDrawInterval = 50;  // milliseconds on DrawClock

// Long work that writes much to the screen without waiting (a long list
// listed). While it lasts, scrolling costs no move of the screen, and Tick()
// shows the model once kDrawInterval has passed since the last draw, so the
// operator sees the list go by. A draw acts on no signal: those wait for a
// wait.
class ConLongWork {
 public:
  ConLongWork();
  ~ConLongWork();
  ConLongWork(const ConLongWork&) = delete;
  ConLongWork& operator=(const ConLongWork&) = delete;

  // Called as the work goes on (once a line). The real clock is read at
  // every kTicksPerLook-th tick only, as a tick comes every few tens of
  // nanoseconds under a long list; a clock of the tests' is read at each.
  void Tick() {
    if (++ticks_ == kTicksPerLook || console.DrawClock != nullptr) Look();
  }

 private:
  static constexpr int kTicksPerLook = 16;

  void Look();

  bool outer_;  // long work already ran when this one began
  int ticks_ = 0;
};

}  // namespace vedadudu
