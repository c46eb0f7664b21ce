// Running out of memory, made to happen at many points of a run by a limit
// on the address space: every run ends as it does with memory to spare, or
// with 203, the message on standard error and the terminal given back. Below
// what the program's image and the C runtime's own start need, it never
// starts, before any of its code runs and with the terminal untouched.
// None aborts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../sanitized_build.h"
#include "e2e_support.h"
#include "flow_fixture.h"
#include "pty_harness.h"

namespace vedadudu::e2e {
namespace {

using test::kSanitized;

constexpr std::string_view kMessage = "vedadudu: Runtime error 203 (out of memory).";
constexpr int kOutOfMemory = 203;
// The shell's status for a program that never started: the kernel, out of
// address space for the new image after the old one was given up, ends it
// with SIGSEGV, and so does the static C runtime's start when its first
// allocations fail; that start ends with 127 when it cannot allocate the
// thread's storage, as does a loader that cannot map shared libraries.
constexpr int kEndedBySegv = 128 + 11;
constexpr int kStartFailed = 127;
constexpr int kStepKib = 16;

class OutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kSanitized)
      GTEST_SKIP() << "the sanitizers need far more address space than a limit allows";
    addon_ = MakeDemo(scratch_.path());
    lord_ = scratch_.path() / "lord";
    list_ = ReadBytes(lord_ / "3RDPARTY.DAT");
  }

  // The program started by a shell that first limits the address space to
  // `kib` KiB (the limit holds for the program, not for the shell).
  [[nodiscard]] LaunchOptions Limited(int kib, bool on_terminal) const {
    LaunchOptions options;
    options.program = "/bin/sh";
    options.working_dir = addon_;
    std::string script = "(ulimit -v " + std::to_string(kib) + " && exec \"$0\")";
    if (on_terminal) {
      // The terminal's modes before and after, read by the shell.
      script = "stty -g > \"$1\"; " + script + "; s=$?; stty -g > \"$2\"; exit $s";
    }
    // The emulator's drive D: holds the add-on, so the entry is one LORD runs.
    options.env = {{"VEDADUDU_DRIVE_D", scratch_.path().string()}};
    options.args = {"-c", script, (addon_ / "vedadudu").string(),
                    (scratch_.path() / "modes.before").string(),
                    (scratch_.path() / "modes.after").string()};
    return options;
  }

  [[nodiscard]] HeadlessResult Headless(int kib, std::string_view keys) const {
    return RunHeadless(Limited(kib, false), keys);
  }

  // The lowest limit, to kStepKib, at which a quit from the menu ends with 0.
  [[nodiscard]] int QuitNeedsKib() const {
    int low = 1024;          // fails
    int high = 1024 * 1024;  // succeeds
    while (high - low > kStepKib) {
      const int mid = (low + high) / 2;
      const HeadlessResult r = Headless(mid, "q");
      (r.status.exited && r.status.exit_code == 0 ? high : low) = mid;
    }
    return high;
  }

  static bool NotStarted(const ExitStatus& status) {
    return status.exited && (status.exit_code == kEndedBySegv || status.exit_code == kStartFailed);
  }

  // What every run may end with; true for an out-of-memory end. The limits
  // come in rising order: once the program has started at one, it must
  // start at every higher one (`started`).
  static bool ExpectAnAllowedEnd(const ExitStatus& status, int normal_exit, const std::string& err,
                                 int kib, bool& started) {
    EXPECT_TRUE(status.exited) << kib << " KiB: " << Describe(status) << "\n" << err;
    if (NotStarted(status)) {
      EXPECT_FALSE(started) << kib << " KiB: not started above a limit where it started\n" << err;
      return false;
    }
    started = true;
    if (status.exit_code == kOutOfMemory) {
      EXPECT_NE(err.find(kMessage), std::string::npos) << kib << " KiB:\n" << err;
      return true;
    }
    EXPECT_EQ(status.exit_code, normal_exit) << kib << " KiB: " << Describe(status) << "\n" << err;
    return false;
  }

  ScratchDir scratch_;
  fs::path addon_;
  fs::path lord_;
  std::string list_;
};

