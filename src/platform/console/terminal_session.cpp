#include "platform/console/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/console/terminfo.h"
#include "platform/signals.h"

namespace vedadudu {

namespace {

volatile std::sig_atomic_t window_resized = 0;

// The session that has taken the terminal over and not yet given it back.
TerminalSession* live_session = nullptr;

extern "C" void OnWindowChange(int /*signal_number*/) { window_resized = 1; }

// Terminals known to take DECSCUSR even where their terminfo entry lacks Ss.
bool XtermCompatible(std::string_view term) {
  constexpr std::string_view kFamilies[] = {"xterm",   "rxvt",    "screen",  "tmux", "alacritty",
                                            "kitty",   "foot",    "wezterm", "vte",  "gnome",
                                            "konsole", "contour", "mintty",  "st-"};
  for (const std::string_view family : kFamilies) {
    if (term.starts_with(family)) return true;
  }
  return false;
}

std::string TerminfoShape(const std::string& set_shape, int shape) {
  if (set_shape.empty()) return {};
  return TerminfoEntry::WithoutDelays(TerminfoEntry::WithParameter(set_shape, shape));
}

constexpr std::string_view kWhatToDo =
    "set TERM to this terminal's name, for example TERM=xterm-256color, and try again";

std::string Refusal(std::string_view why) {
  return std::string(why) + ": " + std::string(kWhatToDo);
}

// The descriptor the session writes to: the terminal opened once more, on an
// open file description of its own, without blocking. Writes then never hold
// the program up where a terminal reads nothing, and the shell's descriptor
// keeps its flags. -1 when the terminal has no name to open it by.
int OpenSameTerminal(const char* name, dev_t device) {
  const int fd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat ours {};
  if (fstat(fd, &ours) != 0 || ours.st_rdev != device) {
    close(fd);
    return -1;
  }
  return fd;
}

int OpenOwnOutput(int out_fd) {
  struct stat given {};
  if (fstat(out_fd, &given) != 0 || !S_ISCHR(given.st_mode)) return -1;
  // A pseudo-terminal's name follows from its device number (majors 136 to
  // 143, 256 minors each), which spares ttyname's search; the device of what
  // is opened is checked all the same.
  constexpr unsigned kPtsFirstMajor = 136;
  constexpr unsigned kPtsMajors = 8;
  const unsigned major_number = major(given.st_rdev);
  if (major_number >= kPtsFirstMajor && major_number < kPtsFirstMajor + kPtsMajors) {
    const std::string name =
        "/dev/pts/" + std::to_string((major_number - kPtsFirstMajor) * 256 + minor(given.st_rdev));
    if (const int fd = OpenSameTerminal(name.c_str(), given.st_rdev); fd >= 0) return fd;
  }
  const char* name = ttyname(out_fd);
  if (name == nullptr) return -1;
  return OpenSameTerminal(name, given.st_rdev);
}

// How long the end may wait for a terminal that takes no output before it
// gives up on the bytes that give the terminal back.
constexpr std::chrono::milliseconds kEndingGrace{250};

// DECSCUSR shapes: blinking like the PC's hardware cursor.
constexpr int kBlinkingBlock = 1;
constexpr int kBlinkingUnderline = 3;

}  // namespace

sigset_t TerminalWaitSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH}) {
    sigaddset(&set, signal_number);
  }
  return set;
}

std::optional<termios> TerminalModes(int fd) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return std::nullopt;
  return modes;
}

