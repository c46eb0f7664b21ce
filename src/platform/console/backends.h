// The console back ends the program runs with, and the choice between them.
#pragma once

#include <memory>

#include "platform/console/console.h"
#include "platform/console/screen.h"
#include "platform/program_end.h"

namespace vedadudu {

class ProgramConsole : public ConsoleBackend {
 public:
  // Gives the terminal back (or, headless, writes the last screen) at the end.
  virtual void Finish(const Screen& last, EndKind kind) = 0;
  // The errno of the first write to standard output that failed, 0 when
  // none did. A terminal that is gone is a hang-up instead (SIGHUP).
  [[nodiscard]] virtual int OutputError() const { return 0; }
};

// The exit code when standard input and output are a terminal that terminfo
// cannot drive. It is none of the DOS and Turbo Pascal error numbers (up to
// 216) that an I/O or runtime error ends with, and no 128 + a signal number.
inline constexpr int kExitTerminalUnusable = 224;

// The terminal back end when standard input and output are both terminals,
// else the headless one; with exactly one of them a terminal, standard error
// says that the program runs headless. None when they are a terminal that
// terminfo cannot drive (TERM unset, unknown or dumb): standard error then
// says why and what to do, and nothing has been sent to the terminal.
std::unique_ptr<ProgramConsole> OpenProgramConsole();

}  // namespace vedadudu
