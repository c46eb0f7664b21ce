// Interrupting signals (SIGINT, SIGTERM, SIGHUP) are only noted when they
// arrive; the program acts on them where it waits (a key read or a pause), so
// that no file operation is cut in half. It then ends with 128 + the number.
#pragma once

namespace vedadudu {

// Installs the handlers (without SA_RESTART, so a blocked wait wakes up).
void InstallSignalHandlers();

// The signal noted and not yet acted on, or 0.
[[nodiscard]] int PendingSignal();

// Notes a signal as the handler does; tests use it in place of kill().
void NoteSignal(int signal_number);

// Ends the program when a signal is pending.
void ActOnPendingSignal();

// Forgets a noted signal (program-start state).
void ClearPendingSignal();

}  // namespace vedadudu
