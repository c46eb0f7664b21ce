// SIGINT, SIGTERM and SIGHUP sent to the real program on a terminal, once
// each at a key read and once each during a pause: it ends with 128 + the
// signal's number and gives the terminal back, its modes as they were
// (canonical input, echo, signals from the keyboard, output processing), the
// cursor visible and the operator's screen back; no file is touched. SIGINT
// at the key read comes from Ctrl-C typed on the terminal.
//
// SIGTERM and SIGKILL at many moments of whole flows are tried headless in
// interrupt_e2e_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "pty_harness.h"

namespace vedadudu::e2e {
namespace {

namespace fs = std::filesystem;

enum class Moment { kKeyRead, kPause };

struct SignalCase {
  int signal_number;
  Moment moment;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << strsignal(c.signal_number)
      << (c.moment == Moment::kKeyRead ? " at a key read" : " in a pause");
}

// The terminal as the program gives it back: the modes of a shell's line
// input, the cursor visible, the operator's screen (its first row
// `shell_line`) and nothing of the menu.
void ExpectTerminalGivenBack(const termios& modes, PtyProgram& program,
                             const std::string& shell_line) {
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), tcflag_t{ICANON | ECHO | ISIG});
  EXPECT_NE(modes.c_oflag & OPOST, 0U);
  EXPECT_NE(modes.c_iflag & ICRNL, 0U);
  EXPECT_TRUE(program.CursorVisible());
  EXPECT_EQ(program.Row(1), shell_line) << program.ScreenText();
  EXPECT_EQ(program.ScreenText().find("ZORBO"), std::string::npos) << program.ScreenText();
}

class SignalsOnATerminal : public ::testing::TestWithParam<SignalCase> {
 protected:
  void SetUp() override { addon_ = MakeDemo(scratch_.path()); }

  ScratchDir scratch_;
  fs::path addon_;
};

TEST_P(SignalsOnATerminal, EndsWith128PlusTheSignalAndGivesTheTerminalBack) {
  const SignalCase& c = GetParam();
  const fs::path lord = scratch_.path() / "lord";
  const std::string list_before = ReadBytes(lord / "3RDPARTY.DAT");
  const std::string config_before = ReadBytes(addon_ / "VEDADUDU.CFG");
  const std::string shell_line = "operator@bbs:~/hoopalay$ ./vedadudu";
  LaunchOptions options;
  options.program = addon_ / "vedadudu";
  options.working_dir = addon_;
  options.shown_before = shell_line + "\r\n";
  PtyProgram program(options);
  ASSERT_TRUE(program.WaitForText("Current Directory is")) << program.ScreenText();

  // The terminal, by its name, to read its modes once the program is gone.
  const fs::path terminal = fs::read_symlink("/proc/" + std::to_string(program.Pid()) + "/fd/0");

  if (c.moment == Moment::kKeyRead) {
    program.Settle();  // the menu waits for its key
    if (c.signal_number == SIGINT) {
      program.Send("\x03");  // Ctrl-C: the terminal raises SIGINT
    } else {
      kill(program.Pid(), c.signal_number);
    }
  } else {
    program.Send("i");
    ASSERT_TRUE(program.WaitForText("Directory :")) << program.ScreenText();
    program.Send("\r");
    // Shown as the first of three pauses of a tenth of a second begins.
    ASSERT_TRUE(program.WaitForText("That path is.")) << program.ScreenText();
    kill(program.Pid(), c.signal_number);
  }
  const ExitStatus status = program.WaitForExit();
  ASSERT_TRUE(status.exited) << Describe(status);
  EXPECT_EQ(status.exit_code, 128 + c.signal_number) << Describe(status);
  if (c.moment == Moment::kPause) {
    EXPECT_EQ(program.ScreenText().find("VERIFIED"), std::string::npos);
  }

  const int fd = open(terminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0) << terminal;
  termios modes{};
  ASSERT_EQ(tcgetattr(fd, &modes), 0);
  close(fd);
  ExpectTerminalGivenBack(modes, program, shell_line);

  EXPECT_EQ(ReadBytes(lord / "3RDPARTY.DAT"), list_before);
  EXPECT_EQ(ReadBytes(addon_ / "VEDADUDU.CFG"), config_before);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalsOnATerminal,
    ::testing::Values(SignalCase{SIGINT, Moment::kKeyRead}, SignalCase{SIGTERM, Moment::kKeyRead},
                      SignalCase{SIGHUP, Moment::kKeyRead}, SignalCase{SIGINT, Moment::kPause},
                      SignalCase{SIGTERM, Moment::kPause}, SignalCase{SIGHUP, Moment::kPause}),
    [](const ::testing::TestParamInfo<SignalCase>& signal_case) {
      const int n = signal_case.param.signal_number;
      const std::string name = n == SIGINT ? "Sigint" : n == SIGTERM ? "Sigterm" : "Sighup";
      return name + (signal_case.param.moment == Moment::kKeyRead ? "AtAKeyRead" : "InAPause");
    });

