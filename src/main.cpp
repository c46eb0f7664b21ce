// VEDADUDU: the configuration program of Zorbo Plum's Hoopalay. Without
// arguments it is the menu; with one of the commands it runs the menu's
// flows unattended. Its own path gives the add-on's directory.
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string_view>

#include "installer/command_line.h"
#include "installer/commands.h"
#include "installer/menu.h"
#include "platform/console/backends.h"
#include "platform/console/console.h"
#include "platform/console/terminal_session.h"
#include "platform/dos/drive_map.h"
#include "platform/out_of_memory.h"
#include "platform/program_end.h"
#include "platform/program_path.h"
#include "platform/signals.h"
#include "platform/standard_descriptors.h"

namespace {

constexpr std::string_view kNoNullDevice =
    "a standard descriptor is closed and /dev/null cannot be opened on it";

// The console to give back should memory run out: none before it is open
// and once it has been given back.
vedadudu::ProgramConsole* console_to_give_back = nullptr;

void GiveBackConsole() {
  using namespace vedadudu;
  if (console_to_give_back == nullptr) {
    EndLiveTerminalSession();  // a terminal taken over while the console was being opened
    return;
  }
  ProgramConsole* const program_console = console_to_give_back;
  console_to_give_back = nullptr;
  program_console->Finish(console.Model, EndKind::kLastScreen);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vedadudu;
  if (!OpenClosedStandardDescriptors()) {
    std::fputs(StandardErrorLine(kNoNullDevice).c_str(), stderr);
    return kExitUsage;
  }
  if (!PrepareOutOfMemoryEnd()) EndOutOfMemory();
  out_of_memory_state.GiveBack = GiveBackConsole;
  program_path_state.Argv0 = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  const CommandLine command = ParseCommandLine(argc, argv);
  drive_map_settings.DosboxConf = command.dosbox_conf;
  switch (command.kind) {
    case CommandKind::kHelp:
      std::fputs(HelpText().c_str(), stdout);
      return 0;
    case CommandKind::kVersion:
      std::fputs(VersionText().c_str(), stdout);
      return 0;
    case CommandKind::kUsageError:
      std::fputs((StandardErrorLine(command.error) + UsageText()).c_str(), stderr);
      return kExitUsage;
    case CommandKind::kMenu:
      break;
    case CommandKind::kInstall:
    case CommandKind::kUninstall:
    case CommandKind::kStatus:
      InstallSignalHandlers();
      return RunCommand(command, STDOUT_FILENO, STDERR_FILENO);
  }
  InstallSignalHandlers();
  const auto backend = OpenProgramConsole();
  if (backend == nullptr) return kExitTerminalUnusable;
  console.Backend = backend.get();
  console_to_give_back = backend.get();
  ProgramEnd end;
  try {
    RunProgram();
  } catch (const ProgramEnd& e) {
    end = e;
    ConWriteEndReport(end);
  } catch (const std::bad_alloc&) {
    EndOutOfMemory();  // not reached while the new handler is in force
  }
  console_to_give_back = nullptr;
  backend->Finish(console.Model, end.kind);
  console.Backend = nullptr;
  for (const std::string& note : program_end_state.Notes) {
    std::fputs(StandardErrorLine(note).c_str(), stderr);
  }
  if (!end.message.empty()) std::fputs(StandardErrorLine(end.message).c_str(), stderr);
  return end.exit_code;
}
