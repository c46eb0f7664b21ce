// The colour-code and ANSI writer: every text the program shows goes through
// WriteCodes. On the way it acts on the host game's backquote colour codes
// ("`2", "`%", "`r1", "`c"...), form feed, TAB and ANSI escape sequences of
// the form ESC "[" parameters final. It reaches the screen only through the
// Con* operations and never writes a backquote itself.
#pragma once

#include <cstddef>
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

}  // namespace vedadudu
