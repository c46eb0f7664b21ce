// How the program ends. Every end unwinds to main as a ProgramEnd, so that the
// terminal session is undone on every path and tests can observe the end
// (its exit code and whether the last screen stays) without a process exit.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  // A runtime error's report for the last screen, on a line of its own
  // (ConWriteEndReport), before the terminal is given back; empty: none.
  std::string screen_report{};
};

// Lines for standard error from a program that goes on: they are written
// once the terminal has been given back, before the end's own message.
struct ProgramEndState {
  std::vector<std::string> Notes;
};
extern ProgramEndState program_end_state;

inline void AddEndNote(std::string note) { program_end_state.Notes.push_back(std::move(note)); }

// A line for standard error with its control characters shown as "\x1b",
// never sent to the terminal raw: C0, DEL, C1 (also in UTF-8) and bytes that
// are no part of valid UTF-8; the rest of UTF-8 stays.
std::string EscapeControls(std::string_view line);

// "vedadudu: ", `message` escaped (EscapeControls) and a line feed: every
// message for standard error is written as this line, whatever it names (an
// argument, an environment variable, a path, a line of a file), so that no
// byte of it reaches the terminal as a control.
std::string StandardErrorLine(std::string_view message);

[[noreturn]] inline void EndProgram(int exit_code, EndKind kind, std::string message = {}) {
  throw ProgramEnd{exit_code, kind, std::move(message)};
}

}  // namespace vedadudu
