// Bytes sent to the terminal (xterm-256color) for the first menu and for
// keystrokes in the directory field, as counters beside the renderer's time.
// The first key typed replaces the field's whole initial text, so its bytes
// also blank that text; a further key is the common case.
// The screens are the program's own: the menu pass and the install's field
// run on a back end that only keeps each screen the program waited on.
#include <benchmark/benchmark.h>

#include <deque>
#include <optional>
#include <vector>

#include "installer/installer_state.h"
#include "installer/menu.h"
#include "platform/console/console.h"
#include "platform/console/renderer.h"
#include "platform/console/terminal_session.h"
#include "platform/program_end.h"
#include "program_state.h"
#include "support/support.h"

namespace vedadudu {
namespace {

// Keeps the screen shown at every key read; keys come from a script.
class ScreenRecorder final : public ConsoleBackend {
 public:
  explicit ScreenRecorder(std::string_view keys) : keys_(keys.begin(), keys.end()) {}
  void Present(const Screen& /*screen*/) override {}
  int ReadKey(const Screen& screen) override {
    waited_on.push_back(screen);
    if (keys_.empty()) return kKeyInputEnded;
    const auto k = static_cast<std::uint8_t>(keys_.front());
    keys_.pop_front();
    return k;
  }
  void Bell() override {}
  std::vector<Screen> waited_on;

 private:
  std::deque<char> keys_;
};

// A typical add-on directory, as the README's example has it.
constexpr const char* kProgramDir = "/srv/bbs/hoopalay/";

// The screens the terminal is shown: the first menu, the directory field as
// it opens after "I" (holding the default C:\LORD\), the field after a typed
// "X" and after a further "Y".
struct Screens {
  Screen menu;
  Screen field_open;
  Screen first_key;
  Screen next_key;
};

Screens RecordScreens() {
  ResetProgramState();
  ScreenRecorder recorder("IXY");
  console.Backend = &recorder;
  InitSupport();
  installer.ProgramDir = kProgramDir;
  try {
    MenuPass();
  } catch (const ProgramEnd&) {
    // The script ran out with the field still open.
  }
  ResetProgramState();
  const auto& w = recorder.waited_on;
  return Screens{w.at(0), w.at(1), w.at(2), w.at(3)};
}

int VisibleCharacters(const Screen& s) {
  int n = 0;
  for (std::size_t i = 0; i < kScreenBytes; i += 2) n += s.cells[i] != ' ' && s.cells[i] != 0;
  return n;
}

void BM_RenderFirstMenu(benchmark::State& state) {
  const Screens screens = RecordScreens();
  const TerminalDescription terminal = XtermDescription();
  std::size_t bytes = 0;
  for (auto _ : state) {
    Rendered r = RenderScreen(std::nullopt, screens.menu, terminal.caps);
    bytes = r.bytes.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["menu_bytes"] = static_cast<double>(bytes);
  state.counters["session_start_bytes"] =
      static_cast<double>(terminal.enter_full_screen.size() + terminal.keypad_on.size());
  state.counters["visible_chars"] = VisibleCharacters(screens.menu);
}

void BM_RenderFieldKeystroke(benchmark::State& state) {
  const Screens screens = RecordScreens();
  const TerminalCaps caps = XtermCaps();
  const Rendered menu = RenderScreen(std::nullopt, screens.menu, caps);
  const Rendered open = RenderScreen(menu.frame, screens.field_open, caps);
  const Rendered first = RenderScreen(open.frame, screens.first_key, caps);
  std::size_t bytes = 0;
  for (auto _ : state) {
    Rendered r = RenderScreen(first.frame, screens.next_key, caps);
    bytes = r.bytes.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["field_open_bytes"] = static_cast<double>(open.bytes.size());
  state.counters["first_key_bytes"] = static_cast<double>(first.bytes.size());
  state.counters["next_key_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_RenderFirstMenu);
BENCHMARK(BM_RenderFieldKeystroke);

}  // namespace
}  // namespace vedadudu
