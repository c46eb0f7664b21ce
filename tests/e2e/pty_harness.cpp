/*
 * Launches a program by fork and exec, either on a pseudo-terminal whose output feeds a libvterm
 * screen or with its standard streams on pipes, and collects what it writes and how it ends. Both
 * routes build an ExecImage before forking and finish the child in ExecChild. In PtyProgram,
 * ReadOutput moves bytes from the master descriptor into the emulator; the waits call it in a
 * loop, and the screen queries read the state it leaves. The emulator's replies and encoded keys
 * return through TerminalCallbacks::Output. RunHeadless instead runs one poll loop over the three
 * streams and then reaps the child.
 */
#include "pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ranges>
#include <set>
#include <thread>

extern char** environ;

namespace vedadudu::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// libvterm stores this value in the second cell of a double-width character.
constexpr std::uint32_t kWideCharContinuation = 0xFFFFFFFFu;
// The exit code a shell gives for a command it cannot start. Failures of the harness itself to
// fork, make a pipe or open a terminal are reported with it too.
constexpr int kExecFailed = 127;
constexpr milliseconds kReapPoll{5};

// Turns the time left into a timeout for poll. A negative timeout would make poll wait without
// limit, so a deadline 5 ms past gives 0. The upper bound keeps the value within int; callers
// loop, so a longer wait simply polls again.
int PollMillis(Clock::duration remaining) {
  auto ms = std::chrono::duration_cast<milliseconds>(remaining).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, 60'000));
}

// argv and envp for execve, built before fork so that the child only calls
// async-signal-safe functions.
struct ExecImage {
  std::string program;
  std::string working_dir;
  std::vector<std::string> arg_storage;
  std::vector<std::string> env_storage;
  // These point into arg_storage and env_storage, so an image must stay where it was built:
  // copying it would leave the copy pointing at the original's strings.
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::vector<int> closed;
  bool as_job;

  ExecImage(const LaunchOptions& options, bool on_terminal)
      : program(options.program.string()),
        working_dir(options.working_dir.string()),
        closed(options.closed_descriptors),
        as_job(options.as_job) {
    arg_storage.push_back(program);
    arg_storage.insert(arg_storage.end(), options.args.begin(), options.args.end());

    std::vector<std::pair<std::string, std::string>> set = options.env;
    std::set<std::string> removed(options.unset_env.begin(), options.unset_env.end());
    if (on_terminal) {
      // The emulated terminal is an xterm that speaks UTF-8, unless the test
      // removes TERM or LANG.
      if (removed.count("LANG") == 0) set.insert(set.begin(), {"LANG", "C.UTF-8"});
      if (removed.count("TERM") == 0) set.insert(set.begin(), {"TERM", "xterm-256color"});
      // LC_ALL and LC_CTYPE take precedence over LANG, so an inherited value would undo the UTF-8
      // setting. Only inherited entries are dropped; one given in the options' env is still set.
      removed.insert("LC_ALL");
      removed.insert("LC_CTYPE");
      // ncurses would believe these over the terminal's real size.
      removed.insert("LINES");
      removed.insert("COLUMNS");
    }
    // Names about to be set are dropped from the inherited environment as well, so that envp does
    // not hold two entries for one name.
    for (const auto& [name, value] : set) removed.insert(name);
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string_view text(*entry);
      std::string name(text.substr(0, text.find('=')));
      if (removed.count(name) == 0) env_storage.emplace_back(text);
    }
    // A later setting of the same name wins.
    std::set<std::string> seen;
    // Walking backwards meets the last setting of a name first; insert then fails for the earlier
    // ones and they are skipped.
    for (const auto& [name, value] : std::views::reverse(set)) {
      if (seen.insert(name).second) env_storage.push_back(name + "=" + value);
    }

    // Pointers are taken only now that both storage vectors are complete: growth moves the
    // strings, and a short string keeps its characters inside the object, so earlier pointers
    // would dangle.
    for (auto& arg : arg_storage) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto& entry : env_storage) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }
};

