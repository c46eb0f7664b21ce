#include "platform/console/backends.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "platform/console/glyph_set.h"
#include "platform/console/headless_backend.h"
#include "platform/console/terminal_backend.h"
#include "platform/console/terminal_session.h"

namespace vedadudu {

namespace {

void Say(const std::string& line) { std::fputs(StandardErrorLine(line).c_str(), stderr); }

constexpr const char* kHeadlessNote =
    " is not a terminal: running headless, one key per input byte, the last screen is printed "
    "at the end";

}  // namespace

std::unique_ptr<ProgramConsole> OpenProgramConsole() {
  // Each descriptor's modes are read once: whether it is a terminal and, for
  // the keyboard, the modes to restore at the end.
  const std::optional<termios> input_modes = TerminalModes(STDIN_FILENO);
  const std::optional<termios> output_modes = TerminalModes(STDOUT_FILENO);
  const bool input_is_terminal = input_modes.has_value();
  const bool output_is_terminal = output_modes.has_value();
  if (input_is_terminal && output_is_terminal) {
    TerminfoReading terminfo = ReadTerminfo(STDOUT_FILENO);
    if (!terminfo.description) {
      Say(terminfo.refusal);
      return nullptr;
    }
    // The terminal is sent glyphs in the character set of the locale.
    terminfo.description->caps.glyphs = GlyphSet::ForCharset(LocaleCharset());
    if (auto session = TerminalSession::Start(STDIN_FILENO, STDOUT_FILENO,
                                              *std::move(terminfo.description), input_modes)) {
      return std::make_unique<TerminalBackend>(std::move(session));
    }
  } else if (input_is_terminal) {
    Say(std::string("standard output") + kHeadlessNote);
  } else if (output_is_terminal) {
    Say(std::string("standard input") + kHeadlessNote);
  }
  return std::make_unique<HeadlessBackend>(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace vedadudu
