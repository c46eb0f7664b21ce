#include "output/writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/console/screen.h"
#include "platform/dos/io_error.h"

namespace vedadudu {

WriterState writer_state;

namespace {

WriterState& W() { return writer_state; }

// What lives only while one WriteCodes call runs.
struct CallState {
  bool InSequence = false;     // an escape sequence is being collected
  bool ExpectBracket = false;  // set by ESC: the next collected character must be "["
  Text SequenceText;           // "[", the parameter characters, the final; never the ESC
  bool BlinkOn = false;        // parameter 5 given in this call
  bool BoldOn = false;         // parameter 1 given in this call
};

// What lives only while one "m" or "J" sequence is acted on.
struct SequenceFlags {
  bool ResetSeen = false;  // the sequence holds 0
  bool AttrSeen = false;   // ... holds one of 0, 2, 5, 30-37, 40-47
  bool ForeGiven = false;  // ... holds a foreground 30-37
  bool BackGiven = false;  // ... holds a background 40-47
};

// ANSI colour index (0 black, 1 red, ... 7 white) to console colour, normal
// and bright.
constexpr int AnsiNormal(int index) { return kAnsiDosColour[index]; }
constexpr int AnsiBright(int index) { return kAnsiDosColour[index] + colour::kDarkGrey; }

// The characters that end a sequence. Case matters: "a", "F", "M", "S"... are
// collected like parameter characters.
constexpr std::array<std::uint8_t, 13> kSequenceFinals = {14,  'A', 'B', 'C', 'D', 'H', 'J',
                                                          'K', 'f', 'k', 'm', 's', 'u'};

// Added to a console colour by the ANSI blink parameter; ConSetColor treats
// any value of 16 or more as blinking, and 128 keeps the foreground (mod 16).
constexpr int kAnsiBlink = 128;

// A TAB writes at most this many spaces (from column 8 to 16, or from column
// 80 to column 8 of the next row).
constexpr int kTabStop = 8;

struct ColourCode {
  char code;
  int colour;
};
constexpr std::array<ColourCode, 16> kForegroundCodes = {{
    {'1', colour::kBlue},
    {'2', colour::kGreen},
    {'3', colour::kCyan},
    {'4', colour::kRed},
    {'5', colour::kMagenta},
    {'6', colour::kBrown},
    {'7', colour::kLightGrey},
    {'8', colour::kDarkGrey},
    {'9', colour::kLightBlue},
    {'0', colour::kLightGreen},
    {'!', colour::kLightCyan},
    {'@', colour::kLightRed},
    {'#', colour::kLightMagenta},
    {'$', colour::kYellow},
    {'%', colour::kWhite},
    {'b', colour::kRed + colour::kBlinkFlag},
}};

// The same, by code character: -1 where the character is no colour code.
constexpr std::array<int, 256> kColourOfCode = [] {
  std::array<int, 256> colours{};
  colours.fill(-1);
  for (const ColourCode& entry : kForegroundCodes) {
    colours[static_cast<std::uint8_t>(entry.code)] = entry.colour;
  }
  return colours;
}();

// What the "`c" code starts afresh with, as a new call does.
void ResetCallState(CallState& call) {
  call.InSequence = false;
  call.SequenceText = Text();
  call.BlinkOn = false;
  call.BoldOn = false;
}

bool IsSequenceFinal(std::uint8_t ch) {
  return std::find(kSequenceFinals.begin(), kSequenceFinals.end(), ch) != kSequenceFinals.end();
}

// The digit at 1-based position p of the sequence, if there is one.
std::optional<int> DigitAt(const Text& sequence, std::size_t p) {
  if (p < 1 || p > sequence.size()) return std::nullopt;
  const char c = sequence[p - 1];
  if (c < '0' || c > '9') return std::nullopt;
  return c - '0';
}

// The number of at most two digits at position p; `digits` receives how many
// were read (0 when the number is missing).
std::optional<int> NumberAt(const Text& sequence, std::size_t p, std::size_t& digits) {
  digits = 0;
  const std::optional<int> first = DigitAt(sequence, p);
  if (!first) return std::nullopt;
  digits = 1;
  const std::optional<int> second = DigitAt(sequence, p + 1);
  if (!second) return first;
  digits = 2;
  return *first * 10 + *second;
}

int CountOrOne(const Text& sequence) {
  std::size_t digits = 0;
  return NumberAt(sequence, 2, digits).value_or(1);
}

// "H" and "f": row first, then the column behind one separator that is
// skipped unread.
void GotoFromSequence(const Text& sequence) {
  std::size_t digits = 0;
  const int row = NumberAt(sequence, 2, digits).value_or(1);
  const std::size_t p = 2 + digits + 1;
  int column = 1;
  if (p < sequence.size()) column = NumberAt(sequence, p, digits).value_or(1);
  ConGoto(column, row);
}

// Applies one numeric parameter 0 to 99 of an "m" or "J" sequence.
void ApplyAttribute(int n, CallState& call, SequenceFlags& flags) {
  if (n == 0) {
    flags.ResetSeen = true;
    flags.AttrSeen = true;
    call.BlinkOn = false;
    call.BoldOn = false;
  } else if (n == 1) {
    call.BoldOn = true;
  } else if (n == 2) {
    ConClear();
    flags.AttrSeen = true;
  } else if (n == 5) {
    call.BlinkOn = true;
    flags.AttrSeen = true;
  } else if (n >= 30 && n <= 37) {
    const int k = n - 30;
    flags.AttrSeen = true;
    flags.ForeGiven = true;
    W().LastForeIndex = k;
    ConSetColor((call.BoldOn ? AnsiBright(k) : AnsiNormal(k)) + (call.BlinkOn ? kAnsiBlink : 0));
  } else if (n >= 40 && n <= 47) {
    flags.AttrSeen = true;
    flags.BackGiven = true;
    ConSetBack(AnsiNormal(n - 40));
  }
}

// "m" and "J": any single non-digit separates parameters, and the character
// right behind a one-digit parameter is skipped unread.
void ApplyAttributes(const Text& sequence, CallState& call) {
  const std::size_t last = sequence.size();
  SequenceFlags flags;
  std::size_t p = 2;
  do {
    if (const std::optional<int> first = DigitAt(sequence, p)) {
      int n = *first;
      ++p;
      if (const std::optional<int> second = DigitAt(sequence, p)) n = 10 * n + *second;
      ApplyAttribute(n, call, flags);
    }
    ++p;
  } while (p < last);

  WriterState& w = W();
  if (flags.ResetSeen) {
    if (!flags.ForeGiven && !flags.BackGiven) {
      ConSetColor(colour::kLightGrey);
      ConSetBack(colour::kBlack);
      w.LastForeIndex = 7;
    }
    if (!flags.ForeGiven && flags.BackGiven) {
      ConSetColor(colour::kLightGrey);
      w.LastForeIndex = 7;
    }
    const int fore = w.LastForeIndex;
    if (call.BoldOn && !flags.ForeGiven) ConSetColor(AnsiBright(fore));
    if (call.BlinkOn && !flags.ForeGiven) ConSetColor(AnsiNormal(fore) + kAnsiBlink);
    if (call.BlinkOn && call.BoldOn && !flags.ForeGiven) {
      ConSetColor(AnsiBright(fore) + kAnsiBlink);
    }
    if (flags.ForeGiven && !flags.BackGiven) ConSetBack(colour::kBlack);
  }
  if (!flags.AttrSeen) ConSetColor(AnsiBright(w.LastForeIndex));
  if (call.BoldOn && !flags.ForeGiven) ConSetColor(AnsiBright(w.LastForeIndex));
}

void WriteTab() {
  ConWriteChar(ascii::kSpace);
  // Bounded as well, so that a TAB ends even when output is suppressed by a
  // pending I/O error and the cursor does not move.
  for (int written = 1; written < kTabStop && ConColumn() % kTabStop != 0; ++written) {
    ConWriteChar(ascii::kSpace);
  }
}

void ApplyColourCode(char code, CallState& call) {
  const int colour = kColourOfCode[static_cast<std::uint8_t>(code)];
  if (colour >= 0) {
    ConSetColor(colour);
    return;
  }
  if (code == 'c' || code == 'C') {
    ConClear();
    ResetCallState(call);
    ConWriteLn();
    ConWriteLn();  // the text goes on in column 1 of row 3
  }
}

// "`r" and one character: "0" to "8" select the background ("8" is reduced
// to 0 by the console); anything else has no effect.
void ApplyBackgroundCode(char code) {
  if (code >= '0' && code <= '8') ConSetBack(code - '0');
}

// Acts on one finished sequence as collected in SequenceText: "[", the
// parameter characters and the final character last.
void ApplySequence(const Text& sequence, CallState& call) {
  if (sequence.empty()) return;
  const std::uint8_t final_char = sequence.byte(sequence.size() - 1);
  switch (final_char) {
    case 'K':
    case 'k':
      ConClearEol();
      break;
    case 's':
      W().AnsiSavedColumn = ConColumn();
      W().AnsiSavedRow = ConRow();
      break;
    case 'u':
      ConGoto(W().AnsiSavedColumn, W().AnsiSavedRow);
      break;
    // The moves are never clamped: one that would leave the screen is not
    // made at all.
    case 'A': {
      const int n = CountOrOne(sequence);
      if (ConRow() - n >= 1) ConGoto(ConColumn(), ConRow() - n);
      break;
    }
    case 'B': {
      const int n = CountOrOne(sequence);
      if (ConRow() + n <= kScreenRows) ConGoto(ConColumn(), ConRow() + n);
      break;
    }
    case 'C': {
      const int n = CountOrOne(sequence);
      if (ConColumn() + n <= kScreenColumns) ConGoto(ConColumn() + n, ConRow());
      break;
    }
    case 'D': {
      const int n = CountOrOne(sequence);
      if (ConColumn() - n >= 1) ConGoto(ConColumn() - n, ConRow());
      break;
    }
    case 'H':
    case 'f':
      GotoFromSequence(sequence);
      break;
    case 'm':
    case 'J':
      ApplyAttributes(sequence, call);
      break;
    case ascii::kCtrlN:
      // The collected text is shown as it stands, followed by a line end.
      ConWrite(sequence);
      ConWriteLn();
      break;
    default:
      break;
  }
}

// A character that arrives while a sequence is being collected.
void CollectSequenceChar(std::uint8_t ch, CallState& call) {
  if (call.ExpectBracket && ch != '[') {
    // Not a sequence after all: the ESC is shown, the character after it is
    // dropped.
    call.BlinkOn = false;
    call.BoldOn = false;
    call.InSequence = false;
    call.SequenceText = Text();
    ConWriteChar(ascii::kEscape);
    return;
  }
  call.ExpectBracket = false;
  call.SequenceText += static_cast<char>(ch);
  if (ch == ascii::kCarriageReturn) {
    // Collecting stops without acting; what was collected stays in
    // SequenceText, so a later sequence of the same call is read behind it.
    call.InSequence = false;
  } else if (IsSequenceFinal(ch)) {
    call.InSequence = false;
    ApplySequence(call.SequenceText, call);
    call.SequenceText = Text();
  }
}

// The characters WriteCodes acts on itself rather than drawing them: the
// cases of its switch. A table, as every character of every text shown is
// looked up in it.
constexpr std::array<bool, 256> kMarkup = [] {
  std::array<bool, 256> markup{};
  for (const std::uint8_t ch : {ascii::kFormFeed, ascii::kTab, ascii::kEscape, ascii::kBackquote}) {
    markup[ch] = true;
  }
  return markup;
}();

bool IsMarkup(char ch) { return kMarkup[static_cast<std::uint8_t>(ch)]; }

// The characters the console acts on rather than drawing them.
constexpr std::array<bool, 256> kControls = [] {
  std::array<bool, 256> controls{};
  for (const std::uint8_t ch :
       {ascii::kBackspace, ascii::kBell, ascii::kCarriageReturn, ascii::kLineFeed}) {
    controls[ch] = true;
  }
  return controls;
}();

// How the one pass takes each character: a glyph, a backquote, or one that
// ends it (the markup the writer acts on and the controls the console does).
enum class Take : std::uint8_t { kGlyph, kCode, kStop };
constexpr std::array<Take, 256> kTake = [] {
  std::array<Take, 256> take{};
  for (std::size_t ch = 0; ch < take.size(); ++ch) {
    take[ch] = kMarkup[ch] || kControls[ch] ? Take::kStop : Take::kGlyph;
  }
  take[ascii::kBackquote] = Take::kCode;
  return take;
}();

// Every character the one pass stops at, but the backquote, lies below the
// blank.
constexpr bool kStopsAreControls = [] {
  for (std::size_t ch = ascii::kSpace; ch < kTake.size(); ++ch) {
    if (kTake[ch] == Take::kStop) return false;
  }
  return true;
}();
static_assert(kStopsAreControls);

// Whether a text without codes holds a character that ends the one pass.
// The first loop reads every byte without a branch, which the compiler
// makes wide compares; only a text with a control is looked at byte by
// byte.
bool HoldsStop(std::string_view text) {
  std::uint8_t least = 0xFF;
  for (const char c : text) least = std::min(least, static_cast<std::uint8_t>(c));
  return least < ascii::kSpace && std::any_of(text.begin(), text.end(), [](char c) {
           return kTake[static_cast<std::uint8_t>(c)] == Take::kStop;
         });
}

// Most texts are glyphs and colour codes that end before column 80 of the
// cursor's row (every listed line of 3RDPARTY.DAT is one): such a text is
// read once, its glyphs and their attributes made as acting on it piece by
// piece would make them, starting in attribute `attr`. They are added to
// `glyphs`, which may hold at most `room` in the end. False for any other
// text: one with "`c", a control the writer or the console acts on, or more
// glyphs.
bool ReadInOnePass(std::string_view text, std::uint8_t attr, std::size_t room, Glyphs& glyphs) {
  const std::size_t length = text.size();
  std::size_t count = glyphs.count;
  if (count + length > glyphs.characters.size()) return false;  // more than a Text holds
  if (text.find(static_cast<char>(ascii::kBackquote)) == std::string_view::npos) {
    // A text without codes, such as a listed command line, is its glyphs
    // as they stand, copied at once.
    if (HoldsStop(text)) return false;
    std::copy_n(text.data(), length, glyphs.characters.data() + count);
    std::fill_n(glyphs.attributes.data() + count, length, attr);
    glyphs.count = count + length;
    glyphs.attr = attr;
    return glyphs.count <= room;
  }
  for (std::size_t i = 0; i < length; ++i) {
    const auto ch = static_cast<std::uint8_t>(text[i]);
    const Take take = kTake[ch];
    if (take == Take::kGlyph) [[likely]] {
      glyphs.characters[count] = static_cast<char>(ch);
      glyphs.attributes[count] = attr;
      ++count;
      continue;
    }
    if (take == Take::kStop) return false;
    if (++i == length) break;  // a final backquote does nothing
    const auto code = static_cast<std::uint8_t>(text[i]);
    if (code == 'r') {
      if (++i == length) break;  // "`r" at the end sets nothing
      const auto back = static_cast<std::uint8_t>(text[i]);
      if (back >= '0' && back <= '8') attr = WithBack(attr, back - '0');
    } else if (const int colour = kColourOfCode[code]; colour >= 0) {
      attr = WithColour(attr, colour);
    } else if (code == 'c' || code == 'C') {
      return false;
    }
  }
  glyphs.count = count;
  glyphs.attr = attr;
  return count <= room;
}

// The glyphs a row from the cursor on still has room for.
std::size_t RoomInRow() { return static_cast<std::size_t>(kScreenColumns - ConColumn()); }

// Draws glyphs that ReadInOnePass made at the cursor in one console
// operation, and a line end when `line_end`.
void DrawGlyphs(const Glyphs& glyphs, bool line_end) {
  const int column = ConColumn();
  ConWriteGlyphs(glyphs.characters.data(), glyphs.attributes.data(), glyphs.count);
  ConSetTextAttr(glyphs.attr);
  if (!line_end) return;
  if (column == 1) {
    // The row holds the text's characters from column 1: a back end that
    // keeps a transcript takes them as they are, not read back from the row.
    ConWriteLnOf(std::string_view(glyphs.characters.data(), glyphs.count));
  } else {
    ConWriteLn();
  }
}

// Draws a text that ReadInOnePass takes at the cursor in one console
// operation; false, with nothing done, for any other text.
bool DrawInOnePass(const Text& text, bool line_end) {
  if (IoPending()) return false;
  Glyphs glyphs;
  if (!ReadInOnePass(text, ConTextAttr(), RoomInRow(), glyphs)) return false;
  DrawGlyphs(glyphs, line_end);
  return true;
}

void AppendDigits(Text& text, std::int16_t number) {
  std::array<char, 8> digits;  // "-32768"
  const char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  text += std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

// Acts on the text piece by piece.
void WriteCodesFully(const Text& text) {
  CallState call;
  const std::size_t length = text.size();
  std::size_t i = 0;
  while (i < length) {
    const std::uint8_t ch = text.byte(i);
    ++i;
    switch (ch) {
      case ascii::kFormFeed:
        ConClear();
        break;
      case ascii::kTab:
        WriteTab();
        break;
      case ascii::kEscape:
        call.InSequence = true;
        call.ExpectBracket = true;
        break;
      case ascii::kBackquote: {
        if (i >= length) break;  // a final backquote does nothing
        const char code = text[i];
        ++i;
        if (code == 'r') {
          if (i >= length) break;  // "`r" at the end sets nothing
          ApplyBackgroundCode(text[i]);
          ++i;
        } else {
          ApplyColourCode(code, call);
        }
        break;
      }
      default:
        if (call.InSequence) {
          CollectSequenceChar(ch, call);
        } else {
          // The characters up to the next markup are drawn in one operation.
          const std::string_view rest = text.view().substr(i - 1);
          const auto run_end = std::find_if(rest.begin() + 1, rest.end(), IsMarkup);
          const auto run = static_cast<std::size_t>(run_end - rest.begin());
          ConWrite(rest.substr(0, run));
          i += run - 1;
        }
        break;
    }
  }
}

}  // namespace

void WriteCodes(const Text& text) {
  if (!DrawInOnePass(text, false)) WriteCodesFully(text);
}

void WriteCodesLn(const Text& text) {
  if (!DrawInOnePass(text, true)) {
    WriteCodesFully(text);
    ConWriteLn();
  }
}

namespace {

// Whether a text ends inside a code: in a final backquote or "`r", which
// would take the characters behind it in a longer text.
bool EndsInsideCode(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != static_cast<char>(ascii::kBackquote)) continue;
    if (i + 1 == text.size()) return true;
    if (text[i + 1] == 'r' && i + 2 == text.size()) return true;
    i += text[i + 1] == 'r' ? 2 : 1;
  }
  return false;
}

constexpr std::size_t kMostDigits = 6;  // "-32768"

}  // namespace

