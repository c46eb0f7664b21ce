// How the program ends. Every end unwinds to main as a ProgramEnd, so that the
// terminal session is undone on every path and tests can observe the end
// (its exit code and whether the last screen stays) without a process exit.
#pragma once

#include <string>
#include <utility>

namespace vedadudu {

enum class EndKind {
  kRestored,     // the normal end: the screen saved at start-up was put back
  kLastScreen,   // the program's last screen stays readable (auto deletion, runtime error)
  kInterrupted,  // a signal ended the program at a wait
  kInputEnded,   // headless: standard input ended while a key was awaited
};

struct ProgramEnd {
  int exit_code = 0;
  EndKind kind = EndKind::kRestored;
  std::string message;  // for standard error once the terminal is given back
  // A runtime error's report: the message also goes on the last screen, on a
  // line of its own (ConWriteEndReport), before the terminal is given back.
  bool on_screen = false;
};

[[noreturn]] inline void EndProgram(int exit_code, EndKind kind, std::string message = {}) {
  throw ProgramEnd{exit_code, kind, std::move(message)};
}

}  // namespace vedadudu
