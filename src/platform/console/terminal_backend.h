// The terminal back end: the screen model shown on a real terminal and the
// DOS key stream decoded from its keyboard. The model is drawn only when the
// program waits (Present), as the changes since the last draw.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/console/backends.h"
#include "platform/console/key_decoder.h"
#include "platform/console/renderer.h"
#include "platform/console/terminal_session.h"

namespace vedadudu {

// Moves the cursor to column 1 of the terminal's row below the last text that
// `window` shows (scrolling once when that is the window's bottom row), where
// a shell prompt can follow.
[[nodiscard]] std::string CursorBelowText(const Screen& screen, ScreenWindow window = {});

class TerminalBackend final : public ProgramConsole {
 public:
  explicit TerminalBackend(std::unique_ptr<TerminalSession> session);

  // Draws the changes since the last draw; the whole screen after a resize or
  // a move of the window onto it (a terminal of 24 rows shows 24 of its 25,
  // WindowOnto), and the size notice while the terminal is smaller than
  // 80 x 24.
  void Present(const Screen& screen) override;
  // Presents, then waits for the next byte of the DOS key stream; keys typed
  // while the size notice is shown are dropped. A lone Esc
  // is delivered kLoneEscapeTimeout after it arrived. kKeyInterrupted when an
  // interrupting signal arrives, and when the terminal is gone, with SIGHUP
  // noted as the hang-up's signal. A stop or a continue noted meanwhile is
  // acted on, and the wait goes on.
  int ReadKey(const Screen& screen) override;
  void Bell() override;
  // Gives the terminal back as the end does (on a terminal without an
  // alternate screen, the cursor goes below the screen's text for the
  // shell), stops, and takes the terminal again as Continued does.
  void StopAndContinue(const Screen& screen) override;
  // The program's modes, the full screen and the keypad again, and the
  // whole screen drawn anew: the shell may have written over it.
  void Continued(const Screen& screen) override;
  // Gives the terminal back; after the ends that leave the last screen in
  // place, that screen is printed on the terminal's normal screen. A terminal
  // without an alternate screen keeps the final screen where it is.
  void Finish(const Screen& last, EndKind kind) override;

 private:
  bool NoteResize();

  std::unique_ptr<TerminalSession> session_;
  KeyDecoder decoder_;
  std::optional<TerminalFrame> shown_;
  ScreenWindow window_;  // the rows of the model that shown_ holds
  std::optional<WindowSize> notice_shown_for_;
};

}  // namespace vedadudu
