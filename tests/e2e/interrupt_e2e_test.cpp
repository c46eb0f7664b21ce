// Interrupting an install or an uninstall at any moment. SIGTERM is acted on
// only where the program waits, so it must always end with 128 + 15 and never
// leave a file half written; SIGKILL cuts the program off anywhere, and even
// then the add-on list must be the old one, the old one plus the whole entry,
// or the whole new one (possibly still under the name 3RDPARTY.HOL).
//
// The runs are headless, keys piped in, so the only waits left are the
// program's pauses (10 to 40 hundredths each): a signal sent after d
// milliseconds lands in a different phase for each d.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "flow_fixture.h"
#include "pty_harness.h"

extern char** environ;

namespace vedadudu::e2e {
namespace {

using std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kTermExitCode = 128 + SIGTERM;
constexpr int kDelays = 16;
constexpr auto kStartTimeout = 10s;

// A headless run whose process the test holds, so that it can be signalled.
class HeadlessProcess {
 public:
  HeadlessProcess(const LaunchOptions& options, const std::string& input) {
    std::set<std::string> removed(options.unset_env.begin(), options.unset_env.end());
    for (const auto& [name, value] : options.env) removed.insert(name);
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      if (removed.count(text.substr(0, text.find('='))) == 0) env.push_back(text);
    }
    for (const auto& [name, value] : options.env) env.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = options.program.string();
    std::string dir = options.working_dir.string();
    std::vector<char*> argv = {program.data(), nullptr};

    int in[2] = {-1, -1};
    if (pipe2(in, O_CLOEXEC) != 0) return;
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(null_fd, STDOUT_FILENO);
      dup2(null_fd, STDERR_FILENO);
      for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      if (chdir(dir.c_str()) == 0) execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    close(in[0]);
    close(null_fd);
    // The keys are a few dozen bytes: the pipe holds them all.
    if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
      ADD_FAILURE() << "the keys did not fit into the pipe";
    }
    close(in[1]);
  }
  ~HeadlessProcess() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      Wait(steady_clock::now() + 10s);
    }
  }
  HeadlessProcess(const HeadlessProcess&) = delete;
  HeadlessProcess& operator=(const HeadlessProcess&) = delete;

  // Waits until the program itself runs and has its signal handlers in place
  // (a signal before that would end it by the default action, as it would
  // any program). False if it ended first or never got there.
  bool WaitUntilStarted() {
    const auto deadline = steady_clock::now() + kStartTimeout;
    const std::string status_file = "/proc/" + std::to_string(pid_) + "/status";
    while (steady_clock::now() < deadline) {
      if (Poll()) return false;
      std::ifstream in(status_file);
      std::string line;
      bool named = false;
      while (std::getline(in, line)) {
        if (line == "Name:\tvedadudu") named = true;
        if (named && line.rfind("SigCgt:", 0) == 0) {
          const unsigned long long caught = std::strtoull(line.c_str() + 7, nullptr, 16);
          if ((caught >> (SIGTERM - 1) & 1U) != 0) return true;
        }
      }
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }

  void Signal(int sig) const { kill(pid_, sig); }

  // The end of the program; killed (and marked timed out) at the deadline.
  ExitStatus Wait(steady_clock::time_point deadline) {
    while (!Poll()) {
      if (steady_clock::now() >= deadline) {
        kill(pid_, SIGKILL);
        int wstatus = 0;
        while (waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
        }
        status_ = StatusFromWait(wstatus);
        status_->timed_out = true;
        break;
      }
      std::this_thread::sleep_for(2ms);
    }
    return *status_;
  }

 private:
  // True once the program has ended (its status collected).
  bool Poll() {
    if (status_) return true;
    int wstatus = 0;
    if (waitpid(pid_, &wstatus, WNOHANG) == pid_) status_ = StatusFromWait(wstatus);
    return status_.has_value();
  }

  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
};

enum class Flow { kInstall, kUninstall };

// A fresh fixture for one run of `flow`, and the checks of what any
// interruption may leave.
class FlowRun {
 public:
  explicit FlowRun(Flow flow) : flow_(flow) {
    if (flow_ == Flow::kUninstall) {
      WriteBytes(fixture_.Lord("3RDPARTY.DAT"), kHostList + fixture_.Entry());
      WriteBytes(fixture_.Lord("HOOPALAY.DAT"), "scores");
      fixture_.RememberLordDir();
    }
  }

  // Install: the directory, Enter at the question, a key at <MORE>.
  // Uninstall: a key at <MORE>, then "$" for the auto deletion.
  [[nodiscard]] std::string Keys() const {
    return flow_ == Flow::kInstall ? std::string("i") + fixture_.TypedLordDir() + "\r\r " : "u $";
  }
  [[nodiscard]] LaunchOptions Options() const { return fixture_.Options(); }

