// The unattended commands: install, uninstall and status, run through the
// menu's own flows, with the answers the menu would read from the keyboard
// taken from the command line and the waits taking no time.
#pragma once

#include "installer/command_line.h"

namespace vedadudu {

// Runs the command; returns the exit code. Each screen line the flow writes
// goes to out_fd as a line of plain text (in a dry run after a unified diff
// of each file that would change); a failure is told on err_fd.
int RunCommand(const CommandLine& command, int out_fd, int err_fd);

}  // namespace vedadudu
