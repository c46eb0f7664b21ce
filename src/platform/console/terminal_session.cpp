#include "platform/console/terminal_session.h"

#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
// term.h names every capability as a macro; these collide with ordinary words.
#undef bell
#undef clear_screen
#undef columns
#undef lines

namespace vedadudu {

namespace {

volatile std::sig_atomic_t window_resized = 0;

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

std::string TerminfoString(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

std::string TerminfoShape(const std::string& set_shape, int shape) {
  if (set_shape.empty()) return {};
  const char* s = tiparm(set_shape.c_str(), shape);
  return s == nullptr ? std::string() : std::string(s);
}

// DECSCUSR shapes: blinking like the PC's hardware cursor.
constexpr int kBlinkingBlock = 1;
constexpr int kBlinkingUnderline = 3;

}  // namespace

std::optional<TerminalDescription> ReadTerminfo(int fd) {
  int error = 0;
  if (setupterm(nullptr, fd, &error) != OK) return std::nullopt;
  TerminalDescription d;
  const bool can_address = !TerminfoString("cup").empty();
  TerminalCaps& caps = d.caps;
  caps.colours = std::max(tigetnum("colors"), 0);
  caps.back_colour_erase = tigetflag("bce") > 0;
  caps.last_cell_scrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  caps.clear_screen = TerminfoString("clear");
  if (caps.clear_screen.empty()) caps.clear_screen = "\x1b[H\x1b[2J";
  caps.hide_cursor = TerminfoString("civis");
  caps.show_cursor = TerminfoString("cnorm");
  caps.very_visible_cursor = TerminfoString("cvvis");
  caps.reset_attributes = TerminfoString("sgr0");
  if (caps.reset_attributes.empty()) caps.reset_attributes = "\x1b[m";
  std::string set_shape = TerminfoString("Ss");
  const char* term = std::getenv("TERM");
  if (set_shape.empty() && term != nullptr && XtermCompatible(term)) set_shape = "\x1b[%p1%d q";
  caps.line_cursor = TerminfoShape(set_shape, kBlinkingUnderline);
  caps.block_cursor = TerminfoShape(set_shape, kBlinkingBlock);
  if (!set_shape.empty()) {
    caps.reset_cursor_shape = TerminfoString("Se");
    if (caps.reset_cursor_shape.empty()) caps.reset_cursor_shape = "\x1b[0 q";
  }
  d.enter_full_screen = TerminfoString("smcup");
  d.leave_full_screen = TerminfoString("rmcup");
  d.keypad_on = TerminfoString("smkx");
  d.keypad_off = TerminfoString("rmkx");
  if (std::string bel = TerminfoString("bel"); !bel.empty()) d.bell = bel;
  for (const TerminfoKey& k : TerminfoKeys()) {
    if (std::string bytes = TerminfoString(k.name); !bytes.empty()) {
      d.keys.push_back({std::move(bytes), k.key});
    }
  }
  del_curterm(cur_term);
  if (!can_address) return std::nullopt;
  return d;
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
                                                        TerminalDescription description) {
  termios saved{};
  if (tcgetattr(in_fd, &saved) != 0) return nullptr;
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
  if (tcsetattr(in_fd, TCSAFLUSH, &raw) != 0) return nullptr;

  std::unique_ptr<TerminalSession> session(
      new TerminalSession(in_fd, out_fd, std::move(description)));
  session->undo_.push_back([in_fd, saved] { tcsetattr(in_fd, TCSADRAIN, &saved); });

  struct sigaction on_resize {};
  struct sigaction previous {};
  on_resize.sa_handler = OnWindowChange;
  sigemptyset(&on_resize.sa_mask);
  on_resize.sa_flags = 0;  // no SA_RESTART: a blocked poll wakes up to redraw
  window_resized = 0;
  sigaction(SIGWINCH, &on_resize, &previous);
  session->undo_.push_back([previous] { sigaction(SIGWINCH, &previous, nullptr); });

  TerminalSession* s = session.get();
  s->Write(s->description_.enter_full_screen);
  s->undo_.push_back([s] {
    s->Write(s->description_.leave_full_screen);
    s->Write(s->last_screen_text_);
  });
  s->Write(s->description_.keypad_on);
  s->undo_.push_back([s] { s->Write(s->description_.keypad_off); });
  s->undo_.push_back([s] { s->Write(SessionResetBytes(s->description_)); });
  return session;
}

TerminalSession::~TerminalSession() { End(nullptr); }

bool TerminalSession::Write(std::string_view bytes) {
  while (!bytes.empty() && !broken_) {
    const ssize_t n = write(out_fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{out_fd_, POLLOUT, 0};
      poll(&p, 1, -1);
    } else {
      broken_ = true;
    }
  }
  return !broken_;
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

void TerminalSession::End(const Screen* last_screen) {
  if (last_screen != nullptr) last_screen_text_ = RenderLastScreen(*last_screen, description_.caps);
  while (!undo_.empty()) {
    const std::function<void()> step = std::move(undo_.back());
    undo_.pop_back();
    step();
  }
}

}  // namespace vedadudu
