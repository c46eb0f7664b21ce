// VEDADUDU: the configuration program of Zorbo Plum's Hoopalay. Without
// arguments it is the menu; with one of the commands it runs the menu's
// flows unattended. Its own path gives the add-on's directory, unless
// --program-dir names another.
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "installer/command_line.h"
#include "installer/commands.h"
#include "installer/menu.h"
#include "platform/console/backends.h"
#include "platform/console/console.h"
#include "platform/console/headless_backend.h"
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

// The text of --help or --version: all that the run does, so a failed
// write of it fails the run.
int Print(const std::string& text) {
  const int error = vedadudu::WriteFully(STDOUT_FILENO, text);
  if (error == 0) return 0;
  std::fputs(vedadudu::StandardErrorLine(vedadudu::StandardOutputFailure(error)).c_str(), stderr);
  return vedadudu::kExitOutputFailed;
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
  program_path_state.GivenDir = command.program_dir;
  drive_map_settings.DosboxConf = command.dosbox_conf;
  switch (command.kind) {
    case CommandKind::kHelp:
      return Print(HelpText());
    case CommandKind::kVersion:
      return Print(VersionText());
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
  // Headless, the last screen on standard output is the run's result.
  if (const int error = backend->OutputError(); error != 0) {
    std::fputs(StandardErrorLine(StandardOutputFailure(error)).c_str(), stderr);
    if (end.exit_code == 0) return kExitOutputFailed;
  }
  return end.exit_code;
}
