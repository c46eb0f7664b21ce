// WriteCodes on the screen model, with any texts: colour codes, TAB, form
// feed, ESC sequences, control bytes, cut-off codes and sequences.
//
// Input: a header of four bytes (start column, start row, start attribute,
// the byte that separates the texts), then the texts. A text that ends in CR
// is written with WriteCodesLn (without that CR), any other with WriteCodes.
//
// Invariants after every call:
//  - the cursor stands on the 80 x 25 screen, and after WriteCodesLn in
//    column 1;
//  - no backquote reaches the screen (the writer never writes one itself,
//    and every backquote of a text is a colour code);
//  - LastForeIndex is an ANSI colour index 0-7 (it indexes the colour
//    tables), and the saved position is 0, 0 or a place on the screen;
//  - a call starts afresh: the same text written again from the same screen
//    and the same carried-over writer state (LastForeIndex, the saved
//    position) gives the same screen and state, so nothing else (an open
//    sequence, bold, blink) leaks from one call into the next;
//  - a text of plain printable characters lands on the screen unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "output/writer.h"
#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/console/screen.h"
#include "program_state.h"

namespace vedadudu::fuzz {
namespace {

static_assert(sizeof(Screen{}.cells) == kScreenBytes && kScreenBytes == 4000,
              "the model is the 4000 bytes of text video memory");

// Each call checks the whole screen twice over; more calls make a run slow
// without reaching anything new.
constexpr int kMostCalls = 64;

bool OnScreen(int column, int row) {
  return column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
}

bool IsPlain(const Text& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t c = text.byte(i);
    if (c < ascii::kSpace || c == ascii::kBackquote) return false;
  }
  return true;
}

void Write(const Text& text, bool line_end) {
  if (line_end) {
    WriteCodesLn(text);
  } else {
    WriteCodes(text);
  }
}

bool SameState(const WriterState& a, const WriterState& b) {
  return a.LastForeIndex == b.LastForeIndex && a.AnsiSavedColumn == b.AnsiSavedColumn &&
         a.AnsiSavedRow == b.AnsiSavedRow;
}

void CheckAfterCall(const Text& text, bool line_end, const Screen& before) {
  const Screen& s = console.Model;
  const auto shown = [&text] { return "after \"" + Escaped(text) + "\""; };
  FUZZ_REQUIRE(OnScreen(s.column, s.row), "cursor off the screen " + shown());
  FUZZ_REQUIRE(!line_end || s.column == 1, "WriteCodesLn did not end in column 1 " + shown());
  for (std::size_t at = 0; at < kScreenBytes; at += 2) {
    FUZZ_REQUIRE(s.cells[at] != ascii::kBackquote, "a backquote reached the screen " + shown());
  }
  const WriterState& w = writer_state;
  FUZZ_REQUIRE(w.LastForeIndex >= 0 && w.LastForeIndex <= 7, "LastForeIndex out of 0-7 " + shown());
  FUZZ_REQUIRE((w.AnsiSavedColumn == 0 && w.AnsiSavedRow == 0) ||
                   OnScreen(w.AnsiSavedColumn, w.AnsiSavedRow),
               "saved position off the screen " + shown());

  if (IsPlain(text)) {
    // The characters go to the cells from the cursor on, in the attribute
    // that was in force, wrapping at column 80 (only when nothing scrolled:
    // neither the last cell nor the line end on the last row).
    const std::size_t start = Screen::Offset(before.column, before.row);
    const std::size_t end = start / 2 + text.size();  // the cell after the text
    constexpr std::size_t kCells = std::size_t{kScreenColumns} * kScreenRows;
    const bool scrolled =
        end > kCells - 1 || (line_end && end / kScreenColumns + 1 == std::size_t{kScreenRows});
    if (!scrolled) {
      for (std::size_t i = 0; i < text.size(); ++i) {
        FUZZ_REQUIRE(s.cells[start + 2 * i] == text.byte(i) &&
                         s.cells[start + 2 * i + 1] == before.attribute,
                     "a plain text did not land unchanged " + shown());
      }
    }
  }
}

}  // namespace
}  // namespace vedadudu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vedadudu;
  using namespace vedadudu::fuzz;
  ResetProgramState();
  ByteReader in(data, size);
  const int column = in.Byte() % kScreenColumns + 1;
  const int row = in.Byte() % kScreenRows + 1;
  console.Model.attribute = in.Byte();
  const char separator = static_cast<char>(in.Byte());
  ConGoto(column, row);

  std::string_view rest = in.Rest();
  for (int calls = 0; calls < kMostCalls; ++calls) {
    const std::size_t end = rest.find(separator);
    std::string_view piece = rest.substr(0, end);
    const bool line_end = !piece.empty() && piece.back() == '\r';
    if (line_end) piece.remove_suffix(1);
    const Text text(piece);

    const Screen before = console.Model;
    const WriterState state_before = writer_state;
    Write(text, line_end);
    CheckAfterCall(text, line_end, before);

    // The same call again from the same screen and writer state: the outcome
    // must not differ.
    const Screen after = console.Model;
    const WriterState state_after = writer_state;
    console.Model = before;
    writer_state = state_before;
    Write(text, line_end);
    FUZZ_REQUIRE(console.Model == after && SameState(writer_state, state_after),
                 "the outcome of \"" + Escaped(text) + "\" depends on an earlier call");

    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return 0;
}
