// The console back ends the program runs with, and the choice between them.
#pragma once

#include <memory>

#include "platform/console/console.h"
#include "platform/program_end.h"
#include "platform/console/screen.h"

namespace vedadudu {

class ProgramConsole : public ConsoleBackend {
 public:
  // Gives the terminal back (or, headless, writes the last screen) at the end.
  virtual void Finish(const Screen& last, EndKind kind) = 0;
};

// The terminal back end when standard input and output are both terminals
// (and terminfo can drive the terminal), else the headless one.
std::unique_ptr<ProgramConsole> OpenProgramConsole();

}  // namespace vedadudu