  // The phase the files show: 0 untouched, higher is further along; a run
  // that ended by itself must have reached the last one. `killed`: the run
  // may have been cut off anywhere, not only at a wait.
  struct Outcome {
    int phase = 0;
    std::string trouble;  // why the files are not a state the flow can leave
  };
  [[nodiscard]] Outcome Check(bool killed) const {
    return flow_ == Flow::kInstall ? CheckInstall(killed) : CheckUninstall(killed);
  }
  static int LastPhase(Flow flow) { return flow == Flow::kInstall ? 2 : 2 + 6; }

 private:
  // Phases: 0 the old list, 1 the entry appended, 2 the announcement made.
  [[nodiscard]] Outcome CheckInstall(bool killed) const {
    const std::string new_list = kHostList + fixture_.Entry();
    if (!fs::exists(fixture_.Lord("3RDPARTY.DAT"))) return {0, "3RDPARTY.DAT is gone"};
    const std::string list = ReadBytes(fixture_.Lord("3RDPARTY.DAT"));
    if (list != kHostList && list != new_list) return {0, "3RDPARTY.DAT holds\n" + list};
    if (fs::exists(fixture_.Lord("3RDPARTY.HOL"))) return {0, "3RDPARTY.HOL is left"};
    const int phase = list == new_list ? 1 : 0;

    // A bar.txt that is gone must have its whole replacement in BAR1.BAK.
    const std::string news = ReadBytes(fixture_.Lord("LOGNOW.TXT"));
    const bool bar_there = fs::exists(fixture_.Lord("bar.txt"));
    const std::string bar = ReadBytes(fixture_.Lord(bar_there ? "bar.txt" : "BAR1.BAK"));
    if (bar != FlowFixture::OldBar() && bar != FlowFixture::NewBar()) {
      return {phase, bar_there ? "bar.txt holds\n" + bar : "bar.txt is gone"};
    }
    const bool announced =
        news == kHostNews + kNewsLines && bar_there && bar == FlowFixture::NewBar();
    if (phase == 0 && (news != kHostNews || bar != FlowFixture::OldBar())) {
      return {0, "announced before the entry was appended"};
    }
    if (!killed) {
      // A signal acted on at a wait cuts nothing: the news are all there or
      // not at all, no BAR1.BAK is left over, VEDADUDU.CFG is whole.
      if (news != kHostNews && !announced) return {phase, "LOGNOW.TXT holds\n" + news};
      if (!bar_there || fs::exists(fixture_.Lord("BAR1.BAK"))) {
        return {phase, "BAR1.BAK is left"};
      }
      if (fs::exists(fixture_.Addon("VEDADUDU.CFG")) &&
          ReadBytes(fixture_.Addon("VEDADUDU.CFG")) != fixture_.UpperLordDir() + "\r\n") {
        return {phase, "VEDADUDU.CFG is cut"};
      }
    }
    return {announced ? 2 : phase, ""};
  }

  // Phases: 0 the old list, 1 the new list still under the name 3RDPARTY.HOL,
  // 2 the new list, then one more for each file the auto deletion removed.
  [[nodiscard]] Outcome CheckUninstall(bool killed) const {
    Outcome outcome;
    const std::string old_list = kHostList + fixture_.Entry();
    const std::string new_list = kHostList;
    const bool list_there = fs::exists(fixture_.Lord("3RDPARTY.DAT"));
    const bool hold_there = fs::exists(fixture_.Lord("3RDPARTY.HOL"));
    if (!list_there) {
      if (!killed) return {0, "3RDPARTY.DAT is gone"};
      if (!hold_there || ReadBytes(fixture_.Lord("3RDPARTY.HOL")) != new_list) {
        return {0, "3RDPARTY.DAT is gone without the whole new list in 3RDPARTY.HOL"};
      }
      return {1, ""};  // between the erase and the rename
    }
    // The rewrite has no wait in it, so a signal acted on at a wait finds
    // it either not begun or finished.
    if (!killed && hold_there) return {0, "3RDPARTY.HOL is left"};
    const std::string list = ReadBytes(fixture_.Lord("3RDPARTY.DAT"));
    if (list != old_list && list != new_list) return {0, "3RDPARTY.DAT holds\n" + list};
    outcome.phase = list == new_list ? 2 : 0;

    // The auto deletion goes through its table in order, and only after the
    // list has been rewritten.
    const std::vector<fs::path> in_order = {
        fixture_.Addon("HOOPALAY.EXE"), fixture_.Addon("HOOPALAY.DOC"),
        fixture_.Addon("FILE_ID.DIZ"),  fixture_.Addon("3RDPARTY.TXT"),
        fixture_.Addon("VEDADUDU.CFG"), fixture_.Lord("HOOPALAY.DAT")};
    std::size_t deleted = 0;
    while (deleted < in_order.size() && !fs::exists(in_order[deleted])) ++deleted;
    for (std::size_t i = deleted; i < in_order.size(); ++i) {
      if (!fs::exists(in_order[i])) return {outcome.phase, "deleted out of order"};
    }
    if (deleted > 0 && outcome.phase == 0) return {0, "deleted with the entry still listed"};
    outcome.phase += static_cast<int>(deleted);
    return outcome;
  }

