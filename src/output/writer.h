// The colour-code and ANSI writer: every text the program shows goes through
// WriteCodes. On the way it acts on the host game's backquote colour codes
// ("`2", "`%", "`r1", "`c"...), form feed, TAB and ANSI escape sequences of
// the form ESC "[" parameters final. It reaches the screen only through the
// Con* operations and never writes a backquote itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/text.h"

namespace vedadudu {

// What the writer carries from one WriteCodes call into the next. Everything
// else (an escape sequence being collected, bold and blink) starts afresh
// with every call, so a sequence and the parameters 1 and 5 never reach into
// the next call.
struct WriterState {
  int LastForeIndex = 0;    // ANSI index of the last foreground parameter, 7 after a reset
  int AnsiSavedColumn = 0;  // saved by "s"; 0, 0 (off the screen) until then
  int AnsiSavedRow = 0;
};
extern WriterState writer_state;

// Writes text at the cursor, acting on the markup; writes no line end. A
// sequence still open at the end of the text is dropped without output.
void WriteCodes(const Text& text);

// WriteCodes(text) and then a line end, also when text ends inside a sequence.
void WriteCodesLn(const Text& text);

// What one pass over a text of glyphs and colour codes makes: the
// characters of its glyphs and the attribute of each, and the attribute its
// last code leaves. Room for a whole Text, so that the pass checks the room
// once, at the end.
struct Glyphs {
  std::array<char, Text::kMaxLength> characters;
  std::array<std::uint8_t, Text::kMaxLength> attributes;
  std::size_t count = 0;
  std::uint8_t attr = 0;
};

// The lines of a listing, each WriteCodesLn(before + n + after + text) for a
// number n (and cut at 255 as that Text is): `before` and `after` are read
// once for every attribute they start in, and a line of glyphs and colour
// codes shorter than a row is drawn from them and the text in one pass.
class NumberedLines {
 public:
  NumberedLines(const Text& before, const Text& after);

  void WriteLn(std::int16_t number, std::string_view text);

  // WriteLn(n, "") for the `count` numbers n from `first` on (wrapping as a
  // std::int16_t does), each line shorter than a row (the listed lines of a
  // run of empty lines): the lines whose rows go off the screen before the
  // last is written are not drawn, only handed to a back end that keeps a
  // transcript, so that the screen and the transcript end as they do line
  // by line.
  void WriteEmptyLn(std::int16_t first, std::size_t count);

 private:
  struct Piece {
    Glyphs glyphs;
    std::optional<std::uint8_t> from;  // the attribute it was read in
  };
  // A text read in the last two attributes it started in: the lines of a
  // list start in turn in what a command line and a menu text leave.
  struct Read {
    std::array<Piece, 2> pieces;
    std::size_t next = 0;  // the one read again on a miss
  };
  // The glyphs of `text` read in `attr`, from `read` where they are there;
  // nullptr for a text that the one pass does not take.
  static Glyphs* GlyphsOf(Read& read, const Text& text, std::uint8_t attr);
  // The glyphs of `before` in the attribute at the cursor and those of
  // `after` behind them; false when the lines cannot be drawn from them.
  bool ReadHeadAndTail();
  // The digits of `number`. The numbers of a listing count up: those of the
  // one before are changed in their last place, nine times in ten.
  std::string_view DigitsOf(std::int16_t number);

  Text before_;
  Text after_;
  bool joins_cleanly_;  // neither ends inside a code, and a line has room for the text
  Read before_read_;
  Read after_read_;
  Glyphs* head_ = nullptr;  // what ReadHeadAndTail found
  Glyphs* tail_ = nullptr;
  std::optional<std::int16_t> number_;  // the number last written, whose digits these are
  std::array<char, 8> digits_{};        // "-32768"
  std::size_t digit_count_ = 0;
};

}  // namespace vedadudu