NumberedLines::NumberedLines(const Text& before, const Text& after)
    : before_(before),
      after_(after),
      joins_cleanly_(!EndsInsideCode(before.view()) && !EndsInsideCode(after.view()) &&
                     before.size() + kMostDigits + after.size() < Text::kMaxLength) {}

Glyphs* NumberedLines::GlyphsOf(Read& read, const Text& text, std::uint8_t attr) {
  for (Piece& piece : read.pieces) {
    if (piece.from == attr) return &piece.glyphs;
  }
  Piece& piece = read.pieces[read.next];
  read.next = (read.next + 1) % read.pieces.size();
  piece.from = std::nullopt;
  piece.glyphs.count = 0;
  if (!ReadInOnePass(text, attr, kScreenColumns - 1, piece.glyphs)) return nullptr;
  piece.from = attr;
  return &piece.glyphs;
}

bool NumberedLines::ReadHeadAndTail() {
  if (!joins_cleanly_ || IoPending()) return false;
  head_ = GlyphsOf(before_read_, before_, ConTextAttr());
  if (head_ == nullptr) return false;
  tail_ = GlyphsOf(after_read_, after_, head_->attr);
  return tail_ != nullptr;
}

std::string_view NumberedLines::DigitsOf(std::int16_t number) {
  if (number_ && *number_ + 1 == number) {
    // One more: the last digit goes up by one, or, of a negative number,
    // down, unless that would carry into the digit before it.
    char& last = digits_[digit_count_ - 1];
    const bool changed = number > 0 ? last != '9' : number < 0 && last != '0';
    if (changed) {
      last = static_cast<char>(number > 0 ? last + 1 : last - 1);
      number_ = number;
      return {digits_.data(), digit_count_};
    }
  }
  digit_count_ = static_cast<std::size_t>(
      std::to_chars(digits_.data(), digits_.data() + digits_.size(), number).ptr - digits_.data());
  number_ = number;
  return {digits_.data(), digit_count_};
}