  Flow flow_;
  FlowFixture fixture_;
};

// How long an uninterrupted run takes from the moment it can be signalled.
steady_clock::duration TimeOneRun(Flow flow) {
  FlowRun run(flow);
  HeadlessProcess process(run.Options(), run.Keys());
  if (!process.WaitUntilStarted()) return {};
  const auto start = steady_clock::now();
  const ExitStatus status = process.Wait(start + kDefaultTimeout);
  EXPECT_TRUE(status.exited && status.exit_code == 0) << Describe(status);
  EXPECT_EQ(run.Check(false).phase, FlowRun::LastPhase(flow));
  return steady_clock::now() - start;
}

void InterruptAtManyMoments(Flow flow, int sig) {
  const auto full_run = TimeOneRun(flow);
  ASSERT_GT(full_run, 100ms) << "the run has no pauses to interrupt";
  std::set<int> phases_seen;
  int interrupted = 0;
  for (int i = 0; i < kDelays; ++i) {
    // Spread over the whole run and a little beyond, so the last ones find
    // it finished.
    const auto delay = full_run * 12 / 10 * i / (kDelays - 1);
    const std::string at =
        "signal " + std::to_string(sig) + " after " +
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(delay).count()) +
        " ms";
    FlowRun run(flow);
    HeadlessProcess process(run.Options(), run.Keys());
    ASSERT_TRUE(process.WaitUntilStarted()) << at;
    std::this_thread::sleep_for(delay);
    process.Signal(sig);
    const ExitStatus status = process.Wait(steady_clock::now() + kDefaultTimeout);
    ASSERT_FALSE(status.timed_out) << at;

    const bool finished = status.exited && status.exit_code == 0;
    if (sig == SIGTERM) {
      EXPECT_TRUE(finished || (status.exited && status.exit_code == kTermExitCode))
          << at << ": " << Describe(status);
    } else {
      EXPECT_TRUE(finished || status.signal == SIGKILL) << at << ": " << Describe(status);
    }
    const FlowRun::Outcome outcome = run.Check(sig == SIGKILL && !finished);
    EXPECT_EQ(outcome.trouble, "") << at;
    if (finished) {
      EXPECT_EQ(outcome.phase, FlowRun::LastPhase(flow)) << at;
    } else {
      ++interrupted;
    }
    phases_seen.insert(outcome.phase);
  }
  // The delays reached both ends of the run: untouched files and a flow
  // that got at least as far as its main change.
  EXPECT_GT(interrupted, 0);
  EXPECT_EQ(phases_seen.count(0), 1U);
  EXPECT_GE(*phases_seen.rbegin(), flow == Flow::kInstall ? 1 : 2);
}

TEST(InterruptE2e, SigtermDuringAnInstall) { InterruptAtManyMoments(Flow::kInstall, SIGTERM); }
TEST(InterruptE2e, SigkillDuringAnInstall) { InterruptAtManyMoments(Flow::kInstall, SIGKILL); }
TEST(InterruptE2e, SigtermDuringAnUninstall) { InterruptAtManyMoments(Flow::kUninstall, SIGTERM); }
TEST(InterruptE2e, SigkillDuringAnUninstall) { InterruptAtManyMoments(Flow::kUninstall, SIGKILL); }

// On a terminal: SIGTERM while the directory field waits for a key ends the
// program with 143 and gives the terminal back as it was.
TEST(InterruptE2e, SigtermAtAKeyReadOnTheTerminal) {
  FlowFixture fixture;
  const std::string shell_line = "operator@bbs:~/hoopalay$ ./vedadudu";
  LaunchOptions options = fixture.Options();
  options.shown_before = shell_line + "\r\n";
  PtyProgram program(options);
  ASSERT_TRUE(program.WaitForRow(9, "  Current Directory is " + fixture.ProgramDir() + "."))
      << program.ScreenText();
  program.Send("i");
  ASSERT_TRUE(program.WaitForText("  Directory :C:\\LORD\\")) << program.ScreenText();
  program.Settle();
  kill(program.Pid(), SIGTERM);
  const ExitStatus status = program.WaitForExit();
  EXPECT_TRUE(status.exited && status.exit_code == kTermExitCode) << Describe(status);
  EXPECT_EQ(program.Row(1), shell_line) << program.ScreenText();
  EXPECT_EQ(CountOnScreen(program, "Hoopalay"), 0) << program.ScreenText();
  EXPECT_TRUE(program.CursorVisible());
  EXPECT_EQ(ReadBytes(fixture.Lord("3RDPARTY.DAT")), kHostList);
  EXPECT_FALSE(fs::exists(fixture.Addon("VEDADUDU.CFG")));
}

}  // namespace
}  // namespace vedadudu::e2e
