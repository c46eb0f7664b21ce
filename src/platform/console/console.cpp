#include "platform/console/console.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/ascii.h"
#include "platform/dos/io_error.h"
#include "platform/program_end.h"
#include "platform/signals.h"

namespace vedadudu {

ConsoleState console;

namespace {

Screen& S() { return console.Model; }

void FillCells(std::size_t from, std::size_t to, std::uint8_t attr) {
  for (std::size_t i = from; i < to; i += 2) {
    S().cells[i] = ' ';
    S().cells[i + 1] = attr;
  }
}

void ScrollUp() {
  auto& cells = S().cells;
  constexpr std::size_t kRowBytes = std::size_t{kScreenColumns} * 2;
  std::copy(cells.begin() + kRowBytes, cells.end(), cells.begin());
  FillCells(kScreenBytes - kRowBytes, kScreenBytes, S().attribute);
}

void LineFeed() {
  if (console.Backend != nullptr) console.Backend->LineEnded(S(), S().row);
  if (S().row < kScreenRows) {
    ++S().row;
  } else {
    ScrollUp();
  }
}

// The characters the console acts on; every other byte is drawn as a glyph.
// A table, as every character drawn is looked up in it.
constexpr std::array<bool, 256> kControl = [] {
  std::array<bool, 256> control{};
  for (const std::uint8_t ch :
       {ascii::kBackspace, ascii::kBell, ascii::kCarriageReturn, ascii::kLineFeed}) {
    control[ch] = true;
  }
  return control;
}();

bool IsControl(std::uint8_t ch) { return kControl[ch]; }

void ActOnControl(std::uint8_t ch) {
  switch (ch) {
    case ascii::kBackspace:
      if (S().column > 1) --S().column;
      break;
    case ascii::kBell:
      if (console.Backend != nullptr) console.Backend->Bell();
      break;
    case ascii::kCarriageReturn:
      S().column = 1;
      break;
    case ascii::kLineFeed:
      LineFeed();
      break;
    default:
      break;
  }
}

// Draws text at the cursor in the attribute in force: the glyphs up to the
// next control character, or to the end of the cursor's row, go into the
// cells at once; a glyph in column 80 moves the cursor to column 1 of the
// next row, scrolling at the bottom.
void Put(std::string_view text) {
  Screen& screen = S();
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at != end) {
    if (IsControl(static_cast<std::uint8_t>(*at))) {
      ActOnControl(static_cast<std::uint8_t>(*at++));
      continue;
    }
    const std::ptrdiff_t room = kScreenColumns - screen.column + 1;
    const char* const row_end = end - at > room ? at + room : end;
    std::uint8_t* cell = screen.cells.data() + Screen::Offset(screen.column, screen.row);
    const std::uint8_t attribute = screen.attribute;
    const char* const from = at;
    do {
      cell[0] = static_cast<std::uint8_t>(*at);
      cell[1] = attribute;
      cell += 2;
      ++at;
    } while (at != row_end && !IsControl(static_cast<std::uint8_t>(*at)));
    screen.column += static_cast<int>(at - from);
    if (screen.column > kScreenColumns) {
      screen.column = 1;
      LineFeed();
    }
  }
}

void PutChar(std::uint8_t ch) {
  const auto c = static_cast<char>(ch);
  Put(std::string_view(&c, 1));
}

constexpr std::string_view kLineEnd = "\r\n";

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
  if (x < 1 || x > kScreenColumns || y < 1 || y > kScreenRows) return;
  S().column = x;
  S().row = y;
}

int ConColumn() { return S().column; }
int ConRow() { return S().row; }

void ConSetColor(int c) {
  const std::uint8_t attr = S().attribute;
  S().attribute = MakeAttribute(c & 15, AttrBack(attr), c >= colour::kBlinkFlag);
}

void ConSetBack(int c) {
  const std::uint8_t attr = S().attribute;
  S().attribute = MakeAttribute(AttrFore(attr), c & 7, AttrBlink(attr));
}

void ConWriteChar(std::uint8_t ch) {
  Output([ch] { PutChar(ch); });
}

void ConWrite(std::string_view text) {
  Output([text] { Put(text); });
}

void ConWriteLn() {
  Output([] { Put(kLineEnd); });
}

void ConPresent() {
  if (console.Backend != nullptr) console.Backend->Present(S());
}

std::uint8_t ConReadKey() {
  ActOnPendingSignal();
  ConPresent();
  const int key = console.Backend == nullptr ? kKeyInputEnded : console.Backend->ReadKey(S());
  if (key == kKeyInterrupted) ActOnPendingSignal();
  if (key < 0) {
    EndProgram(1, EndKind::kInputEnded, "the input ended while a key was awaited");
  }
  return static_cast<std::uint8_t>(key);
}

void ConWriteEndReport(const ProgramEnd& end) {
  if (end.screen_report.empty()) return;
  if (S().column != 1) Put(kLineEnd);
  Put(end.screen_report);
  Put(kLineEnd);
}

}  // namespace vedadudu
