// Interrupting signals (SIGINT, SIGTERM, SIGHUP) are only noted when they
// arrive; the program acts on them where it waits (a key read or a pause), so
// that no file operation is cut in half. It then ends with 128 + the number.
//
// A stop (SIGTSTP) is noted the same way and carried out where the program
// waits, after the console has given the terminal back; once continued, the
// console takes the terminal again and draws the whole screen. A SIGCONT the
// program did not stop itself for (a SIGSTOP from outside, which cannot be
// caught) is noted too, so that the console takes the terminal back after it.
#pragma once

namespace vedadudu {

// Installs the handlers (without SA_RESTART, so a blocked wait wakes up).
// SIGTSTP is caught only where it arrives with its default action: a
// program started with it ignored keeps ignoring it.
void InstallSignalHandlers();

// The signal noted and not yet acted on, or 0 (stops and continues aside).
[[nodiscard]] int PendingSignal();

// Notes a signal as the handler does: the terminal back end notes SIGHUP
// for a terminal it finds gone, tests use it in place of kill().
void NoteSignal(int signal_number);

// Ends the program when a signal is pending.
void ActOnPendingSignal();

// True once for each noted SIGTSTP (several noted before the look count once).
[[nodiscard]] bool TakeStopRequest();

// True once for each noted SIGCONT.
[[nodiscard]] bool TakeContinued();

// Stops the process as SIGTSTP's default action does, and returns once it is
// continued: at once where its process group is orphaned, as the kernel then
// drops the stop (no shell is left to continue it).
void StopThisProcess();

// Forgets noted signals (program-start state).
void ClearPendingSignal();

}  // namespace vedadudu