void WriteStderr(const char* text) {
  ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

// In the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void ExecChild(const ExecImage& image) {
  // Runs before execve, so a relative program path is looked up from the new working directory.
  if (!image.working_dir.empty() && chdir(image.working_dir.c_str()) != 0) {
    WriteStderr("pty_harness: cannot enter the working directory\n");
    _exit(kExecFailed);
  }
  // Dispositions set to "ignore" survive exec; the program must see its
  // signals as a shell would start it.
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Comes after the caller has set up the standard descriptors, since these may be among the ones
  // to close. With descriptor 2 closed, the message below for a failed execve goes nowhere, but
  // the exit code still tells.
  for (const int fd : image.closed) close(fd);
  execve(image.program.c_str(), image.argv.data(), image.envp.data());
  WriteStderr("pty_harness: cannot start the program\n");
  _exit(kExecFailed);
}

// In the child of forkpty, the session leader: runs the program as a job, the
// way a shell with job control does (its own process group, given the
// terminal before the program starts), tells the job's process id through
// `pid_pipe` and ends as the job ends. Async-signal-safe calls only.
[[noreturn]] void RunAsJob(const ExecImage& image, int pid_pipe) {
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    // A process group not yet in the foreground that takes the terminal
    // would be stopped by SIGTTOU; ExecChild unblocks it again.
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, nullptr);
    // Done before exec, so the program already owns the terminal at its first instruction and is
    // not stopped by SIGTTIN when it reads.
    tcsetpgrp(STDIN_FILENO, getpid());
    ExecChild(image);
  }
  if (job < 0) _exit(kExecFailed);
  setpgid(job, job);  // both sides, as a shell does, so that neither waits for the other
  // The terminal's hang-up reaches only the session's leader, which lives
  // on to tell how the job ended, passing nothing on (as some shells do).
  signal(SIGHUP, SIG_IGN);
  // Sent after setpgid, so the job's process group exists by the time the constructor learns the
  // process id.
  ssize_t ignored = write(pid_pipe, &job, sizeof job);
  (void)ignored;
  close(pid_pipe);
  int wstatus = 0;
  // Without WUNTRACED, waitpid does not return when the job merely stops, so the leader stays in
  // place through a stop and a continue.
  while (waitpid(job, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // The leader dies of the same signal as the job, so that waiting for the leader yields the job's
  // own ending. An ordinary exit code is passed on below in the same way.
  if (WIFSIGNALED(wstatus)) {
    signal(WTERMSIG(wstatus), SIG_DFL);
    raise(WTERMSIG(wstatus));
  }
  _exit(WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : kExecFailed);
}

// Waits for `pid` until `deadline`, then kills it.
ExitStatus WaitForPid(pid_t pid, Clock::time_point deadline) {
  int wstatus = 0;
  for (;;) {
    // Tried before the deadline is looked at, so a program that has already ended gives its real
    // status even when the deadline has passed.
    pid_t r = waitpid(pid, &wstatus, WNOHANG);
    if (r == pid) return StatusFromWait(wstatus);
    // There is no such child to wait for; the empty status makes Describe say "no status".
    if (r < 0 && errno != EINTR) return {};
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(kReapPoll);
  }
  kill(pid, SIGKILL);
  // SIGKILL cannot be caught, so this blocking wait ends soon and leaves no zombie. The status is
  // the true one: if the program ended by itself just before the kill, its exit code is kept
  // beside timed_out.
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  ExitStatus status = StatusFromWait(wstatus);
  status.timed_out = true;
  return status;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Encodes one code point in one to four bytes. U+2588 takes the three-byte branch: 0xE0 | 2, 0x80
// | 0x16 and 0x80 | 0x08 give E2 96 88.
void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string TrimRight(std::string text) {
  // For a text of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// ANSI colour order (1 red, 4 blue) to DOS order (1 blue, 4 red): bits 0 and
// 2 trade places, the bright bit stays.
int DosFromAnsi(int index) {
  // Cyan, 6 (binary 110), becomes 2 | 1 = 3; bright blue, 12 (1100), becomes 8 | 1 = 9.
  return (index & 8) | ((index & 1) << 2) | (index & 2) | ((index & 4) >> 2);
}

int ColorIndex(const VTermColor& color, bool is_fg) {
  // Tested first because libvterm marks a default colour with a flag on top of an indexed or RGB
  // value, which would otherwise be returned as a colour the program chose.
  if (is_fg ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) {
    return CellColor::kDefault;
  }
  if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
  return CellColor::kRgb;
}

VTermKey ToVTermKey(Key key) {
  switch (key) {
    case Key::kEnter:
      return VTERM_KEY_ENTER;
    case Key::kTab:
      return VTERM_KEY_TAB;
    case Key::kBackspace:
      return VTERM_KEY_BACKSPACE;
    case Key::kEscape:
      return VTERM_KEY_ESCAPE;
    case Key::kUp:
      return VTERM_KEY_UP;
    case Key::kDown:
      return VTERM_KEY_DOWN;
    case Key::kLeft:
      return VTERM_KEY_LEFT;
    case Key::kRight:
      return VTERM_KEY_RIGHT;
    case Key::kInsert:
      return VTERM_KEY_INS;
    case Key::kDelete:
      return VTERM_KEY_DEL;
    case Key::kHome:
      return VTERM_KEY_HOME;
    case Key::kEnd:
      return VTERM_KEY_END;
    case Key::kPageUp:
      return VTERM_KEY_PAGEUP;
    case Key::kPageDown:
      return VTERM_KEY_PAGEDOWN;
    default:
      break;
  }
  // Relies on the function keys standing last and in order in Key: kF1 gives 1 and kF10 gives 10.
  // A new key that is not a function key needs a case above, or it would be computed as one.
  const int function_number = static_cast<int>(key) - static_cast<int>(Key::kF1) + 1;
  return static_cast<VTermKey>(VTERM_KEY_FUNCTION(function_number));
}

}  // namespace

// A status that is neither an exit nor a death by signal leaves the defaults, which Describe shows
// as "no status".
ExitStatus StatusFromWait(int wstatus) {
  ExitStatus status;
  if (WIFEXITED(wstatus)) {
    status.exited = true;
    status.exit_code = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    status.signal = WTERMSIG(wstatus);
  }
  return status;
}

// libvterm calls back through these with the PtyProgram as `user`.
struct TerminalCallbacks {
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<PtyProgram*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      self->cursor_visible_ = value->boolean != 0;
    } else if (prop == VTERM_PROP_CURSORSHAPE) {
      switch (value->number) {
        case VTERM_PROP_CURSORSHAPE_UNDERLINE:
          self->cursor_shape_ = CursorShape::kUnderline;
          break;
        case VTERM_PROP_CURSORSHAPE_BAR_LEFT:
          self->cursor_shape_ = CursorShape::kBar;
          break;
        default:
          self->cursor_shape_ = CursorShape::kBlock;
          break;
      }
    }
    return 1;
  }
  // What the terminal itself sends: encoded keys and answers to queries.
  static void Output(const char* bytes, std::size_t len, void* user) {
    auto* self = static_cast<PtyProgram*>(user);
    // Set only while EncodedKey runs. Otherwise the bytes go to the program, including answers to
    // queries that arrive while ReadOutput is feeding the emulator, so WriteToProgram can be
    // entered from within ReadOutput.
    if (self->captured_keys_ != nullptr) {
      self->captured_keys_->append(bytes, len);
    } else {
      self->WriteToProgram(std::string_view(bytes, len));
    }
  }
  static const VTermScreenCallbacks kScreen;
};

