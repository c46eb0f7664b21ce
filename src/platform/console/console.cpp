#include "platform/console/console.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ascii.h"
#include "platform/dos/io_error.h"
#include "platform/program_end.h"
#include "platform/signals.h"

namespace vedadudu {

ConsoleState console;

namespace {

Screen& S() { return console.Model; }

constexpr std::size_t kRowBytes = std::size_t{kScreenColumns} * 2;

// The cells of screen row y (1-based), wherever the ring has it.
std::uint8_t* RowCells(int y) {
  int row = console.TopRow + y - 1;
  if (row >= kScreenRows) row -= kScreenRows;
  return S().cells.data() + static_cast<std::size_t>(row) * kRowBytes;
}

void FillCells(std::uint8_t* from, std::uint8_t* to, std::uint8_t attr) {
  const auto blank = static_cast<std::uint16_t>(attr << 8 | ascii::kSpace);  // a cell as in memory
  for (; from != to; from += 2) std::memcpy(from, &blank, sizeof blank);
}

// Puts the ring's rows back in order: Model.cells is the screen again.
void StraightenRows() {
  if (console.TopRow == 0) return;
  auto& cells = S().cells;
  std::rotate(cells.begin(),
              cells.begin() + static_cast<std::ptrdiff_t>(console.TopRow * kRowBytes), cells.end());
  console.TopRow = 0;
}

// The screen moves up a row: in long work the top row of the ring becomes
// the bottom row, elsewhere the rows are moved.
void ScrollUp() {
  auto& cells = S().cells;
  if (console.InLongWork) {
    console.TopRow = console.TopRow + 1 == kScreenRows ? 0 : console.TopRow + 1;
  } else {
    std::copy(cells.begin() + kRowBytes, cells.end(), cells.begin());
  }
  std::uint8_t* const bottom = RowCells(kScreenRows);
  FillCells(bottom, bottom + kRowBytes, S().attribute);
}

// Whether the row's characters from 0-based column `from` on are all blank
// (a space or 0, the two bytes that are 0 without bit 5). Nearly every row of
// a long list is there the blank cells a scroll made, all alike: the
// library's memcmp of the cells with their neighbours finds that at once.
// Any other row is read to the end, without a branch for each.
bool BlankFrom(const std::uint8_t* row, std::size_t from) {
  if (from >= kScreenColumns) return true;
  const std::uint8_t* const cells = row + 2 * from;
  if ((cells[0] & ~0x20U) == 0 && std::memcmp(cells, cells + 2, kRowBytes - 2 * from - 2) == 0) {
    return true;
  }
  unsigned other = 0;
  for (std::size_t x = from; x < kScreenColumns; ++x) other |= row[2 * x] & ~0x20U;
  return other == 0;
}

// `known`: the characters the writer has just drawn from column 1 of the
// cursor's row, when it knows them (a line of glyphs and colour codes).
void LineFeed(std::optional<std::string_view> known = std::nullopt) {
  if (console.Backend != nullptr && console.Backend->TakesLineEnds()) {
    const std::uint8_t* const row = RowCells(S().row);
    // The row bears the writer out when the cursor stands right behind the
    // characters and only blanks follow them.
    if (known && S().column == static_cast<int>(known->size()) + 1 &&
        BlankFrom(row, known->size())) {
      console.Backend->LineEnded(*known);
    } else {
      std::array<char, kScreenColumns> characters;
      for (std::size_t x = 0; x < characters.size(); ++x) {
        characters[x] = static_cast<char>(row[2 * x]);
      }
      console.Backend->LineEnded(std::string_view(characters.data(), characters.size()));
    }
  }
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
    std::uint8_t* cell = RowCells(screen.row) + static_cast<std::size_t>(screen.column - 1) * 2;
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
    FillCells(S().cells.data(), S().cells.data() + kScreenBytes, S().attribute);
    console.TopRow = 0;
    S().column = 1;
    S().row = 1;
  });
}

void ConClearEol() {
  Output([] {
    std::uint8_t* const row = RowCells(S().row);
    FillCells(row + static_cast<std::size_t>(S().column - 1) * 2, row + kRowBytes, S().attribute);
  });
}

void ConGoto(int x, int y) {
  if (x < 1 || x > kScreenColumns || y < 1 || y > kScreenRows) return;
  S().column = x;
  S().row = y;
}

int ConColumn() { return S().column; }
int ConRow() { return S().row; }

void ConSetColor(int c) { S().attribute = WithColour(S().attribute, c); }

