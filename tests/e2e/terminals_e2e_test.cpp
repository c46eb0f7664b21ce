// The program on the terminals operators have, each as its terminfo entry
// describes it: the menu and the directory field drawn right (no padding
// marks as text, the field visible with or without colours), and the
// terminal's modes, cursor and colours given back at the end; an entry of
// TERMINFO's directory. Then what cannot be driven: an unset, unknown, dumb
// or printing TERM is refused with a message and its own exit code, before
// anything is touched; half a terminal runs headless and says so; a terminal
// that takes no output still lets SIGTERM and a hang-up end the program.
#include <gtest/gtest.h>
#include <termios.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "pty_harness.h"

namespace vedadudu::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kLastMenuRow = 9;
constexpr int kTerminalUnusable = 224;
constexpr std::string_view kFieldLabel = "Directory :";
const char kShellLine[] = "operator@bbs:~/hoopalay$ ./vedadudu";

struct TerminalCase {
  const char* term;
  bool alternate_screen;  // terminfo has smcup
  bool colours;           // 8 colours or more
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.term; }

std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

class Terminals : public ProgramCopyTest {
 protected:
  [[nodiscard]] bool MenuShown(const PtyProgram& program) const {
    const auto expected = MenuRows(5, ProgramDir());
    for (int row = 1; row <= kLastMenuRow; ++row) {
      if (program.Row(row) != expected[static_cast<std::size_t>(row - 1)]) return false;
    }
    return true;
  }

  // Cooked modes, a visible cursor, plain colours and normal cursor keys:
  // the terminal as a shell expects it.
  static void ExpectGivenBack(PtyProgram& program) {
    const termios modes = program.Modes();
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), tcflag_t{ICANON | ECHO | ISIG});
    EXPECT_NE(modes.c_iflag & ICRNL, 0u);
    EXPECT_NE(modes.c_oflag & OPOST, 0u);
    EXPECT_TRUE(program.CursorVisible());
    const CellColor pen = program.Pen();
    EXPECT_EQ(pen.fg, CellColor::kDefault);
    EXPECT_EQ(pen.bg, CellColor::kDefault);
    EXPECT_FALSE(pen.bold || pen.blink || pen.reverse);
    EXPECT_EQ(program.EncodedKey(Key::kUp), "\x1b[A");
  }
};

class EveryTerminal : public Terminals, public ::testing::WithParamInterface<TerminalCase> {
 protected:
  [[nodiscard]] LaunchOptions TermOptions() const {
    LaunchOptions options = Options();
    options.env = {{"TERM", GetParam().term}};
    options.alt_screen = GetParam().alternate_screen;
    options.shown_before = std::string(kShellLine) + "\r\n";
    return options;
  }
};