const VTermScreenCallbacks TerminalCallbacks::kScreen = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = &TerminalCallbacks::SetTermProp,
    .bell = nullptr,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};

std::string Describe(const ExitStatus& status) {
  std::string text;
  if (status.exited) {
    text = "exit code " + std::to_string(status.exit_code);
  } else if (status.signal != 0) {
    text = "ended by signal " + std::to_string(status.signal);
  } else {
    text = "no status";
  }
  if (status.timed_out) text += " (killed at the deadline)";
  return text;
}

// Gives -1 for a colour with no DOS number: palette entries 16 to 255 and RGB. Bold ANSI blue, 4,
// becomes 1 and then 9; a colour that is already bright is not raised again, and the default stays
// 7 even when bold.
int CellColor::DosForeground() const {
  if (fg == kDefault) return 7;
  if (fg < 0 || fg > 15) return -1;
  int dos = DosFromAnsi(fg);
  if (bold && dos < 8) dos += 8;
  return dos;
}

int CellColor::DosBackground() const {
  if (bg == kDefault) return 0;
  if (bg < 0 || bg > 15) return -1;
  return DosFromAnsi(bg);
}

PtyProgram::PtyProgram(LaunchOptions options) : options_(std::move(options)) {
  // A write to a program that has gone must fail with an error rather than end the test process.
  signal(SIGPIPE, SIG_IGN);
  vt_ = vterm_new(options_.rows, options_.cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &TerminalCallbacks::Output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, options_.alt_screen ? 1 : 0);
  vterm_screen_set_callbacks(screen_, &TerminalCallbacks::kScreen, this);
  vterm_screen_reset(screen_, 1);
  // Fed in before the fork, so it is on the screen ahead of the program's first byte, and it is
  // not counted in output_ or bytes_written_.
  if (!options_.shown_before.empty()) {
    vterm_input_write(vt_, options_.shown_before.data(), options_.shown_before.size());
  }

  const ExecImage image(options_, /*on_terminal=*/true);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options_.rows);
  size.ws_col = static_cast<unsigned short>(options_.cols);
  std::array<int, 2> job_pid{-1, -1};
  if (options_.as_job && pipe2(job_pid.data(), O_CLOEXEC) != 0) job_pid = {-1, -1};
  pid_ = forkpty(&master_fd_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    if (job_pid[1] >= 0) RunAsJob(image, job_pid[1]);
    ExecChild(image);
  }
  program_pid_ = pid_;
  // The parent's copy of the write end must go first: if the leader ends without reporting, the
  // read then sees the end of the pipe instead of blocking. In that case program_pid_ stays the
  // child's.
  if (job_pid[1] >= 0) {
    close(job_pid[1]);
    pid_t job = -1;
    if (pid_ > 0 && read(job_pid[0], &job, sizeof job) == sizeof job) program_pid_ = job;
    close(job_pid[0]);
  }
  // With output_closed_ and the status both set, later waits return at once and WaitForExit
  // reports this failure.
  if (pid_ < 0) {
    ExitStatus failed;
    failed.exited = true;
    failed.exit_code = kExecFailed;
    status_ = failed;
    output_closed_ = true;
    return;
  }
  // A program launched later must not inherit the master, or HangUp would not close its last copy.
  fcntl(master_fd_, F_SETFD, FD_CLOEXEC);
  SetNonBlocking(master_fd_);
}