void NumberedLines::WriteLn(std::int16_t number, std::string_view text) {
  if (ReadHeadAndTail()) {
    // The line's glyphs: those of `before`, the digits, those of `after` and
    // those of the text, read in the attribute `after` leaves, as far as the
    // whole would be kept in one Text. They are put together behind the
    // glyphs of `before` where those are kept, which are left as they were.
    Glyphs& line = *head_;
    const std::size_t head_count = line.count;
    const std::uint8_t head_attr = line.attr;
    const auto append = [&line](const Glyphs& piece) {
      std::copy_n(piece.characters.data(), piece.count, line.characters.data() + line.count);
      std::copy_n(piece.attributes.data(), piece.count, line.attributes.data() + line.count);
      line.count += piece.count;
    };
    const std::string_view digits = DigitsOf(number);
    const std::size_t length = digits.size();
    std::copy_n(digits.data(), length, line.characters.data() + line.count);
    std::fill_n(line.attributes.data() + line.count, length, head_attr);
    line.count += length;
    append(*tail_);
    const std::size_t kept = Text::kMaxLength - before_.size() - length - after_.size();
    const bool drawn = ReadInOnePass(text.substr(0, kept), tail_->attr, RoomInRow(), line);
    if (drawn) DrawGlyphs(line, true);
    line.count = head_count;
    line.attr = head_attr;
    if (drawn) return;
  }
  Text whole = before_;
  AppendDigits(whole, number);
  whole += after_;
  whole += text;
  WriteCodesLn(whole);
}

