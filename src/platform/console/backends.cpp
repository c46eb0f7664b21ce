#include "platform/console/backends.h"

#include <unistd.h>

#include "platform/console/headless_backend.h"
#include "platform/console/terminal_backend.h"
#include "platform/console/terminal_session.h"

namespace vedadudu {

std::unique_ptr<ProgramConsole> OpenProgramConsole() {
  if (isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1) {
    if (auto description = ReadTerminfo(STDOUT_FILENO)) {
      if (auto session = TerminalSession::Start(STDIN_FILENO, STDOUT_FILENO, *description)) {
        return std::make_unique<TerminalBackend>(std::move(session));
      }
    }
  }
  return std::make_unique<HeadlessBackend>(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace vedadudu
