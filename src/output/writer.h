// The colour-code and ANSI writer: every text the program shows goes through
// WriteCodes. On the way it acts on the host game's backquote colour codes
// ("`2", "`%", "`r1", "`c"...), form feed, TAB and ANSI escape sequences of
// the form ESC "[" parameters final. It reaches the screen only through the
// Con* operations and never writes a backquote itself.
#pragma once

#include <cstddef>
#include <cstdint>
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

// WriteCodesLn(before + n + after) for the `count` numbers n from `first` on
// (wrapping as a std::int16_t does), each line glyphs and colour codes
// shorter than a row (the listed lines of a run of empty lines): the lines
// whose rows go off the screen before the last is written are not drawn,
// only handed to a back end that keeps a transcript, so that the screen and
// the transcript end as they do line by line.
void WriteNumberedLinesLn(const Text& before, std::int16_t first, std::size_t count,
                          const Text& after);

}  // namespace vedadudu
