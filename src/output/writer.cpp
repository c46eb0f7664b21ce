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

// What one pass over a text of glyphs and colour codes makes: the
// characters of its glyphs and the attribute of each, and the attribute its
// last code leaves. Room for a whole text, so that the pass counts the glyphs
// only at the end.
struct OnePass {
  std::array<char, Text::kMaxLength> characters;
  std::array<std::uint8_t, Text::kMaxLength> attributes;
  std::size_t count = 0;
  std::uint8_t attr = 0;
};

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

// Most texts are glyphs and colour codes that end before column 80 of the
// cursor's row (every listed line of 3RDPARTY.DAT is one): such a text is
// read once, its glyphs and their attributes made as acting on it piece by
// piece would make them, starting in attribute `attr`, with at most `room`
// glyphs. False for any other text: one with "`c", a control the writer or
// the console acts on, or more glyphs.
bool ReadInOnePass(const Text& text, std::uint8_t attr, std::size_t room, OnePass& pass) {
  const std::size_t length = text.size();
  std::size_t count = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t ch = text.byte(i);
    const Take take = kTake[ch];
    if (take == Take::kGlyph) [[likely]] {
      pass.characters[count] = static_cast<char>(ch);
      pass.attributes[count] = attr;
      ++count;
      continue;
    }
    if (take == Take::kStop) return false;
    if (++i == length) break;  // a final backquote does nothing
    const std::uint8_t code = text.byte(i);
    if (code == 'r') {
      if (++i == length) break;  // "`r" at the end sets nothing
      const std::uint8_t back = text.byte(i);
      if (back >= '0' && back <= '8') attr = WithBack(attr, back - '0');
    } else if (const int colour = kColourOfCode[code]; colour >= 0) {
      attr = WithColour(attr, colour);
    } else if (code == 'c' || code == 'C') {
      return false;
    }
  }
  pass.count = count;
  pass.attr = attr;
  return count <= room;
}

// Draws a text that ReadInOnePass takes at the cursor in one console
// operation; false, with nothing done, for any other text.
bool DrawInOnePass(const Text& text, OnePass& pass) {
  if (IoPending()) return false;
  const auto room = static_cast<std::size_t>(kScreenColumns - ConColumn());
  if (!ReadInOnePass(text, ConTextAttr(), room, pass)) return false;
  ConWriteGlyphs(pass.characters.data(), pass.attributes.data(), pass.count);
  ConSetTextAttr(pass.attr);
  return true;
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
  OnePass pass;
  if (!DrawInOnePass(text, pass)) WriteCodesFully(text);
}

void WriteCodesLn(const Text& text) {
  const int column = ConColumn();
  OnePass pass;
  if (!DrawInOnePass(text, pass)) {
    WriteCodesFully(text);
    ConWriteLn();
  } else if (column == 1) {
    // The row holds the text's characters from column 1: a back end that
    // keeps a transcript takes them as they are, not read back from the row.
    ConWriteLnOf(std::string_view(pass.characters.data(), pass.count));
  } else {
    ConWriteLn();
  }
}

namespace {

void AppendDigits(Text& text, std::int16_t number) {
  std::array<char, 8> digits;  // "-32768"
  const char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  text += std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

}  // namespace

void WriteNumberedLinesLn(const Text& before, std::int16_t first, std::size_t count,
                          const Text& after) {
  // The glyphs of `before` and of `after` and the attribute each leaves, read
  // again only when the attribute they start in changes.
  struct Piece {
    OnePass pass;
    std::optional<std::uint8_t> from;  // the attribute it was read in
  };
  Piece head;
  Piece tail;
  const auto read = [](Piece& piece, const Text& text, std::uint8_t attr) {
    if (piece.from == attr) return true;
    piece.from = std::nullopt;
    if (!ReadInOnePass(text, attr, kScreenColumns - 1, piece.pass)) return false;
    piece.from = attr;
    return true;
  };
  // The line's characters: the glyphs of `before`, the digits, the glyphs of
  // `after`.
  std::array<char, 3 * Text::kMaxLength> line{};
  bool at_blank_bottom = false;  // the cursor is in column 1 of a blank bottom row
  for (std::size_t i = 0; i < count; ++i) {
    const auto number = static_cast<std::int16_t>(first + static_cast<std::int64_t>(i));
    if (i + kScreenRows < count && !IoPending()) {
      if (!at_blank_bottom) at_blank_bottom = ConBlankBottom();
      const std::uint8_t attr = ConTextAttr();
      const bool head_known = head.from == attr;
      if (at_blank_bottom && read(head, before, attr) && read(tail, after, head.pass.attr)) {
        if (!head_known) std::copy_n(head.pass.characters.data(), head.pass.count, line.data());
        char* const digits = line.data() + head.pass.count;
        char* at = std::to_chars(digits, digits + 8, number).ptr;  // "-32768"
        for (std::size_t k = 0; k < tail.pass.count; ++k) *at++ = tail.pass.characters[k];
        const auto length = static_cast<std::size_t>(at - line.data());
        const std::string_view head_glyphs(head.pass.characters.data(), head.pass.count);
        const std::string_view tail_glyphs(tail.pass.characters.data(), tail.pass.count);
        if (tail.pass.attr == attr &&
            head_glyphs.size() + 6 + tail_glyphs.size() < kScreenColumns) {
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
          ConSetTextAttr(tail.pass.attr);
          continue;
        }
      }
    }
    Text text = before;
    AppendDigits(text, number);
    text += after;
    WriteCodesLn(text);
    at_blank_bottom = false;
  }
}

}  // namespace vedadudu
