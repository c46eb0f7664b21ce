#include "output/writer.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/console/screen.h"

namespace vedadudu {

WriterState writer_state;

namespace {

WriterState& W() { return writer_state; }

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

// Resets the items that every call, and the "`c" code, start afresh with.
void ResetCallState() {
  W().InSequence = false;
  W().SequenceText = Text();
  W().BlinkOn = false;
  W().BoldOn = false;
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

// "m" and "J": any single non-digit separates parameters, and the character
// right behind a one-digit parameter is skipped unread.
void ApplyAttributes(const Text& sequence) {
  const std::size_t last = sequence.size();
  std::size_t p = 2;
  do {
    if (const std::optional<int> first = DigitAt(sequence, p)) {
      int n = *first;
      ++p;
      if (const std::optional<int> second = DigitAt(sequence, p)) n = 10 * n + *second;
      ApplyAttribute(n);
    }
    ++p;
  } while (p < last);

  WriterState& w = W();
  if (w.ResetSeen) {
    if (!w.ForeGiven && !w.BackGiven) {
      ConSetColor(colour::kLightGrey);
      ConSetBack(colour::kBlack);
      w.LastForeIndex = 7;
    }
    if (!w.ForeGiven && w.BackGiven) {
      ConSetColor(colour::kLightGrey);
      w.LastForeIndex = 7;
    }
    const int fore = w.LastForeIndex;
    if (w.BoldOn && !w.ForeGiven) ConSetColor(kAnsiBright[fore]);
    if (w.BlinkOn && !w.ForeGiven) ConSetColor(kAnsiNormal[fore] + kAnsiBlink);
    if (w.BlinkOn && w.BoldOn && !w.ForeGiven) ConSetColor(kAnsiBright[fore] + kAnsiBlink);
    if (w.ForeGiven && !w.BackGiven) ConSetBack(colour::kBlack);
  }
  if (!w.AttrSeen) ConSetColor(kAnsiBright[w.LastForeIndex]);
  if (w.BoldOn && !w.ForeGiven) ConSetColor(kAnsiBright[w.LastForeIndex]);
  w.ResetSeen = false;
  w.AttrSeen = false;
  w.ForeGiven = false;
  w.BackGiven = false;
}

void WriteTab() {
  ConWriteChar(ascii::kSpace);
  // Bounded as well, so that a TAB ends even when output is suppressed by a
  // pending I/O error and the cursor does not move.
  for (int written = 1; written < kTabStop && ConColumn() % kTabStop != 0; ++written) {
    ConWriteChar(ascii::kSpace);
  }
}

void ApplyColourCode(char code) {
  const int colour = kColourOfCode[static_cast<std::uint8_t>(code)];
  if (colour >= 0) {
    ConSetColor(colour);
    return;
  }
  if (code == 'c' || code == 'C') {
    ConClear();
    ResetCallState();
    ConWriteLn();
    ConWriteLn();  // the text goes on in column 1 of row 3
  }
}

// "`r" and one character: "0" to "8" select the background ("8" is reduced
// to 0 by the console); anything else has no effect.
void ApplyBackgroundCode(char code) {
  if (code >= '0' && code <= '8') ConSetBack(code - '0');
}

// A character that arrives while a sequence is being collected.
void CollectSequenceChar(std::uint8_t ch) {
  WriterState& w = W();
  if (w.ExpectBracket && ch != '[') {
    // Not a sequence after all: the ESC is shown, the character after it is
    // dropped.
    w.BlinkOn = false;
    w.BoldOn = false;
    w.InSequence = false;
    w.SequenceText = Text();
    ConWriteChar(ascii::kEscape);
    return;
  }
  w.ExpectBracket = false;
  w.SequenceText += static_cast<char>(ch);
  if (ch == ascii::kCarriageReturn) {
    // Collecting stops without acting; what was collected stays in
    // SequenceText, so a later sequence of the same call is read behind it.
    w.InSequence = false;
  } else if (IsSequenceFinal(ch)) {
    w.InSequence = false;
    ApplySequence(w.SequenceText);
    w.SequenceText = Text();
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

}  // namespace

void WriteCodes(const Text& text) {
  ResetCallState();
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
        W().InSequence = true;
        W().ExpectBracket = true;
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
          ApplyColourCode(code);
        }
        break;
      }
      default:
        if (W().InSequence) {
          CollectSequenceChar(ch);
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

void ApplySequence(const Text& sequence) {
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
      ApplyAttributes(sequence);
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

void ApplyAttribute(int n) {
  WriterState& w = W();
  if (n == 0) {
    w.ResetSeen = true;
    w.AttrSeen = true;
    w.BlinkOn = false;
    w.BoldOn = false;
  } else if (n == 1) {
    w.BoldOn = true;
  } else if (n == 2) {
    ConClear();
    w.AttrSeen = true;
  } else if (n == 5) {
    w.BlinkOn = true;
    w.AttrSeen = true;
  } else if (n >= 30 && n <= 37) {
    const int k = n - 30;
    w.AttrSeen = true;
    w.ForeGiven = true;
    w.LastForeIndex = k;
    ConSetColor((w.BoldOn ? kAnsiBright[k] : kAnsiNormal[k]) + (w.BlinkOn ? kAnsiBlink : 0));
  } else if (n >= 40 && n <= 47) {
    w.AttrSeen = true;
    w.BackGiven = true;
    ConSetBack(kAnsiNormal[n - 40]);
  }
}

}  // namespace vedadudu