TEST_F(OutOfMemory, HeadlessRunsEndWith203OrAsUsual) {
  const int enough = QuitNeedsKib();
  int ran_out = 0;
  // The quit, from before the console is opened to the last screen printed.
  bool started = false;
  for (int kib = enough - 512; kib <= enough; kib += kStepKib) {
    const HeadlessResult r = Headless(kib, "q");
    if (ExpectAnAllowedEnd(r.status, 0, r.err, kib, started)) ++ran_out;
    if (NotStarted(r.status)) {
      EXPECT_EQ(r.out, "") << kib << " KiB";
    }
  }
  // The install, which needs a little more: its files are read and written.
  started = false;
  for (int kib = enough - 64; kib <= enough + 320; kib += 4 * kStepKib) {
    const HeadlessResult r = Headless(kib, "i\r\r ");
    if (ExpectAnAllowedEnd(r.status, 0, r.err, kib, started)) ++ran_out;
    const std::string list = ReadBytes(lord_ / "3RDPARTY.DAT");
    EXPECT_TRUE(list == list_ ||
                list == list_ + Dos({"D:\\HOOPALAY\\HOOPALAY.EXE *", kEntryMenuText}))
        << kib << " KiB: a list neither old nor new:\n"
        << list;
    WriteBytes(lord_ / "3RDPARTY.DAT", list_);
  }
  EXPECT_GT(ran_out, 0) << "no limit ran the program out of memory";
}

TEST_F(OutOfMemory, OnATerminalTheTerminalIsGivenBack) {
  const int enough = QuitNeedsKib();
  // A list with a comment line of 3 MiB, which the uninstall holds whole: it
  // runs out of memory with the terminal taken over, in the middle of a flow.
  const std::string entry = Dos({"D:\\HOOPALAY\\HOOPALAY.EXE *", std::string(kEntryMenuText)});
  const std::string big_list = Dos({"; " + std::string(std::size_t{3} << 20, 'x')}) + entry;
  const std::string shell_line = "operator@bbs:~/hoopalay$ ./vedadudu";
  int ran_out = 0;
  bool started = false;
  for (int kib = enough; kib <= enough + 10 * 1024; kib += 1024) {
    WriteBytes(lord_ / "3RDPARTY.DAT", big_list);
    fs::remove(lord_ / "3RDPARTY.HOL");
    fs::remove(scratch_.path() / "modes.after");
    LaunchOptions options = Limited(kib, true);
    options.shown_before = shell_line + "\r\n";
    PtyProgram program(options);
    // Keys typed before the program takes the terminal over are dropped.
    // U, a key at <MORE>, no deletion, Q.
    if (program.WaitForText("Current Directory is")) program.Send("u xq");
    const ExitStatus status = program.WaitForExit();
    const std::string screen = program.ScreenText();
    const std::string list = ReadBytes(lord_ / "3RDPARTY.DAT");
    EXPECT_TRUE(list == big_list || list == big_list.substr(0, big_list.size() - entry.size()))
        << kib << " KiB: the list is neither the old nor the new one";
    if (!ExpectAnAllowedEnd(status, 0, screen, kib, started)) continue;
    ++ran_out;
    EXPECT_EQ(program.Row(1), shell_line) << kib << " KiB:\n" << screen;
    EXPECT_TRUE(program.CursorVisible()) << kib << " KiB";
    const std::string before = ReadBytes(scratch_.path() / "modes.before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(ReadBytes(scratch_.path() / "modes.after"), before) << kib << " KiB";
  }
  EXPECT_GT(ran_out, 0) << "no limit ran the program out of memory";
}

TEST_F(OutOfMemory, OnATerminalAProgramThatCannotStartLeavesItAsItWas) {
  // Far below what the program's image needs: its code never runs.
  const std::string shell_line = "operator@bbs:~/hoopalay$ ./vedadudu";
  LaunchOptions options = Limited(1024, true);
  options.shown_before = shell_line + "\r\n";
  PtyProgram program(options);
  const ExitStatus status = program.WaitForExit();
  const std::string screen = program.ScreenText();
  EXPECT_TRUE(NotStarted(status)) << Describe(status) << "\n" << screen;
  EXPECT_EQ(program.Row(1), shell_line) << screen;
  EXPECT_EQ(screen.find("vedadudu:"), std::string::npos) << screen;
  EXPECT_TRUE(program.CursorVisible());
  const std::string before = ReadBytes(scratch_.path() / "modes.before");
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(ReadBytes(scratch_.path() / "modes.after"), before);
}

}  // namespace
}  // namespace vedadudu::e2e
