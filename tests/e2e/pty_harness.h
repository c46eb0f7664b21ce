// Drives the real vedadudu executable from outside, as an operator would.
//
// PtyProgram starts it on a pseudo-terminal (80 x 25 unless the options say
// otherwise) with TERM=xterm-256color and runs everything it writes through
// libvterm, a terminal emulator, so a test reads what an operator would see: row texts as UTF-8,
// cell colours, the cursor. Keys go in either as raw bytes or as named keys that the emulator
// encodes the way a real terminal does in the mode the program set (an arrow
// is ESC O A once the program has asked for application cursor keys).
//
// RunHeadless starts it with pipes in place of a terminal: standard input
// holds the given bytes and is then closed, standard output and standard error
// are collected.
//
// Every wait has a deadline; a program that outlives it is killed and the
// result says so, so a hanging program fails a test instead of stalling it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace vedadudu::e2e {

using std::chrono::milliseconds;

// Long enough for a sanitizer build on a busy machine; a passing test never
// waits this long.
inline constexpr milliseconds kDefaultTimeout{15000};

struct LaunchOptions {
  std::filesystem::path program;
  std::filesystem::path working_dir;  // empty: the test's own
  std::vector<std::string> args;
  // Set on top of the inherited environment. A PtyProgram first sets
  // TERM=xterm-256color and LANG=C.UTF-8 and removes LC_ALL, LC_CTYPE, LINES
  // and COLUMNS, so the program sees the terminal that is emulated.
  std::vector<std::pair<std::string, std::string>> env;
  std::vector<std::string> unset_env;
  int rows = 25;
  int cols = 80;
  // Emulate the terminal's alternate screen, as xterm does; with it off, the
  // last frame the program drew stays on the emulated screen after it ends.
  bool alt_screen = true;
  // Bytes shown on the emulated terminal before the program starts, standing
  // for what the operator's shell had on the screen.
  std::string shown_before;
  // RunHeadless only: standard input (with the input typed on it) or standard
  // output (collected as `out`) is a pseudo-terminal instead of a pipe.
  bool input_on_terminal = false;
  bool output_on_terminal = false;
  // RunHeadless only: standard output is this file (/dev/full, say), opened
  // for writing, instead of a pipe; `out` stays empty.
  std::filesystem::path output_file;
  // PtyProgram only: the program runs as a shell with job control runs it,
  // in a process group of its own that has the terminal, below a session
  // leader standing for the shell. Only then does SIGTSTP stop it: the
  // session leader's own group is orphaned, and the kernel drops the
  // terminal's stop signals sent to an orphaned group.
  bool as_job = false;
  // Descriptors closed in the program as it starts (0, 1 or 2: a standard
  // one closed, as `vedadudu install >&-` starts it).
  std::vector<int> closed_descriptors;
};

struct ExitStatus {
  bool exited = false;     // ended by itself with an exit code
  int exit_code = -1;      // valid when exited
  int signal = 0;          // the signal that ended it, or 0
  bool timed_out = false;  // still running at the deadline and killed
};
std::string Describe(const ExitStatus& status);
// The status that waitpid reported, as an ExitStatus.
ExitStatus StatusFromWait(int wstatus);

// A cell's colours as the terminal holds them.
struct CellColor {
  static constexpr int kDefault = -1;  // the terminal's default colour
  static constexpr int kRgb = -2;      // a 24-bit colour
  int fg = kDefault;                   // palette index 0-255, kDefault or kRgb
  int bg = kDefault;
  bool bold = false;
  bool blink = false;
  bool reverse = false;

  // The DOS colour numbers the cell stands for (1 blue, 4 red; bright
  // foregrounds 8-15, shown as bold on an 8-colour terminal). The default
  // foreground counts as 7 and the default background as 0.
  [[nodiscard]] int DosForeground() const;
  [[nodiscard]] int DosBackground() const;
};

// Keys that the terminal encodes itself.
enum class Key {
  kEnter,
  kTab,
  kBackspace,
  kEscape,
  kUp,
  kDown,
  kLeft,
  kRight,
  kInsert,
  kDelete,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
};

enum class CursorShape { kBlock, kUnderline, kBar };

class PtyProgram {
 public:
  // Starts the program. A failure to start shows as an exit code of 127.
  explicit PtyProgram(LaunchOptions options);
  ~PtyProgram();  // kills the program if it still runs
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // Raw bytes, as if typed: "i", "\r", "\x1b[A".
  void Send(std::string_view bytes);
  // A named key, encoded by the emulator for the program's current modes.
  void Press(Key key);

