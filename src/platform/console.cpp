/*
 * Keeps a text screen in memory as character and attribute byte pairs and turns written bytes into
 * cell changes and cursor moves. Drawing calls go through Output, which wraps them in the I/O
 * error check, and written text ends in PutRaw, one byte at a time. The backend sees the cells
 * only at ConPresent, which ConReadKey calls before it waits, though a bell reaches it at once.
 * All functions share the global console, whose cursor is 1-based.
 */
#include "platform/console.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/io_error.h"
#include "platform/program_end.h"
#include "platform/signals.h"

namespace vedadudu {

ConsoleState console;

namespace {

Screen& S() { return console.screen; }

void FillCells(std::size_t from, std::size_t to, std::uint8_t attr) {
  for (std::size_t i = from; i < to; i += 2) {
    S().cells[i] = ' ';
    S().cells[i + 1] = attr;
  }
}

void ScrollUp() {
  auto& cells = S().cells;
  constexpr std::size_t kRowBytes = std::size_t{kScreenColumns} * 2;
  // The ranges overlap; a forward copy is right because the destination starts before the source.
  std::copy(cells.begin() + kRowBytes, cells.end(), cells.begin());
  FillCells(kScreenBytes - kRowBytes, kScreenBytes, S().attribute);
}

// Leaves the column alone, so a new line also needs a carriage return.
void LineFeed() {
  if (S().row < kScreenRows) {
    ++S().row;
  } else {
    ScrollUp();
  }
}

void PutRaw(std::uint8_t ch) {
  switch (ch) {
    case ascii::kBackspace:
      if (S().column > 1) --S().column;
      return;
    case ascii::kBell:
      if (console.backend != nullptr) console.backend->Bell();
      return;
    case ascii::kCarriageReturn:
      S().column = 1;
      return;
    case ascii::kLineFeed:
      LineFeed();
      return;
    default:
      break;
  }
  const std::size_t at = Screen::Offset(S().column, S().row);
  S().cells[at] = ch;
  S().cells[at + 1] = S().attribute;
  // A glyph in the last column wraps at once, so one in the bottom right cell scrolls the screen.
  if (S().column < kScreenColumns) {
    ++S().column;
  } else {
    S().column = 1;
    LineFeed();
  }
}

// Console output counts as writing: nothing is drawn while an error is pending.
template <typename Draw>
void Output(Draw draw) {
  if (!IoPending()) draw();
  CheckIo();
}

}  // namespace

void ConClear() {
  Output([] {
    FillCells(0, kScreenBytes, S().attribute);
    S().column = 1;
    S().row = 1;
  });
}

void ConClearEol() {
  Output([] {
    FillCells(Screen::Offset(S().column, S().row),
              Screen::Offset(1, S().row) + std::size_t{kScreenColumns} * 2, S().attribute);
  });
}

void ConGoto(int x, int y) {
  // A position outside the screen is ignored whole, since PutRaw computes its cell offset from the
  // cursor unchecked.
  if (x < 1 || x > kScreenColumns || y < 1 || y > kScreenRows) return;
  S().column = x;
  S().row = y;
}

int ConColumn() { return S().column; }
int ConRow() { return S().row; }

void ConSetColor(int c) {
  const std::uint8_t attr = S().attribute;
  // Blink is judged on the unmasked c, while the colour is its low four bits: 18 gives colour 2.
  S().attribute = MakeAttribute(c & 15, AttrBack(attr), c >= colour::kBlinkFlag);
}

void ConSetBack(int c) {
  const std::uint8_t attr = S().attribute;
  S().attribute = MakeAttribute(AttrFore(attr), c & 7, AttrBlink(attr));
}

void ConWriteChar(std::uint8_t ch) {
  Output([ch] { PutRaw(ch); });
}

void ConWrite(std::string_view text) {
  Output([text] {
    for (const char c : text) PutRaw(static_cast<std::uint8_t>(c));
  });
}

void ConWriteLn() {
  Output([] {
    PutRaw(ascii::kCarriageReturn);
    PutRaw(ascii::kLineFeed);
  });
}

void ConPresent() {
  if (console.backend != nullptr) console.backend->Present(S());
}

std::uint8_t ConReadKey() {
  ActOnPendingSignal();
  ConPresent();
  const int key = console.backend == nullptr ? kKeyInputEnded : console.backend->ReadKey(S());
  if (key == kKeyInterrupted) ActOnPendingSignal();
  // Catches an interrupted wait too, if the signal call above returned.
  if (key < 0) {
    EndProgram(1, EndKind::kInputEnded, "the input ended while a key was awaited");
  }
  return static_cast<std::uint8_t>(key);
}

// Bypasses Output, so the message is drawn even while an I/O error is pending.
void ConWriteRuntimeMessage(std::string_view message) {
  if (S().column != 1) {
    PutRaw(ascii::kCarriageReturn);
    PutRaw(ascii::kLineFeed);
  }
  for (const char c : message) PutRaw(static_cast<std::uint8_t>(c));
  PutRaw(ascii::kCarriageReturn);
  PutRaw(ascii::kLineFeed);
}

}  // namespace vedadudu