PtyProgram::~PtyProgram() {
  // No status yet means the child has not been reaped, so its process id is still its own. For a
  // job, the program is killed separately, as killing the leader does not kill it.
  if (pid_ > 0 && !status_) {
    if (program_pid_ != pid_) kill(program_pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int wstatus = 0;
    while (waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_fd_ >= 0) close(master_fd_);
  vterm_free(vt_);
}

void PtyProgram::WriteToProgram(std::string_view bytes) {
  while (!bytes.empty() && master_fd_ >= 0) {
    ssize_t n = write(master_fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      // The program is not reading; read its output meanwhile so that it
      // cannot block on a full terminal either.
      ReadOutput(milliseconds{10});
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // the program's side is gone
    }
  }
}

void PtyProgram::Send(std::string_view bytes) { WriteToProgram(bytes); }

void PtyProgram::Press(Key key) { vterm_keyboard_key(vt_, ToVTermKey(key), VTERM_MOD_NONE); }

bool PtyProgram::ReadOutput(milliseconds wait) {
  if (output_closed_) return false;
  pollfd ready{master_fd_, POLLIN, 0};
  // A closed far side also makes poll return, through POLLHUP, and the read below then finds the
  // end.
  int r = poll(&ready, 1, static_cast<int>(wait.count()));
  if (r <= 0) return true;  // nothing yet, or interrupted
  std::array<char, 4096> buffer{};
  // Reads until EAGAIN, which needs the master to be non-blocking. Count, raw bytes and emulator
  // are updated together, so a wait's condition sees them in step.
  for (;;) {
    ssize_t n = read(master_fd_, buffer.data(), buffer.size());
    if (n > 0) {
      bytes_written_ += static_cast<std::size_t>(n);
      output_.append(buffer.data(), static_cast<std::size_t>(n));
      vterm_input_write(vt_, buffer.data(), static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    output_closed_ = true;  // EIO: every descriptor of the program's side is closed
    break;
  }
  return !output_closed_;
}

bool PtyProgram::WaitUntil(const std::function<bool()>& done, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Checked before reading, so a condition that already holds returns at once, even with a
    // timeout of 0.
    if (done()) return true;
    const auto now = Clock::now();
    if (output_closed_ || now >= deadline) return done();
    ReadOutput(milliseconds{PollMillis(deadline - now)});
  }
}

bool PtyProgram::WaitForText(std::string_view text, milliseconds timeout) {
  return WaitUntil(
      [&] {
        for (int row = 1; row <= options_.rows; ++row) {
          // Searches one row at a time with trailing blanks kept: text that wraps onto the next
          // row is not found, while text ending in blanks can be.
          if (RowCells(row).find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

bool PtyProgram::WaitForRow(int row, std::string_view text, milliseconds timeout) {
  return WaitUntil([&] { return Row(row) == text; }, timeout);
}

void PtyProgram::Settle(milliseconds quiet) {
  const auto deadline = Clock::now() + kDefaultTimeout;
  while (!output_closed_ && Clock::now() < deadline) {
    // ReadOutput returns as soon as bytes arrive, so new output starts the quiet period afresh.
    // The outer deadline bounds this for a program that keeps writing.
    const std::size_t before = bytes_written_;
    ReadOutput(quiet);
    if (bytes_written_ == before) return;
  }
}

std::string PtyProgram::RowCells(int row) const {
  std::string text;
  if (row < 1 || row > options_.rows) return text;
  for (int col = 0; col < options_.cols; ++col) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col}, &cell);
    // The first cell already gave the double-width character, so a position in the returned string
    // need not equal the screen column.
    if (cell.chars[0] == kWideCharContinuation) continue;
    if (cell.chars[0] == 0) {
      text += ' ';
      continue;
    }
    // Entries after the first are combining characters that share the cell.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      AppendUtf8(text, cell.chars[i]);
    }
  }
  return text;
}

std::string PtyProgram::Row(int row) const { return TrimRight(RowCells(row)); }

std::string PtyProgram::ScreenText() const {
  std::string text;
  for (int row = 1; row <= options_.rows; ++row) text += Row(row) + "\n";
  return text;
}

CellColor PtyProgram::Color(int row, int col) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  CellColor color;
  color.fg = ColorIndex(cell.fg, /*is_fg=*/true);
  color.bg = ColorIndex(cell.bg, /*is_fg=*/false);
  color.bold = cell.attrs.bold != 0;
  color.blink = cell.attrs.blink != 0;
  color.reverse = cell.attrs.reverse != 0;
  return color;
}

CellColor PtyProgram::Pen() const {
  const VTermState* state = vterm_obtain_state(vt_);
  VTermValue value{};
  CellColor pen;
  // The one value is reused for every attribute, so it has to be read before the next call
  // overwrites it.
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
  pen.fg = ColorIndex(value.color, /*is_fg=*/true);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
  pen.bg = ColorIndex(value.color, /*is_fg=*/false);
  vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &value);
  pen.bold = value.boolean != 0;
  vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &value);
  pen.blink = value.boolean != 0;
  vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &value);
  pen.reverse = value.boolean != 0;
  return pen;
}