  // Reads what the program writes until `done` holds, the program has ended
  // and all its output is read, or the deadline passes. Returns `done()`.
  bool WaitUntil(const std::function<bool()>& done, milliseconds timeout = kDefaultTimeout);
  // Waits until `text` (UTF-8) stands anywhere on the screen.
  bool WaitForText(std::string_view text, milliseconds timeout = kDefaultTimeout);
  // Waits until row `row` (1-based), trailing blanks removed, equals `text`.
  bool WaitForRow(int row, std::string_view text, milliseconds timeout = kDefaultTimeout);
  // Reads whatever arrives within `quiet` and returns when nothing has for
  // that long: for checks that something does NOT appear.
  void Settle(milliseconds quiet = milliseconds{300});

  // Row `row` (1-based) as UTF-8, trailing blanks removed / all columns.
  [[nodiscard]] std::string Row(int row) const;
  [[nodiscard]] std::string RowCells(int row) const;
  // All rows, trimmed, each followed by '\n': for failure messages.
  [[nodiscard]] std::string ScreenText() const;
  // The colours of the cell at 1-based column `col` of row `row`.
  [[nodiscard]] CellColor Color(int row, int col) const;
  // The colours and attributes the terminal would write the next text in.
  [[nodiscard]] CellColor Pen() const;
  // What the terminal sends for `key` in its current modes (the program is
  // not sent it): ESC [ A for Up in normal cursor-key mode, ESC O A in
  // application mode.
  [[nodiscard]] std::string EncodedKey(Key key);
  // The modes of the program's side of the terminal (echo, canonical input ...).
  [[nodiscard]] termios Modes() const;
  // Sets the modes of the terminal, as a shell does when it takes the
  // terminal back from a stopped job.
  void SetModes(const termios& modes);
  // Shows `bytes` on the emulated terminal as if another program (the shell)
  // had written them; the program is not told.
  void ShowOnTerminal(std::string_view bytes);
  // Waits until the program is stopped (`stopped`) or runs again, reading
  // its output meanwhile.
  bool WaitForStopped(bool stopped, milliseconds timeout = kDefaultTimeout);
  // Gives the terminal a new size, as a window resized by its operator: the
  // emulated screen takes it, and the program is sent SIGWINCH.
  void Resize(int cols, int rows);
  // Stops the terminal from taking the program's output, as a terminal that
  // reads nothing (or Ctrl-S with flow control) does: its writes then block.
  void StopOutput();
  // Closes the terminal's side of the pseudo-terminal, as a terminal window
  // or an SSH connection that goes away does: the kernel hangs the program's
  // side up. Nothing more is read from it.
  void HangUp();

  // Cursor position, 1-based (column, row), and visibility.
  [[nodiscard]] std::pair<int, int> Cursor() const;
  [[nodiscard]] bool CursorVisible() const { return cursor_visible_; }
  [[nodiscard]] CursorShape Shape() const { return cursor_shape_; }

  // Waits for the end, reading all output first.
  ExitStatus WaitForExit(milliseconds timeout = kDefaultTimeout);
  [[nodiscard]] bool Running() const { return !status_.has_value(); }
  // Whether the program's side of the terminal is closed (it has ended, or
  // closed it): nothing more will arrive.
  [[nodiscard]] bool OutputEnded() const { return output_closed_; }
  // The program's process, for sending it signals.
  [[nodiscard]] pid_t Pid() const { return program_pid_; }

  // Bytes the program has written to the terminal so far: their count, and
  // the bytes themselves as they came.
  [[nodiscard]] std::size_t BytesWritten() const { return bytes_written_; }
  [[nodiscard]] const std::string& Output() const { return output_; }

 private:
  friend struct TerminalCallbacks;
  // Reads available output, waiting at most `wait`. False once the
  // terminal's other side is closed and everything has been read.
  bool ReadOutput(milliseconds wait);
  // Collects the exit status once the program has ended (waiting for it
  // when `block`).
  void Reap(bool block);
  void WriteToProgram(std::string_view bytes);

  LaunchOptions options_;
  int master_fd_ = -1;
  pid_t pid_ = -1;          // the child: the program, or the session leader of a job
  pid_t program_pid_ = -1;  // the program itself
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool output_closed_ = false;
  bool cursor_visible_ = true;
  CursorShape cursor_shape_ = CursorShape::kBlock;
  std::size_t bytes_written_ = 0;
  std::string output_;
  std::string* captured_keys_ = nullptr;  // EncodedKey's: where the terminal's output goes
  std::optional<ExitStatus> status_;
};

struct HeadlessResult {
  ExitStatus status;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the program with `input` as its whole standard input.
HeadlessResult RunHeadless(const LaunchOptions& options, std::string_view input,
                           milliseconds timeout = kDefaultTimeout);

// Splits text into lines at '\n' (a final '\n' ends the last line, it does not
// start another).
std::vector<std::string> Lines(std::string_view text);

}  // namespace vedadudu::e2e
