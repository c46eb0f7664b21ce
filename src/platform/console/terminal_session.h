// The terminal session: taking over a terminal for the program's full screen
// and giving it back. Raw input (Ctrl-C still raises SIGINT, which the program
// acts on at its next wait), the terminal's alternate screen, the keypad in
// the mode terminfo's key strings describe, and an undo list that runs on
// every end so that the terminal is always left usable.
#pragma once

#include <termios.h>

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

// The description terminfo gives for TERM, or none when there is no entry or
// the terminal cannot address its cursor (a "dumb" terminal).
[[nodiscard]] std::optional<TerminalDescription> ReadTerminfo(int fd);

// The fixed xterm-256color description, for tests.
[[nodiscard]] TerminalDescription XtermDescription();

// The undo bytes for what the renderer may have changed: colours, cursor
// visibility and shape.
[[nodiscard]] std::string SessionResetBytes(const TerminalDescription& description);

struct WindowSize {
  int columns = kScreenColumns;
  int rows = kScreenRows;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

class TerminalSession {
 public:
  // Takes over the terminal on `in_fd` (keyboard) and `out_fd` (screen).
  // None when the terminal's modes cannot be read or set.
  static std::unique_ptr<TerminalSession> Start(int in_fd, int out_fd,
                                                TerminalDescription description);
  // Gives the terminal back if End has not run.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Writes all of `bytes`, across partial writes and interruptions. False once
  // the terminal is gone (a hang-up); later writes are then skipped.
  bool Write(std::string_view bytes);

  [[nodiscard]] WindowSize Size() const;
  // True once after each change of the window size.
  bool TakeResize();

  // Runs the undo list: colours and cursor reset, keypad and full screen
  // left, the terminal's modes restored. With `last_screen`, that screen is
  // printed on the normal screen once the full screen is left, so that it
  // stays readable after the program has ended. Runs once; later calls do nothing.
  void End(const Screen* last_screen);

  [[nodiscard]] const TerminalDescription& description() const { return description_; }
  [[nodiscard]] int in_fd() const { return in_fd_; }

 private:
  TerminalSession(int in_fd, int out_fd, TerminalDescription description);

  int in_fd_;
  int out_fd_;
  TerminalDescription description_;
  bool broken_ = false;
  std::string last_screen_text_;  // printed by the undo step that leaves the full screen
  std::vector<std::function<void()>> undo_;
};

}  // namespace vedadudu