void NumberedLines::WriteEmptyLn(std::int16_t first, std::size_t count) {
  // The line's characters: the glyphs of `before`, the digits, the glyphs of
  // `after`.
  std::array<char, 3 * Text::kMaxLength> line{};
  bool head_copied = false;      // the glyphs of `before` (alike in any attribute) are in `line`
  bool at_blank_bottom = false;  // the cursor is in column 1 of a blank bottom row
  for (std::size_t i = 0; i < count; ++i) {
    const auto number = static_cast<std::int16_t>(first + static_cast<std::int64_t>(i));
    if (i + kScreenRows < count && !IoPending()) {
      if (!at_blank_bottom) at_blank_bottom = ConBlankBottom();
      const std::uint8_t attr = ConTextAttr();
      if (at_blank_bottom && ReadHeadAndTail()) {
        const Glyphs& head = *head_;
        const Glyphs& tail = *tail_;
        if (!head_copied) {
          std::copy_n(head.characters.data(), head.count, line.data());
          head_copied = true;
        }
        char* const digits = line.data() + head.count;
        char* at = std::to_chars(digits, digits + kMostDigits, number).ptr;
        at = std::copy_n(tail.characters.data(), tail.count, at);
        const auto length = static_cast<std::size_t>(at - line.data());
        const std::string_view head_glyphs(head.characters.data(), head.count);
        const std::string_view tail_glyphs(tail.characters.data(), tail.count);
        if (tail.attr == attr && head.count + kMostDigits + tail.count < kScreenColumns) {
          // Every line up to the last kScreenRows is read as this one and
          // fits a row: they go to the back end as one run.
          const std::size_t run = count - kScreenRows - i;
          ConLinesScrolledOff(head_glyphs, number, run, tail_glyphs);
          i += run - 1;
          continue;
        }
        if (length < kScreenColumns) {
          // Its row would scroll off under the rows still to come: only its
          // characters and the attribute it leaves count.
          ConLineScrolledOff(std::string_view(line.data(), length));
          ConSetTextAttr(tail.attr);
          continue;
        }
      }
    }
    WriteLn(number, {});
    at_blank_bottom = false;
  }
}

}  // namespace vedadudu
