/*
 * Turns signals, which may arrive at any moment, into flags that ordinary code reads when it is
 * ready. The handler does nothing but store through NoteSignal; ActOnPendingSignal later throws
 * the program's end from normal code, where unwinding is possible. Stops and continues have flags
 * of their own, cleared as they are taken.
 */
#include "platform/signals.h"

#include <pthread.h>

#include <csignal>

#include "platform/program_end.h"

namespace vedadudu {

namespace {

// Holds one number: a later interrupting signal replaces an earlier one.
volatile std::sig_atomic_t pending_signal = 0;
volatile std::sig_atomic_t stop_requested = 0;
volatile std::sig_atomic_t continued = 0;

extern "C" void OnSignal(int signal_number) { NoteSignal(signal_number); }

void Catch(int signal_number, int flags) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) Catch(s, 0);
  struct sigaction stop {};
  if (sigaction(SIGTSTP, nullptr, &stop) == 0 && stop.sa_handler == SIG_DFL) Catch(SIGTSTP, 0);
  // A blocked wait wakes up for a continue whatever the flag (poll and sleep
  // are never restarted); any other call is, rather than fail with EINTR.
  Catch(SIGCONT, SA_RESTART);
  // A write to a closed pipe then fails with EPIPE instead of killing the process.
  signal(SIGPIPE, SIG_IGN);
}

int PendingSignal() { return pending_signal; }

void NoteSignal(int signal_number) {
  if (signal_number == SIGTSTP) {
    stop_requested = 1;
  } else if (signal_number == SIGCONT) {
    continued = 1;
  } else {
    pending_signal = signal_number;
  }
}

void ClearPendingSignal() {
  pending_signal = 0;
  stop_requested = 0;
  continued = 0;
}

void ActOnPendingSignal() {
  const int s = pending_signal;
  // SIGINT, 2, ends with 130. The flag stays set until ClearPendingSignal.
  if (s != 0) EndProgram(128 + s, EndKind::kInterrupted);
}

bool TakeStopRequest() {
  if (stop_requested == 0) return false;
  stop_requested = 0;
  return true;
}

bool TakeContinued() {
  if (continued == 0) return false;
  continued = 0;
  return true;
}

void StopThisProcess() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  struct sigaction ours {};
  // With OnSignal still in place, raise would only note another stop.
  sigaction(SIGTSTP, &default_action, &ours);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigset_t mask;
  // Were SIGTSTP blocked, raise would leave it pending and return without stopping.
  pthread_sigmask(SIG_UNBLOCK, &stop, &mask);
  raise(SIGTSTP);  // delivered before raise returns: the process stops here
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace vedadudu