// The terminal goes away (its window closed, the SSH connection dropped)
// while the program waits for a key: the pty's other side is closed. The
// program sees the terminal gone, whether or not the kernel's SIGHUP has
// reached it yet, and ends as that signal ends it, with 129, not as an input
// that ended (1); nothing is touched. As a job of a shell, the program does
// not lead the terminal's session: the kernel's SIGHUP goes to the shell
// alone, and the program learns of the hang-up from the terminal only.
class HangUp : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { addon_ = MakeDemo(scratch_.path()); }

  ScratchDir scratch_;
  fs::path addon_;
};

TEST_P(HangUp, AtAKeyReadEndsWith129) {
  const fs::path lord = scratch_.path() / "lord";
  const std::string list_before = ReadBytes(lord / "3RDPARTY.DAT");
  LaunchOptions options;
  options.program = addon_ / "vedadudu";
  options.working_dir = addon_;
  options.as_job = GetParam();
  for (const bool at_the_prompt : {false, true}) {
    SCOPED_TRACE(at_the_prompt ? "at the directory prompt" : "at the menu");
    PtyProgram program(options);
    ASSERT_TRUE(program.WaitForText("Current Directory is")) << program.ScreenText();
    if (at_the_prompt) {
      program.Send("i");
      ASSERT_TRUE(program.WaitForText("Directory :")) << program.ScreenText();
    }
    program.Settle();
    program.HangUp();
    const ExitStatus status = program.WaitForExit();
    EXPECT_TRUE(status.exited && status.exit_code == 128 + SIGHUP) << Describe(status);
  }
  EXPECT_EQ(ReadBytes(lord / "3RDPARTY.DAT"), list_before);
}

INSTANTIATE_TEST_SUITE_P(Signals, HangUp, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& as_job) {
                           return std::string(as_job.param ? "AsAJob" : "LeadingTheSession");
                         });

// Stopped and continued, as a shell's job: SIGTSTP (kill -TSTP, or a
// suspend key while the program is not in raw mode) gives the terminal back
// before the program stops; SIGSTOP gives it no chance, and the shell puts
// its own modes back, as bash does. Either way the program, continued, puts
// its modes back and draws the whole screen again, and a single key acts.
enum class Stop { kTerminalStop, kStopSignal };

class StopAndContinue : public ::testing::TestWithParam<Stop> {
 protected:
  void SetUp() override { addon_ = MakeDemo(scratch_.path()); }

  ScratchDir scratch_;
  fs::path addon_;
};

TEST_P(StopAndContinue, TheTerminalIsGivenBackAndTakenAgain) {
  const std::string shell_line = "operator@bbs:~/hoopalay$ ./vedadudu";
  LaunchOptions options;
  options.program = addon_ / "vedadudu";
  options.working_dir = addon_;
  options.shown_before = shell_line + "\r\n";
  options.as_job = true;
  PtyProgram program(options);
  const std::string program_dir = addon_.string() + "/";
  const std::vector<std::string> menu = MenuRows(5, program_dir);
  ASSERT_TRUE(program.WaitForRow(9, menu[8])) << program.ScreenText();
  program.Settle();
  const termios raw = program.Modes();
  ASSERT_EQ(raw.c_lflag & (ICANON | ECHO), 0U);

  const bool terminal_stop = GetParam() == Stop::kTerminalStop;
  kill(program.Pid(), terminal_stop ? SIGTSTP : SIGSTOP);
  ASSERT_TRUE(program.WaitForStopped(true));
  program.Settle();
  if (terminal_stop) {
    // Given back as at the end: the modes, the cursor, the operator's screen.
    const termios modes = program.Modes();
    ExpectTerminalGivenBack(modes, program, shell_line);
  } else {
    termios cooked = raw;
    cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    cooked.c_oflag |= OPOST;
    cooked.c_iflag |= ICRNL;
    program.SetModes(cooked);
  }
  // What the shell writes while the job is stopped and when it is brought back.
  program.ShowOnTerminal("\r\n[1]+  Stopped                 ./vedadudu\r\n$ fg\r\n./vedadudu\r\n");

  kill(program.Pid(), SIGCONT);
  ASSERT_TRUE(program.WaitForStopped(false));
  const auto whole_menu = [&] {
    if ((program.Modes().c_lflag & (ICANON | ECHO)) != 0) return false;
    for (int row = 1; row <= 25; ++row) {
      const std::string expected = row <= 9 ? menu[static_cast<std::size_t>(row - 1)] : "";
      if (program.Row(row) != expected) return false;
    }
    return true;
  };
  ASSERT_TRUE(program.WaitUntil(whole_menu)) << program.ScreenText();
  program.Settle();

  // One key, no Enter: the install begins.
  program.Send("i");
  ASSERT_TRUE(program.WaitForText("  Please specify which directory LORD.EXE is in."))
      << program.ScreenText();
  kill(program.Pid(), SIGTERM);
  const ExitStatus status = program.WaitForExit();
  EXPECT_TRUE(status.exited && status.exit_code == 128 + SIGTERM) << Describe(status);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopAndContinue,
                         ::testing::Values(Stop::kTerminalStop, Stop::kStopSignal),
                         [](const ::testing::TestParamInfo<Stop>& stop) {
                           return std::string(stop.param == Stop::kTerminalStop ? "Sigtstp"
                                                                                : "Sigstop");
                         });

}  // namespace
}  // namespace vedadudu::e2e
