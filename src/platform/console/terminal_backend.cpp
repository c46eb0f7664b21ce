#include "platform/console/terminal_backend.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

#include "platform/signals.h"

namespace vedadudu {

namespace {

std::chrono::milliseconds Now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

bool TooSmall(WindowSize size) {
  return size.columns < kScreenColumns || size.rows < kLeastWindowRows;
}

// What a terminal too small for the screen's window shows instead of it.
std::string SizeNotice(const TerminalCaps& caps, WindowSize size) {
  return caps.reset_attributes + caps.clear_screen +
         "VEDADUDU needs a terminal of 80 x 24; this one is " + std::to_string(size.columns) +
         " x " + std::to_string(size.rows) + ".";
}

// The terminal is gone: its other side was closed (the SSH connection or
// the terminal window), and poll says so or the read gives nothing or EIO,
// before the SIGHUP the kernel sends for it, or without one where the
// program does not lead the terminal's session. The program ends as that
// signal ends it (129), never as an input that ended.
int HungUp() {
  if (PendingSignal() == 0) NoteSignal(SIGHUP);
  return kKeyInterrupted;
}

}  // namespace

std::string CursorBelowText(const Screen& screen, ScreenWindow window) {
  int row = window.rows;
  while (row > 0 && screen.RowLength(window.first_row + row - 1) == 0) --row;
  if (row == window.rows) return "\x1b[" + std::to_string(window.rows) + "H\r\n";
  return "\x1b[" + std::to_string(row + 1) + "H";
}

TerminalBackend::TerminalBackend(std::unique_ptr<TerminalSession> session)
    : session_(std::move(session)), decoder_(session_->description().keys) {}

bool TerminalBackend::NoteResize() {
  if (!session_->TakeResize()) return false;
  shown_.reset();
  notice_shown_for_.reset();
  return true;
}

void TerminalBackend::Present(const Screen& screen) {
  NoteResize();
  const WindowSize size = session_->Size();
  if (TooSmall(size)) {
    if (notice_shown_for_ != size) {
      session_->Write(SizeNotice(session_->description().caps, size));
      notice_shown_for_ = size;
      shown_.reset();
    }
    return;
  }
  notice_shown_for_.reset();
  // A move of the window changes every row the terminal shows: drawn anew.
  const ScreenWindow window = WindowOnto(screen, size.rows);
  if (window != window_) shown_.reset();
  window_ = window;
  Rendered r = RenderScreen(shown_, screen, session_->description().caps, window);
  if (session_->Write(r.bytes)) {
    shown_ = r.frame;
  } else {
    shown_.reset();  // not all of it was taken: what the terminal shows is unknown
  }
}

int TerminalBackend::ReadKey(const Screen& screen) {
  Present(screen);
  const sigset_t wait_signals = TerminalWaitSignals();
  for (;;) {
    // While the size notice stands in for the screen, keys are dropped: the
    // operator could not see what they would answer.
    if (notice_shown_for_) decoder_.DropKeys();
    if (decoder_.HasKey()) break;
    // The signals are held from the check until ppoll waits, so that one
    // arriving in between still wakes the wait instead of being missed.
    sigset_t unblocked;
    pthread_sigmask(SIG_BLOCK, &wait_signals, &unblocked);
    if (PendingSignal() != 0) {
      pthread_sigmask(SIG_SETMASK, &unblocked, nullptr);
      return kKeyInterrupted;
    }
    if (TakeStopRequest()) {
      pthread_sigmask(SIG_SETMASK, &unblocked, nullptr);
      StopAndContinue(screen);
      static_cast<void>(TakeContinued());  // the continue of this stop
      continue;
    }
    if (TakeContinued()) {
      pthread_sigmask(SIG_SETMASK, &unblocked, nullptr);
      Continued(screen);
      continue;
    }
    if (NoteResize()) {
      pthread_sigmask(SIG_SETMASK, &unblocked, nullptr);
      Present(screen);
      continue;
    }
    timespec timeout{};
    const timespec* timeout_or_none = nullptr;
    if (const auto deadline = decoder_.Deadline()) {
      const auto wait = std::max(*deadline - Now(), std::chrono::milliseconds(0));
      timeout.tv_sec = static_cast<time_t>(wait.count() / 1000);
      timeout.tv_nsec = static_cast<long>(wait.count() % 1000 * 1'000'000);
      timeout_or_none = &timeout;
    }
    pollfd input{session_->in_fd(), POLLIN, 0};
    const int ready = ppoll(&input, 1, timeout_or_none, &unblocked);
    const int poll_error = errno;
    pthread_sigmask(SIG_SETMASK, &unblocked, nullptr);
    if (ready < 0) {
      if (poll_error == EINTR) continue;  // the loop looks at what arrived
      return kKeyInputEnded;
    }
    if (ready == 0) {
      decoder_.Tick(Now());
      continue;
    }
    if ((input.revents & POLLIN) == 0) return HungUp();  // POLLHUP or POLLERR
    char bytes[256];
    const ssize_t n = read(session_->in_fd(), bytes, sizeof bytes);
    if (n > 0) {
      decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(n)), Now());
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      return HungUp();  // (EAGAIN: the descriptor is shared with non-blocking output)
    }
  }
  return decoder_.TakeKey();
}

void TerminalBackend::Bell() { session_->Write(session_->description().bell); }

void TerminalBackend::StopAndContinue(const Screen& screen) {
  if (session_->description().leave_full_screen.empty() && shown_) {
    session_->Write(CursorBelowText(screen, window_));
  }
  session_->Suspend();
  StopThisProcess();
  Continued(screen);
}

void TerminalBackend::Continued(const Screen& screen) {
  session_->Resume();
  shown_.reset();
  notice_shown_for_.reset();
  Present(screen);
}

void TerminalBackend::Finish(const Screen& last, EndKind kind) {
  if (session_->description().leave_full_screen.empty()) {
    // Without an alternate screen the terminal keeps what it shows at the end:
    // the program's final screen (after the normal end, the screen saved at
    // start-up), drawn in full, with the shell's prompt to follow below it.
    Present(last);
    if (kind != EndKind::kRestored || last.shape == CursorShape::kHidden) {
      session_->Write(CursorBelowText(last, window_));
    }
    session_->End(nullptr);
    return;
  }
  const bool keep_last = kind == EndKind::kLastScreen || kind == EndKind::kInputEnded;
  session_->End(keep_last ? &last : nullptr);
}

}  // namespace vedadudu
