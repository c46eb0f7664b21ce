// The terminal session: taking over a terminal for the program's full screen
// and giving it back. Raw input (Ctrl-C still raises SIGINT, which the program
// acts on at its next wait), the terminal's alternate screen, the keypad in
// the mode terminfo's key strings describe, and an undo list that runs on
// every end so that the terminal is always left usable.
#pragma once

#include <termios.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/key_decoder.h"
#include "platform/console/renderer.h"
#include "platform/console/screen.h"

namespace vedadudu {

// Everything the terminal back end needs to know about a terminal.
struct TerminalDescription {
  TerminalCaps caps;
  std::string enter_full_screen;  // smcup
  std::string leave_full_screen;  // rmcup
  std::string keypad_on;          // smkx
  std::string keypad_off;         // rmkx
  std::string bell = "\a";        // bel
  std::vector<KeyString> keys;    // the terminfo key strings
};

// What terminfo says of the terminal TERM names: its description, or none
// and the reason, one line for standard error that names TERM and what to do,
// when TERM is unset, unknown, generic or names a printing terminal or one
// that cannot address its cursor ("dumb"). `fd` is the terminal the program
// writes to.
struct TerminfoReading {
  std::optional<TerminalDescription> description;
  std::string refusal;
};
[[nodiscard]] TerminfoReading ReadTerminfo(int fd);

// The modes of the terminal on `fd`; none where it is not a terminal.
[[nodiscard]] std::optional<termios> TerminalModes(int fd);

// The signals that end a wait of the terminal back end (platform/signals.h:
// the ends, a stop and a continue) and the window's resize.
[[nodiscard]] sigset_t TerminalWaitSignals();

// The fixed xterm-256color description, for tests.
[[nodiscard]] TerminalDescription XtermDescription();

// The undo bytes for what the renderer may have changed: colours, cursor
// visibility and shape.
[[nodiscard]] std::string SessionResetBytes(const TerminalDescription& description);

// Gives back the terminal of a session that has not ended, for an end that
// cannot unwind to its owner (memory ran out); does nothing without one.
void EndLiveTerminalSession();

struct WindowSize {
  int columns = kScreenColumns;
  int rows = kScreenRows;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

class TerminalSession {
 public:
  // Takes over the terminal on `in_fd` (keyboard) and `out_fd` (screen).
  // `in_modes` are the keyboard terminal's modes where they were read
  // already (they are restored at the end), else they are read here. None
  // when the terminal's modes cannot be read or set.
  static std::unique_ptr<TerminalSession> Start(int in_fd, int out_fd,
                                                TerminalDescription description,
                                                std::optional<termios> in_modes = std::nullopt);
  // Gives the terminal back if End has not run.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Writes all of `bytes`, across partial writes and interruptions, waiting
  // while the terminal takes no output. False once the terminal is gone (a
  // hang-up; later writes are then skipped), and false with the rest of
  // `bytes` dropped when the terminal still takes nothing while an
  // interrupting signal waits to end the program: the end is then never held
  // up for longer than a quarter of a second in all.
  bool Write(std::string_view bytes);

  [[nodiscard]] WindowSize Size() const;
  // True once after each change of the window size.
  bool TakeResize();

  // Gives the terminal back for a stop, as End does, but keeps the session:
  // colours and cursor reset, keypad and full screen left, the terminal's
  // modes restored (and the shared descriptor's flags).
  void Suspend();
  // Takes the terminal over again once the program is continued: the modes,
  // and the full screen and keypad with the next write, which must draw the
  // whole screen. Also after a stop the program could not see coming
  // (SIGSTOP), when the shell may have put its own modes back.
  void Resume();

  // Runs the undo list: colours and cursor reset, keypad and full screen
  // left, the terminal's modes restored. With `last_screen`, that screen is
  // printed on the normal screen once the full screen is left, so that it
  // stays readable after the program has ended. Runs once; later calls do nothing.
  void End(const Screen* last_screen);

  [[nodiscard]] const TerminalDescription& description() const { return description_; }
  [[nodiscard]] int in_fd() const { return in_fd_; }

 private:
  TerminalSession(int in_fd, int out_fd, TerminalDescription description);
  // Waits until the terminal takes output; false when it is given up on.
  bool AwaitRoom();
  // Puts back the terminal's modes from before the session.
  void RestoreModes();

  int in_fd_;
  int out_fd_;  // the session's own descriptor for the terminal where it could open one
  TerminalDescription description_;
  termios saved_modes_{};  // the terminal's modes before the session
  termios raw_modes_{};    // the session's
  // The flags of the shell's descriptor, where the session writes through it.
  std::optional<int> shared_flags_;
  bool broken_ = false;
  bool stalled_ = false;  // bytes were dropped because the terminal took none
  std::optional<std::chrono::steady_clock::time_point> ending_deadline_;
  std::string last_screen_text_;  // printed by the undo step that leaves the full screen
  // The bytes that start the session, sent in one write with whatever is
  // written first (the first frame, as a rule).
  std::string start_bytes_;
  std::vector<std::function<void()>> undo_;
};

}  // namespace vedadudu