std::string PtyProgram::EncodedKey(Key key) {
  std::string bytes;
  // Press calls Output before it returns, so the bytes are complete on the next line. The pointer
  // must be cleared again, since it refers to a local string and would also keep later keys from
  // the program.
  captured_keys_ = &bytes;
  Press(key);
  captured_keys_ = nullptr;
  return bytes;
}

termios PtyProgram::Modes() const {
  // The pty's two sides share one set of modes; they can be read from either.
  termios modes{};
  tcgetattr(master_fd_, &modes);
  return modes;
}

void PtyProgram::SetModes(const termios& modes) { tcsetattr(master_fd_, TCSANOW, &modes); }

void PtyProgram::ShowOnTerminal(std::string_view bytes) {
  // Goes straight to the emulator, so Output() and BytesWritten() do not include it.
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

bool PtyProgram::WaitForStopped(bool stopped, milliseconds timeout) {
  // The state is the letter after the parenthesised name in /proc/PID/stat.
  const std::string stat_path = "/proc/" + std::to_string(program_pid_) + "/stat";
  const auto is_stopped = [&] {
    const int fd = open(stat_path.c_str(), O_RDONLY | O_CLOEXEC);
    // A process that cannot be looked up counts as not stopped, so waiting for `stopped` false
    // also succeeds once the program is gone.
    if (fd < 0) return false;
    std::array<char, 512> text{};
    const ssize_t n = read(fd, text.data(), text.size() - 1);
    close(fd);
    if (n <= 0) return false;
    const std::string_view line(text.data(), static_cast<std::size_t>(n));
    // Searched from the end because the name may itself hold a parenthesis: in "12 (a) b) T 1" the
    // last one is followed by a blank and then the state.
    const auto name_end = line.rfind(')');
    return name_end != std::string_view::npos && name_end + 2 < line.size() &&
           line[name_end + 2] == 'T';
  };
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (is_stopped() == stopped) return true;
    if (Clock::now() >= deadline) return false;
    // Once the output is closed ReadOutput returns immediately, and the sleep keeps this loop from
    // spinning.
    if (!ReadOutput(milliseconds{10})) std::this_thread::sleep_for(milliseconds{10});
  }
}

