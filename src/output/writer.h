// The colour-code and ANSI writer: every text the program shows goes through
// WriteCodes. On the way it acts on the host game's backquote colour codes
// ("`2", "`%", "`r1", "`c"...), form feed, TAB and ANSI escape sequences of
// the form ESC "[" parameters final. It reaches the screen only through the
// Con* operations and never writes a backquote itself.
#pragma once

#include <array>
#include <cstdint>

#include "platform/text.h"

namespace vedadudu {

// The writer's state for the whole run. InSequence, SequenceText, BlinkOn and
// BoldOn are reset by every WriteCodes call (and by "`c"), so a sequence and
// the parameters 1 and 5 never reach into the next call. ResetSeen, AttrSeen,
// ForeGiven and BackGiven live only while one "m" or "J" sequence is acted on.
// LastForeIndex and the saved cursor position carry over from call to call.
struct WriterState {
  bool InSequence = false;     // an escape sequence is being collected
  bool ExpectBracket = false;  // set by ESC: the next collected character must be "["
  Text SequenceText;           // "[", the parameter characters, the final; never the ESC
  bool BlinkOn = false;        // parameter 5 given in the current call
  bool BoldOn = false;         // parameter 1 given in the current call
  bool ResetSeen = false;      // the sequence being acted on holds 0
  bool AttrSeen = false;       // ... holds one of 0, 2, 5, 30-37, 40-47
  bool ForeGiven = false;      // ... holds a foreground 30-37
  bool BackGiven = false;      // ... holds a background 40-47
  int LastForeIndex = 0;       // ANSI index of the last foreground parameter, 7 after a reset
  int AnsiSavedColumn = 0;     // saved by "s"; 0, 0 (off the screen) until then
  int AnsiSavedRow = 0;
};
extern WriterState writer_state;

// ANSI colour index (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
// 6 cyan, 7 white) to console colour, normal and bright.
inline constexpr std::array<int, 8> kAnsiNormal = {0, 4, 2, 6, 1, 5, 3, 7};
inline constexpr std::array<int, 8> kAnsiBright = {8, 12, 10, 14, 9, 13, 11, 15};

// The characters that end a sequence. Case matters: "a", "F", "M", "S"... are
// collected like parameter characters.
inline constexpr std::array<std::uint8_t, 13> kSequenceFinals = {14,  'A', 'B', 'C', 'D', 'H', 'J',
                                                                'K', 'f', 'k', 'm', 's', 'u'};

// Writes text at the cursor, acting on the markup; writes no line end. A
// sequence still open at the end of the text is dropped without output.
void WriteCodes(const Text& text);

// WriteCodes(text) and then a line end, also when text ends inside a sequence.
void WriteCodesLn(const Text& text);

// Acts on one finished sequence as collected in SequenceText: "[", the
// parameter characters and the final character last. Called by WriteCodes.
void ApplySequence(const Text& sequence);

// Applies one numeric parameter 0 to 99 of an "m" or "J" sequence. Called by
// ApplySequence.
void ApplyAttribute(int n);

}  // namespace vedadudu