void ConSetBack(int c) { S().attribute = WithBack(S().attribute, c); }

std::uint8_t ConTextAttr() { return S().attribute; }

void ConSetTextAttr(std::uint8_t attr) { S().attribute = attr; }

void ConWriteChar(std::uint8_t ch) {
  Output([ch] { PutChar(ch); });
}

void ConWrite(std::string_view text) {
  Output([text] { Put(text); });
}

void ConWriteGlyphs(const char* characters, const std::uint8_t* attributes, std::size_t count) {
  Output([characters, attributes, count] {
    std::uint8_t* const cells = RowCells(S().row) + static_cast<std::size_t>(S().column - 1) * 2;
    for (std::size_t k = 0; k < count; ++k) {
      cells[2 * k] = static_cast<std::uint8_t>(characters[k]);
      cells[2 * k + 1] = attributes[k];
    }
    S().column += static_cast<int>(count);
  });
}

void ConWriteLn() {
  Output([] {
    // What Put makes of "\r\n".
    S().column = 1;
    LineFeed();
  });
}

void ConWriteLnOf(std::string_view characters) {
  Output([characters] {
    LineFeed(characters);
    S().column = 1;
  });
}

bool ConBlankBottom() {
  return S().row == kScreenRows && S().column == 1 && BlankFrom(RowCells(kScreenRows), 0);
}

void ConLineScrolledOff(std::string_view characters) {
  Output([characters] {
    if (console.Backend != nullptr && console.Backend->TakesLineEnds()) {
      console.Backend->LineEnded(characters);
    }
  });
}

void ConLinesScrolledOff(std::string_view before, std::int16_t first, std::size_t count,
                         std::string_view after) {
  Output([before, first, count, after] {
    if (console.Backend != nullptr && console.Backend->TakesLineEnds()) {
      console.Backend->NumberedLinesEnded(before, first, count, after);
    }
  });
}

namespace {

std::int64_t DrawClockNow() {
  if (console.DrawClock != nullptr) return console.DrawClock();
  // The coarse clock is a plain read of memory, cheap enough for every line
  // of a long list.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

// How far the time may lie beyond what DrawClockNow read: the coarse clock's
// tick (a few milliseconds). A draw is noted that much later, so that the
// next one comes no sooner than kDrawInterval after it, in real time.
std::int64_t DrawClockSlack() {
  if (console.DrawClock != nullptr) return 0;
  static const std::int64_t slack = [] {
    timespec tick{};
    clock_getres(CLOCK_MONOTONIC_COARSE, &tick);
    return (std::int64_t{tick.tv_sec} * 1'000'000'000 + tick.tv_nsec + 999'999) / 1'000'000;
  }();
  return slack;
}

}  // namespace

void ConPresent() {
  StraightenRows();
  console.LastDraw = DrawClockNow() + DrawClockSlack();
  if (console.Backend != nullptr) console.Backend->Present(S());
}

ConLongWork::ConLongWork() : outer_(console.InLongWork) { console.InLongWork = true; }

ConLongWork::~ConLongWork() {
  console.InLongWork = outer_;
  if (!outer_) StraightenRows();
}

void ConLongWork::Look() {
  ticks_ = 0;
  if (DrawClockNow() - console.LastDraw >= kDrawInterval) ConPresent();
}

void ConsoleBackend::NumberedLinesEnded(std::string_view before, std::int16_t first,
                                        std::size_t count, std::string_view after) {
  std::string line(before);
  for (std::size_t i = 0; i < count; ++i) {
    line.resize(before.size());
    std::array<char, 8> digits;  // "-32768"
    const auto number = static_cast<std::int16_t>(first + static_cast<std::int64_t>(i));
    const char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    line.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
    line += after;
    LineEnded(line);
  }
}

void ConsoleBackend::StopAndContinue(const Screen& /*screen*/) { StopThisProcess(); }

void ConActOnSignals() {
  ActOnPendingSignal();
  if (TakeStopRequest()) {
    StraightenRows();
    if (console.Backend != nullptr) {
      console.Backend->StopAndContinue(S());
    } else {
      StopThisProcess();
    }
    static_cast<void>(TakeContinued());  // the continue of this stop, acted on already
    ActOnPendingSignal();                // a hang-up, say, while the program was stopped
  } else if (TakeContinued()) {
    StraightenRows();
    if (console.Backend != nullptr) console.Backend->Continued(S());
  }
}

std::uint8_t ConReadKey() {
  ConActOnSignals();
  ConPresent();  // also puts the rows in order for the back end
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
