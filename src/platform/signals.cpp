#include "platform/signals.h"

#include <csignal>

#include "platform/program_end.h"

namespace vedadudu {

namespace {

volatile std::sig_atomic_t pending_signal = 0;

extern "C" void OnSignal(int signal_number) { pending_signal = signal_number; }

}  // namespace

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

int PendingSignal() { return pending_signal; }

void NoteSignal(int signal_number) { pending_signal = signal_number; }

void ClearPendingSignal() { pending_signal = 0; }

void ActOnPendingSignal() {
  const int s = pending_signal;
  if (s != 0) EndProgram(128 + s, EndKind::kInterrupted);
}

}  // namespace vedadudu