TEST_P(EveryTerminal, DrawsTheMenuAndTheFieldAndGivesTheTerminalBack) {
  const TerminalCase& c = GetParam();
  {
    PtyProgram program(TermOptions());
    ASSERT_TRUE(program.WaitUntil([&] { return MenuShown(program); })) << program.ScreenText();
    program.Send("i");
    ASSERT_TRUE(program.WaitForText(kFieldLabel)) << program.ScreenText();
    program.Settle();
    const std::string screen = program.ScreenText();
    EXPECT_EQ(screen.find("$<"), std::string::npos) << screen;
    int field_row = 0;
    for (int row = 1; row <= 25 && field_row == 0; ++row) {
      if (program.Row(row).find(kFieldLabel) != std::string::npos) field_row = row;
    }
    ASSERT_NE(field_row, 0) << screen;
    const int label_col = static_cast<int>(program.Row(field_row).find(kFieldLabel)) + 1;
    const int field_col = label_col + static_cast<int>(kFieldLabel.size());
    const CellColor field = program.Color(field_row, field_col);
    const CellColor label = program.Color(field_row, label_col);
    if (c.colours) {
      EXPECT_EQ(field.DosBackground(), 1) << "white on blue";
      EXPECT_EQ(label.DosBackground(), 0);
    } else {
      EXPECT_TRUE(field.reverse) << "the field in reverse video";
      EXPECT_FALSE(label.reverse);
      EXPECT_EQ(field.fg, CellColor::kDefault) << "no colour is sent";
    }
    EXPECT_TRUE(program.CursorVisible());
    EXPECT_EQ(program.Cursor().second, field_row);

    program.Send("\x03");  // Ctrl-C
    const ExitStatus status = program.WaitForExit();
    EXPECT_EQ(status.exit_code, 128 + SIGINT) << Describe(status);
    ExpectGivenBack(program);
  }
  {
    PtyProgram program(TermOptions());
    ASSERT_TRUE(program.WaitUntil([&] { return MenuShown(program); })) << program.ScreenText();
    program.Send("q");
    const ExitStatus status = program.WaitForExit();
    EXPECT_EQ(status.exit_code, 0) << Describe(status);
    // With an alternate screen the shell's screen is back; without one the
    // screen saved at the start stays, "loading..".
    EXPECT_EQ(program.Row(1), c.alternate_screen ? kShellLine : "loading..")
        << program.ScreenText();
    for (int row = 2; row <= kLastMenuRow; ++row) EXPECT_EQ(program.Row(row), "") << row;
    ExpectGivenBack(program);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terms, EveryTerminal,
    ::testing::Values(TerminalCase{"xterm-256color", true, true}, TerminalCase{"xterm", true, true},
                      TerminalCase{"linux", false, true}, TerminalCase{"screen", true, true},
                      TerminalCase{"tmux-256color", true, true},
                      TerminalCase{"vt100", false, false}, TerminalCase{"vt220", false, false},
                      TerminalCase{"ansi", false, true}),
    [](const ::testing::TestParamInfo<TerminalCase>& case_info) {
      std::string name = case_info.param.term;
      std::erase(name, '-');
      return name;
    });

// Under the C locale the terminal gets ASCII: `v` for the check mark.
TEST_F(Terminals, TheCLocaleGetsAsciiLookAlikes) {
  LaunchOptions options = Options();
  options.env = {{"LANG", "C"}};
  PtyProgram program(options);
  const std::string marked = MenuRows(5, ProgramDir())[4];
  std::string ascii_row = "v";
  ascii_row += std::string_view(marked).substr(std::string_view("\u221a").size());
  ASSERT_TRUE(program.WaitForRow(5, ascii_row)) << program.ScreenText();
  program.Send("q");
  EXPECT_EQ(program.WaitForExit().exit_code, 0);
}

// For a BBS terminal that takes code page 437: a locale made with
// `localedef -f IBM437` (here in a directory of its own, LOCPATH) makes the
// check mark go out as its CP437 byte, 0xFB, where UTF-8 would send "√".
// Without that locale on the system the name loads nothing: ASCII.
TEST_F(Terminals, AnIbm437LocaleGetsCodePage437Bytes) {
  const fs::path locales = dir_.path() / "locales";
  fs::create_directories(locales);
  LaunchOptions make;
  make.program = "/usr/bin/localedef";
  make.args = {"--no-archive", "-f", "IBM437", "-i", "en_US", (locales / "en_US.IBM437").string()};
  if (!fs::exists(make.program) || RunHeadless(make, "").status.exit_code != 0) {
    GTEST_SKIP() << "localedef cannot make an IBM437 locale here (Debian's locales package)";
  }
  for (const bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "the locale made" : "no such locale");
    LaunchOptions options = Options();
    options.env = {{"LANG", "en_US.IBM437"}};
    if (installed) options.env.emplace_back("LOCPATH", locales.string());
    PtyProgram program(options);
    ASSERT_TRUE(program.WaitForText("Current Directory is")) << program.ScreenText();
    program.Settle();
    EXPECT_EQ(program.Output().find("\xfb") != std::string::npos, installed);
    EXPECT_EQ(program.Output().find("\u221a"), std::string::npos);
    if (!installed) {
      EXPECT_EQ(program.Row(5).substr(0, 1), "v");
    }
    program.Send("q");
    EXPECT_EQ(program.WaitForExit().exit_code, 0);
  }
}

struct RefusedCase {
  const char* name;
  std::optional<std::string> term;  // none: unset
  const char* says;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedTerminal : public Terminals, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTerminal, SaysWhatToDoAndTouchesNothing) {
  const RefusedCase& c = GetParam();
  LaunchOptions options = Options();
  if (c.term) {
    options.env = {{"TERM", *c.term}};
  } else {
    options.unset_env = {"TERM"};
  }
  const auto files_before = Listing(dir_.path());
  PtyProgram program(options);
  const ExitStatus status = program.WaitForExit();
  EXPECT_EQ(status.exit_code, kTerminalUnusable) << Describe(status);
  // Standard error shares the terminal here: the message is all it got.
  const std::string message =
      std::string("vedadudu: ") + c.says +
      ": set TERM to this terminal's name, for example TERM=xterm-256color, and try again";
  EXPECT_EQ(program.RowCells(1) + program.Row(2), message) << program.ScreenText();
  EXPECT_EQ(program.BytesWritten(), message.size() + 2) << "the message and CR LF only";
  EXPECT_EQ(Listing(dir_.path()), files_before);
  const termios modes = program.Modes();
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), tcflag_t{ICANON | ECHO});
}