void PtyProgram::Resize(int cols, int rows) {
  // RowCells, WaitForText and ScreenText take their bounds from options_. The emulator is resized
  // before the kernel is told, so the program's redraw lands on a screen of the new size.
  options_.rows = rows;
  options_.cols = cols;
  vterm_set_size(vt_, rows, cols);
  // The kernel tells the terminal's foreground process group (SIGWINCH).
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_fd_, TIOCSWINSZ, &size);
}

void PtyProgram::StopOutput() {
  // O_NOCTTY keeps the test process from taking this as its controlling terminal.
  const int side = open(ptsname(master_fd_), O_RDWR | O_NOCTTY);
  if (side < 0) return;
  tcflow(side, TCOOFF);
  close(side);  // held open, it would keep the end of the output from showing
}

void PtyProgram::HangUp() {
  if (master_fd_ >= 0) close(master_fd_);
  // Keeps the destructor from closing the descriptor again and ends the loop in WriteToProgram.
  // With output_closed_ set, WaitForExit goes straight to waiting for the process.
  master_fd_ = -1;
  output_closed_ = true;
}

std::pair<int, int> PtyProgram::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  // libvterm counts from 0, row first; the top left corner comes out as (1, 1), column first.
  return {pos.col + 1, pos.row + 1};
}

void PtyProgram::Reap(bool block) {
  if (status_ || pid_ <= 0) return;
  int wstatus = 0;
  pid_t r = waitpid(pid_, &wstatus, block ? 0 : WNOHANG);
  if (r == pid_) status_ = StatusFromWait(wstatus);
}

ExitStatus PtyProgram::WaitForExit(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Output is drained first because a program blocked on a full terminal could not end. Both steps
  // share one deadline, and a later call returns the stored status.
  WaitUntil([&] { return output_closed_; }, timeout);
  if (!status_ && pid_ > 0) status_ = WaitForPid(pid_, deadline);
  return *status_;
}

