// VEDADUDU: the configuration program of Zorbo Plum's Hoopalay. Takes no
// arguments; its own path gives the add-on's directory.
#include <cstdio>
#include <new>

#include "installer/menu.h"
#include "platform/console/backends.h"
#include "platform/console/console.h"
#include "platform/program_end.h"
#include "platform/program_path.h"
#include "platform/signals.h"

int main(int /*argc*/, char** argv) {
  using namespace vedadudu;
  program_path_state.Argv0 = argv[0] != nullptr ? argv[0] : "";
  InstallSignalHandlers();
  const auto backend = OpenProgramConsole();
  if (backend == nullptr) return kExitTerminalUnusable;
  console.Backend = backend.get();
  ProgramEnd end;
  try {
    RunProgram();
  } catch (const ProgramEnd& e) {
    end = e;
    ConWriteEndReport(end);
  } catch (const std::bad_alloc&) {
    // An allocation that cannot be served ends the program as on DOS; the
    // terminal is still given back.
    end = ProgramEnd{203, EndKind::kLastScreen, "Runtime error 203 (out of memory)."};
  }
  backend->Finish(console.Model, end.kind);
  console.Backend = nullptr;
  if (!end.message.empty()) std::fprintf(stderr, "vedadudu: %s\n", end.message.c_str());
  return end.exit_code;
}