INSTANTIATE_TEST_SUITE_P(
    Terms, RefusedTerminal,
    ::testing::Values(RefusedCase{"Unset", std::nullopt, "TERM is not set"},
                      RefusedCase{"Empty", "", "TERM is not set"},
                      RefusedCase{"Unknown", "no-such-terminal",
                                  "TERM=no-such-terminal is not in the terminfo database"},
                      RefusedCase{"Dumb", "dumb", "TERM=dumb cannot move the cursor"}),
    [](const ::testing::TestParamInfo<RefusedCase>& case_info) {
      return std::string(case_info.param.name);
    });

// The entries of the directory TERMINFO names are read at run time: one
// named as no system entry is (an xterm-256color), and a printing terminal,
// refused as such.
TEST_F(Terminals, TheEntriesOfTerminfoAreRead) {
  const ScratchDir terminfo;
  const fs::path source = terminfo.path() / "entries.src";
  ASSERT_TRUE(WriteBytes(source,
                         "vedadudu-test|an entry of the test's own,\n\tuse=xterm-256color,\n"
                         "xprinter|a printing terminal,\n"
                         "\thc, cup=\\E[%i%p1%d;%p2%dH, clear=\\E[H\\E[J,\n"));
  const std::string tic =
      "tic -x -o '" + terminfo.path().string() + "' '" + source.string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(tic.c_str()), 0) << tic;
  {
    LaunchOptions options = Options();
    options.env = {{"TERM", "vedadudu-test"}, {"TERMINFO", terminfo.path().string()}};
    PtyProgram program(options);
    ASSERT_TRUE(program.WaitUntil([&] { return MenuShown(program); })) << program.ScreenText();
    program.Send("q");
    EXPECT_EQ(program.WaitForExit().exit_code, 0);
    ExpectGivenBack(program);
  }
  LaunchOptions options = Options();
  options.env = {{"TERM", "xprinter"}, {"TERMINFO", terminfo.path().string()}};
  PtyProgram program(options);
  const ExitStatus status = program.WaitForExit();
  EXPECT_EQ(status.exit_code, kTerminalUnusable) << Describe(status);
  EXPECT_EQ(program.RowCells(1) + program.Row(2),
            "vedadudu: TERM=xprinter is a printing terminal: set TERM to this terminal's name, for "
            "example TERM=xterm-256color, and try again")
      << program.ScreenText();
}

// Exactly one of standard input and output a terminal: headless, and said so.
TEST_F(Terminals, HalfATerminalRunsHeadlessAndSaysSo) {
  struct Case {
    bool input_on_terminal;
    const char* not_a_terminal;
  };
  for (const Case c : {Case{true, "standard output"}, Case{false, "standard input"}}) {
    LaunchOptions options = Options();
    options.input_on_terminal = c.input_on_terminal;
    options.output_on_terminal = !c.input_on_terminal;
    const HeadlessResult result = RunHeadless(options, "q\n");
    EXPECT_EQ(result.status.exit_code, 0) << Describe(result.status);
    EXPECT_EQ(result.err, std::string("vedadudu: ") + c.not_a_terminal +
                              " is not a terminal: running headless, one key per input byte, the "
                              "last screen is printed at the end\n");
    EXPECT_NE(result.out.find("loading.."), std::string::npos) << result.out;  // the last screen
  }
}

// A terminal that takes no output (stopped, or nobody reading it) holds the
// program's writes; SIGTERM and a hang-up still end it, with 128 + the signal.
class BlockedOutput : public Terminals, public ::testing::WithParamInterface<int> {};

TEST_P(BlockedOutput, ASignalStillEndsTheProgram) {
  const int signal_number = GetParam();
  PtyProgram program(Options());
  ASSERT_TRUE(program.WaitUntil([&] { return MenuShown(program); })) << program.ScreenText();
  program.StopOutput();
  program.Press(Key::kDown);  // the check mark moves: a draw the terminal does not take
  program.Settle();
  kill(program.Pid(), signal_number);
  // The program gives the terminal a quarter of a second; the deadline only
  // keeps a hang from stalling the test.
  const ExitStatus status = program.WaitForExit(milliseconds{5000});
  EXPECT_FALSE(status.timed_out) << Describe(status);
  EXPECT_EQ(status.exit_code, 128 + signal_number) << Describe(status);
  const termios modes = program.Modes();
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), tcflag_t{ICANON | ECHO});
}

INSTANTIATE_TEST_SUITE_P(Signals, BlockedOutput, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& case_info) {
                           return std::string(case_info.param == SIGTERM ? "Sigterm" : "Sighup");
                         });

}  // namespace
}  // namespace vedadudu::e2e