TerminfoReading ReadTerminfo(int fd) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return {std::nullopt, Refusal("TERM is not set")};
  const std::string named = "TERM=" + std::string(term);
  const TerminfoEntry entry(term, fd);
  if (entry.outcome() == TerminfoEntry::Outcome::kNoDatabase) {
    return {std::nullopt, Refusal("no terminfo database was found for " + named)};
  }
  // A generic entry (gn: "network", "unknown") stands for no terminal in
  // particular, which is no better than none.
  if (entry.outcome() == TerminfoEntry::Outcome::kNotFound || entry.Flag("gn")) {
    return {std::nullopt, Refusal(named + " is not in the terminfo database")};
  }
  if (entry.Flag("hc")) return {std::nullopt, Refusal(named + " is a printing terminal")};
  if (entry.String("cup").empty()) {
    return {std::nullopt, Refusal(named + " cannot move the cursor")};
  }
  TerminalDescription d;
  TerminalCaps& caps = d.caps;
  caps.colours = std::max(entry.Number("colors"), 0);
  caps.has_bold = !entry.String("bold").empty();
  caps.has_reverse = !entry.String("rev").empty();
  caps.has_blink = !entry.String("blink").empty();
  caps.back_colour_erase = entry.Flag("bce");
  caps.last_cell_scrolls = entry.Flag("am") && !entry.Flag("xenl");
  const auto sent = [&entry](const char* name) {
    return TerminfoEntry::WithoutDelays(entry.String(name));
  };
  caps.clear_screen = sent("clear");
  if (caps.clear_screen.empty()) caps.clear_screen = "\x1b[H\x1b[2J";
  caps.hide_cursor = sent("civis");
  caps.show_cursor = sent("cnorm");
  caps.very_visible_cursor = sent("cvvis");
  caps.reset_attributes = sent("sgr0");
  if (caps.reset_attributes.empty()) caps.reset_attributes = "\x1b[m";
  std::string set_shape = entry.String("Ss");
  if (set_shape.empty() && XtermCompatible(term)) set_shape = "\x1b[%p1%d q";
  caps.line_cursor = TerminfoShape(set_shape, kBlinkingUnderline);
  caps.block_cursor = TerminfoShape(set_shape, kBlinkingBlock);
  if (!set_shape.empty()) {
    caps.reset_cursor_shape = sent("Se");
    if (caps.reset_cursor_shape.empty()) caps.reset_cursor_shape = "\x1b[0 q";
  }
  d.enter_full_screen = sent("smcup");
  d.leave_full_screen = sent("rmcup");
  d.keypad_on = sent("smkx");
  d.keypad_off = sent("rmkx");
  if (std::string bel = sent("bel"); !bel.empty()) d.bell = bel;
  d.keys.reserve(TerminfoKeys().size());
  for (const TerminfoKey& k : TerminfoKeys()) {
    // The keys are what the terminal sends: no delay marks to take out.
    if (std::string bytes = entry.String(k.name); !bytes.empty()) {
      d.keys.push_back({std::move(bytes), k.key});
    }
  }
  return {std::move(d), {}};
}

TerminalDescription XtermDescription() {
  TerminalDescription d;
  d.caps = XtermCaps();
  d.enter_full_screen = "\x1b[?1049h\x1b[22;0;0t";
  d.leave_full_screen = "\x1b[?1049l\x1b[23;0;0t";
  d.keypad_on = "\x1b[?1h\x1b=";
  d.keypad_off = "\x1b[?1l\x1b>";
  return d;
}

std::string SessionResetBytes(const TerminalDescription& description) {
  const TerminalCaps& caps = description.caps;
  return caps.reset_attributes + caps.reset_cursor_shape + caps.show_cursor;
}

TerminalSession::TerminalSession(int in_fd, int out_fd, TerminalDescription description)
    : in_fd_(in_fd), out_fd_(out_fd), description_(std::move(description)) {}

std::unique_ptr<TerminalSession> TerminalSession::Start(int in_fd, int out_fd,
                                                        TerminalDescription description,
                                                        std::optional<termios> in_modes) {
  if (!in_modes) in_modes = TerminalModes(in_fd);
  if (!in_modes) return nullptr;
  const termios saved = *in_modes;
  termios raw = saved;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  // Output goes out as the renderer wrote it: a line feed only moves down.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // ISIG stays, so Ctrl-C raises SIGINT; Ctrl-\ and Ctrl-Z become plain keys
  // instead of a core dump or a stop with the terminal still in raw mode.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  // The session and the undo step for the modes exist before the modes are
  // changed, so that an end that cannot unwind (memory ran out) still finds
  // them to give the terminal back.
  std::unique_ptr<TerminalSession> session(
      new TerminalSession(in_fd, out_fd, std::move(description)));
  TerminalSession* s = session.get();
  s->saved_modes_ = saved;
  s->raw_modes_ = raw;
  s->undo_.emplace_back([s] { s->RestoreModes(); });
  live_session = s;
  if (tcsetattr(in_fd, TCSAFLUSH, &raw) != 0) return nullptr;

  if (const int own = OpenOwnOutput(out_fd); own >= 0) {
    s->out_fd_ = own;
    s->undo_.emplace_back([own] { close(own); });
  } else if (const int flags = fcntl(out_fd, F_GETFL); flags >= 0 && (flags & O_NONBLOCK) == 0) {
    // The shared descriptor, then, with its flags given back at the end.
    fcntl(out_fd, F_SETFL, flags | O_NONBLOCK);
    s->shared_flags_ = flags;
    s->undo_.emplace_back([out_fd, flags] { fcntl(out_fd, F_SETFL, flags); });
  }

  struct sigaction on_resize {};
  struct sigaction previous {};
  on_resize.sa_handler = OnWindowChange;
  sigemptyset(&on_resize.sa_mask);
  on_resize.sa_flags = 0;  // no SA_RESTART: a blocked poll wakes up to redraw
  window_resized = 0;
  sigaction(SIGWINCH, &on_resize, &previous);
  session->undo_.emplace_back([previous] { sigaction(SIGWINCH, &previous, nullptr); });

  s->start_bytes_ = s->description_.enter_full_screen;
  s->undo_.emplace_back([s] {
    s->Write(s->description_.leave_full_screen);
    s->Write(s->last_screen_text_);
  });
  s->start_bytes_ += s->description_.keypad_on;
  s->undo_.emplace_back([s] { s->Write(s->description_.keypad_off); });
  s->undo_.emplace_back([s] { s->Write(SessionResetBytes(s->description_)); });
  return session;
}