HeadlessResult RunHeadless(const LaunchOptions& options, std::string_view input,
                           milliseconds timeout) {
  signal(SIGPIPE, SIG_IGN);
  HeadlessResult result;
  std::array<int, 2> in{-1, -1};
  std::array<int, 2> out{-1, -1};
  std::array<int, 2> err{-1, -1};
  // Close-on-exec removes the child's originals at exec; the copies made by dup2 do not carry the
  // flag and so remain as its standard streams.
  if (pipe2(in.data(), O_CLOEXEC) != 0 || pipe2(out.data(), O_CLOEXEC) != 0 ||
      pipe2(err.data(), O_CLOEXEC) != 0) {
    result.status.exited = true;
    result.status.exit_code = kExecFailed;
    return result;
  }
  // One side on a pseudo-terminal, when asked: its other end stands for the
  // operator, who types the input or reads the output.
  int terminal = -1;
  int terminal_side = -1;
  if (options.input_on_terminal || options.output_on_terminal) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.cols);
    if (openpty(&terminal, &terminal_side, nullptr, nullptr, &size) != 0) {
      for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      result.status.exited = true;
      result.status.exit_code = kExecFailed;
      return result;
    }
    fcntl(terminal, F_SETFD, FD_CLOEXEC);
    fcntl(terminal_side, F_SETFD, FD_CLOEXEC);
  }
  const int output_file =
      options.output_file.empty() ? -1 : open(options.output_file.c_str(), O_WRONLY | O_CLOEXEC);
  const ExecImage image(options, /*on_terminal=*/false);
  const auto deadline = Clock::now() + timeout;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(options.input_on_terminal ? terminal_side : in[0], STDIN_FILENO);
    // With a file as output, the pipe's write end has no holder after the exec, so the poll loop
    // sees it end at once and `out` stays empty.
    if (output_file >= 0) {
      dup2(output_file, STDOUT_FILENO);
    } else {
      dup2(options.output_on_terminal ? terminal_side : out[1], STDOUT_FILENO);
    }
    dup2(err[1], STDERR_FILENO);
    ExecChild(image);
  }
  // The child's ends are closed here, or the reads below would not see the end of the output while
  // the parent itself held a write end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (terminal_side >= 0) close(terminal_side);
  if (output_file >= 0) close(output_file);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    if (terminal >= 0) close(terminal);
    result.status.exited = true;
    result.status.exit_code = kExecFailed;
    return result;
  }
  int to_child = in[1];
  int from_out = out[0];
  int from_err = err[0];
  if (options.input_on_terminal) {
    // Typed on the terminal, all at once; the terminal stays open to the end.
    close(to_child);
    to_child = -1;
    for (std::string_view left = input; !left.empty();) {
      const ssize_t n = write(terminal, left.data(), left.size());
      if (n <= 0) break;
      left.remove_prefix(static_cast<std::size_t>(n));
    }
    // Already delivered, so the poll loop has nothing left to send.
    input = {};
  }
  if (options.output_on_terminal) {
    close(from_out);
    from_out = terminal;
    terminal = -1;  // closed with from_out
  }
  if (to_child >= 0) SetNonBlocking(to_child);
  SetNonBlocking(from_out);
  SetNonBlocking(from_err);
  // Closed at once, so a program given no input reads the end of file straight away.
  if (input.empty() && to_child >= 0) {
    close(to_child);
    to_child = -1;
  }

  // Empties one descriptor. At its end, or on an error such as the EIO of a closed terminal, it
  // closes it and sets the caller's variable to -1, which is what ends the loop below.
  auto drain = [](int& fd, std::string& into) {
    std::array<char, 4096> buffer{};
    for (;;) {
      ssize_t n = read(fd, buffer.data(), buffer.size());
      if (n > 0) {
        into.append(buffer.data(), static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        return;
      } else {
        close(fd);
        fd = -1;
        return;
      }
    }
  };

  // Serves input and both outputs together, so that a program filling one pipe while the harness
  // waits on another cannot block both. poll skips descriptors of -1.
  while ((from_out >= 0 || from_err >= 0) && Clock::now() < deadline) {
    std::array<pollfd, 3> fds{pollfd{to_child, POLLOUT, 0}, pollfd{from_out, POLLIN, 0},
                              pollfd{from_err, POLLIN, 0}};
    int r = poll(fds.data(), fds.size(), PollMillis(deadline - Clock::now()));
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    if (to_child >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      ssize_t n = write(to_child, input.data(), input.size());
      if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
      // A program that has closed its input makes the write fail with EPIPE; the rest of the input
      // is then dropped and its output is still collected.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || input.empty()) {
        close(to_child);  // the end of the input is part of what the program is given
        to_child = -1;
      }
    }
    if (from_out >= 0 && fds[1].revents != 0) drain(from_out, result.out);
    if (from_err >= 0 && fds[2].revents != 0) drain(from_err, result.err);
  }
  for (int fd : {to_child, from_out, from_err}) {
    if (fd >= 0) close(fd);
  }
  // After a timeout in the loop the deadline is already past, so a program still running is killed
  // here.
  result.status = WaitForPid(pid, deadline);
  // Kept open until the program has ended, since closing it earlier would hang up the terminal it
  // reads from.
  if (terminal >= 0) close(terminal);
  return result;
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    // Blank lines are kept: "a\n\nb" gives "a", "" and "b". An empty text gives no lines, and a
    // '\r' before the '\n' stays in the line.
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace vedadudu::e2e
