#include "output/writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/console/screen.h"
#include "platform/dos/io_error.h"
#include "platform/sixteen_bytes.h"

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

// What ends the one-pass drawing below: the markup acted on other than the
// backquote, and the characters the console acts on.
constexpr std::array<bool, 256> kNotInOnePass = [] {
  std::array<bool, 256> stop = kMarkup;
  stop[ascii::kBackquote] = false;
  for (const std::uint8_t ch :
       {ascii::kBackspace, ascii::kBell, ascii::kCarriageReturn, ascii::kLineFeed}) {
    stop[ch] = true;
  }
  return stop;
}();

// A bit for each of the 16 bytes from `p` that is a backquote or lies below
// 32, where every byte the writer or the console acts on lies: bit k for
// p[k]. Exact for every byte, so that all hits can be taken in turn.
std::uint32_t CodeOrControlBits(const std::uint8_t* p) {
  const SixteenBytes sixteen(p);
  return sixteen.AtMost(31) | sixteen.Equal(ascii::kBackquote);
}

// The blink and foreground bits each colour code character sets, kNoColour
// for a character that is no colour code: a code is applied with one table
// read and two masks.
constexpr std::uint8_t kNoColour = 0xFF;
constexpr std::array<std::uint8_t, 256> kForeBitsOfCode = [] {
  std::array<std::uint8_t, 256> bits{};
  bits.fill(kNoColour);
  for (const ColourCode& entry : kForegroundCodes) {
    bits[static_cast<std::uint8_t>(entry.code)] = WithColour(0, entry.colour);
  }
  return bits;
}();
constexpr std::uint8_t kBackBits = 0x70;

// Applies the colour code that starts at text[i] (a backquote) to `attr` and
// returns the index behind it; 0, with `attr` as it was, for "`c", which
// clears the screen. Inlined: the one pass below reads every listed line's
// codes with it.
[[gnu::always_inline]] inline std::size_t ApplyCodeTo(std::uint8_t& attr, std::string_view text,
                                                      std::size_t i) {
  if (++i == text.size()) return i;  // a final backquote does nothing
  const auto code = static_cast<std::uint8_t>(text[i++]);
  if (code == 'r') {
    if (i == text.size()) return i;
    const auto back = static_cast<std::uint8_t>(text[i++]);
    if (back >= '0' && back <= '8') {  // WithBack: "8" is 0
      attr = static_cast<std::uint8_t>((attr & ~kBackBits) | (((back - '0') & 7) << 4));
    }
  } else if (const std::uint8_t fore = kForeBitsOfCode[code]; fore != kNoColour) {
    attr = static_cast<std::uint8_t>((attr & kBackBits) | fore);  // WithColour
  } else if (code == 'c' || code == 'C') {
    return 0;
  }
  return i;
}

// The cells of a text of glyphs and colour codes, the first in `attr`.
void PaintGlyphs(std::string_view text, std::uint8_t attr, std::uint8_t* cells) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '`') {
      i = ApplyCodeTo(attr, text, i);  // PaintGlyphs is given no "`c"
    } else {
      cells[0] = static_cast<std::uint8_t>(text[i++]);
      cells[1] = attr;
      cells += 2;
    }
  }
}

// What a text of glyphs and colour codes leaves: the attribute after its
// last code, and how many glyphs it draws.
struct OnePass {
  std::uint8_t attr;
  std::size_t glyphs;
};

// Reads `part` for its colour codes, the first applied to `attr`; nothing
// where a character in it must take the full way (a control the writer or
// the console acts on, or "`c"). Codes before `part` are complete. Inlined:
// every line of a long list is read here.
[[gnu::always_inline]] inline std::optional<OnePass> ReadForOnePass(std::string_view part,
                                                                    std::uint8_t attr) {
  const auto* const bytes = reinterpret_cast<const std::uint8_t*>(part.data());
  const std::size_t n = part.size();
  std::size_t glyphs = n;    // less the bytes of the colour codes
  std::size_t code_end = 0;  // behind the last colour code read
  constexpr std::size_t kStep = 16;
  for (std::size_t base = 0; base < n; base += kStep) {
    std::uint32_t hits = 0;
    if (n - base >= kStep) {
      hits = CodeOrControlBits(bytes + base);
    } else if (n >= kStep) {
      // The 16 bytes that end the part, those before `base` shifted out.
      hits = CodeOrControlBits(bytes + n - kStep) >> (kStep - (n - base));
    } else {
      std::array<std::uint8_t, kStep> padded;  // blanks behind a short part
      padded.fill(ascii::kSpace);
      std::memcpy(padded.data(), bytes, n);
      hits = CodeOrControlBits(padded.data());
    }
    for (; hits != 0; hits &= hits - 1) {
      const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(hits));
      if (at < code_end) continue;  // a character of the code before
      const std::uint8_t ch = bytes[at];
      if (ch != ascii::kBackquote) {
        // A glyph below 32 is drawn; the controls end the one pass where the
        // writer or the console would act on them.
        if (kNotInOnePass[ch]) return std::nullopt;
        continue;
      }
      const std::size_t next = ApplyCodeTo(attr, part, at);
      if (next == 0) return std::nullopt;
      glyphs -= next - at;
      code_end = next;
    }
  }
  return OnePass{attr, glyphs};
}

// Most texts are glyphs and colour codes that end before column 80 of the
// cursor's row (every line of a listed 3RDPARTY.DAT is one). Such a text is
// read once for its colour codes and drawn as cells in one console operation,
// which leaves the screen exactly as acting on it piece by piece would. False,
// with nothing done, for any other text.
bool DrawInOnePass(const Text& text) {
  if (IoPending()) return false;
  const std::string_view view = text.view();
  const std::uint8_t first = ConTextAttr();
  const std::optional<OnePass> pass = ReadForOnePass(view, first);
  if (!pass) return false;
  if (pass->glyphs > static_cast<std::size_t>(kScreenColumns - ConColumn())) return false;
  if (pass->glyphs != 0) ConWritePainted(view, first, pass->glyphs, PaintGlyphs);
  ConSetTextAttr(pass->attr);
  return true;
}

}  // namespace

void WriteCodes(const Text& text) {
  if (DrawInOnePass(text)) return;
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

void WriteCodesLn(const Text& text) {
  WriteCodes(text);
  ConWriteLn();
}

void WriteCodesLn(const Text& lead, const KnownLead& known, std::string_view line) {
  if (!IoPending() && lead.size() == known.length &&
      lead.size() + line.size() <= Text::kMaxLength) {
    const std::uint8_t first = ConTextAttr();
    // The lead's codes are foreground codes alone: the last one decides.
    const std::uint8_t after_lead =
        known.length == known.glyphs ? first : WithColour(first, known.colour);
    if (const std::optional<OnePass> pass = ReadForOnePass(line, after_lead)) {
      const std::size_t glyphs = known.glyphs + pass->glyphs;
      if (glyphs != 0 && glyphs <= static_cast<std::size_t>(kScreenColumns - ConColumn())) {
        ConWritePaintedLn(lead.view(), first, glyphs, PaintGlyphs, line, pass->attr);
        return;
      }
    }
  }
  WriteCodesLn(lead + line);  // the joined text keeps 255 characters
}

}  // namespace vedadudu