void TerminalSession::RestoreModes() {
  // Waiting for the output to drain would hang on a terminal that takes none.
  tcsetattr(in_fd_, stalled_ ? TCSANOW : TCSADRAIN, &saved_modes_);
}

void TerminalSession::Suspend() {
  if (undo_.empty()) return;  // ended
  // What the end writes, but for the last screen.
  Write(SessionResetBytes(description_));
  Write(description_.keypad_off);
  Write(description_.leave_full_screen);
  if (shared_flags_) fcntl(out_fd_, F_SETFL, *shared_flags_);
  RestoreModes();
}

void TerminalSession::Resume() {
  if (undo_.empty()) return;
  if (shared_flags_) fcntl(out_fd_, F_SETFL, *shared_flags_ | O_NONBLOCK);
  // Keys typed since the continue are kept, as curses keeps them.
  tcsetattr(in_fd_, TCSADRAIN, &raw_modes_);
  start_bytes_ = description_.enter_full_screen + description_.keypad_on;
}

TerminalSession::~TerminalSession() { End(nullptr); }

bool TerminalSession::Write(std::string_view bytes) {
  if (!start_bytes_.empty()) {
    std::string first = std::move(start_bytes_);
    start_bytes_.clear();
    first += bytes;
    return Write(first);
  }
  while (!bytes.empty() && !broken_) {
    const ssize_t n = write(out_fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!AwaitRoom()) {
        stalled_ = true;
        return false;
      }
    } else {
      broken_ = true;
    }
  }
  return !broken_;
}

bool TerminalSession::AwaitRoom() {
  const sigset_t wait_signals = TerminalWaitSignals();
  sigset_t unblocked;
  pthread_sigmask(SIG_BLOCK, &wait_signals, &unblocked);
  bool room = false;
  for (;;) {
    timespec timeout{};
    const timespec* timeout_or_none = nullptr;
    if (PendingSignal() != 0) {
      // The program is about to end: the terminal gets a short while to take
      // the rest, once, and then none at all.
      const auto now = std::chrono::steady_clock::now();
      if (!ending_deadline_) ending_deadline_ = now + kEndingGrace;
      const auto left =
          std::chrono::duration_cast<std::chrono::nanoseconds>(*ending_deadline_ - now);
      if (left.count() <= 0) break;
      timeout.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
      timeout_or_none = &timeout;
    }
    // Ready for writing, or gone (an error shows in the next write).
    pollfd output{out_fd_, POLLOUT, 0};
    const int ready = ppoll(&output, 1, timeout_or_none, &unblocked);
    if (ready > 0) {
      room = true;
      break;
    }
    if (ready < 0 && errno != EINTR) break;
  }
  pthread_sigmask(SIG_SETMASK, &unblocked, nullptr);
  return room;
}

WindowSize TerminalSession::Size() const {
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return {};
  return {ws.ws_col, ws.ws_row};
}

bool TerminalSession::TakeResize() {
  if (window_resized == 0) return false;
  window_resized = 0;
  return true;
}

void EndLiveTerminalSession() {
  if (live_session != nullptr) live_session->End(nullptr);
}

void TerminalSession::End(const Screen* last_screen) {
  if (last_screen != nullptr) last_screen_text_ = RenderLastScreen(*last_screen, description_.caps);
  while (!undo_.empty()) {
    const std::function<void()> step = std::move(undo_.back());
    undo_.pop_back();
    step();
  }
  if (live_session == this) live_session = nullptr;
}

}  // namespace vedadudu
