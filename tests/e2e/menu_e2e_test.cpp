// The main menu on a real terminal: what it shows, in which colours, how the
// check mark moves, and that every way of quitting gives the terminal back.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "pty_harness.h"

namespace vedadudu::e2e {
namespace {

constexpr int kQuitRow = 7;
constexpr int kLastMenuRow = 9;
const char kShellLine[] = "operator@bbs:~/hoopalay$ ./vedadudu";

class MenuOnTerminal : public ProgramCopyTest {
 protected:
  // Starts the program and waits for the full menu with the mark on `mark_row`.
  void ExpectMenu(PtyProgram& program, int mark_row) {
    const auto expected = MenuRows(mark_row, ProgramDir());
    ASSERT_TRUE(program.WaitUntil([&] {
      for (int row = 1; row <= kLastMenuRow; ++row) {
        if (program.Row(row) != expected[static_cast<std::size_t>(row - 1)]) return false;
      }
      return true;
    })) << program.ScreenText();
  }
};

TEST_F(MenuOnTerminal, ShowsTheMenuInItsColours) {
  PtyProgram program(Options());
  ExpectMenu(program, 5);
  for (int row = kLastMenuRow + 1; row <= 25; ++row) EXPECT_EQ(program.Row(row), "") << row;
  EXPECT_FALSE(program.CursorVisible());

  struct Cell {
    int row, col;
    int dos_fg;
  };
  const std::vector<Cell> cells = {
      {3, 15, 2},   // "-" of "`2-=-=-=-="
      {3, 23, 10},  // "Z" after "`0"
      {3, 24, 2},   // "ORBO"
      {3, 43, 15},  // "V1.0" after "`%"
      {5, 1, 10},   // the check mark, in the colour of the text before it
      {5, 3, 2},    // "("
      {5, 4, 10},   // "I"
      {5, 5, 2},    // ")nstall"
      {7, 4, 10},   // "Q"
      {9, 3, 10},   // "Current Directory is"
  };
  for (const Cell& cell : cells) {
    const CellColor color = program.Color(cell.row, cell.col);
    EXPECT_EQ(color.DosForeground(), cell.dos_fg) << "row " << cell.row << " col " << cell.col;
    EXPECT_EQ(color.DosBackground(), 0) << "row " << cell.row << " col " << cell.col;
    EXPECT_FALSE(color.blink) << "row " << cell.row << " col " << cell.col;
  }
  // The directory stands in white after "`%", the closing "." in light green.
  const int dir_col = static_cast<int>(std::string("  Current Directory is ").size()) + 1;
  EXPECT_EQ(program.Color(9, dir_col).DosForeground(), 15);
  const int dot_col = dir_col + static_cast<int>(ProgramDir().size());
  EXPECT_EQ(program.Color(9, dot_col).DosForeground(), 10);
}

TEST_F(MenuOnTerminal, ArrowsMoveTheMarkAndWrapAround) {
  PtyProgram program(Options());
  ExpectMenu(program, 5);
  struct Step {
    Key key;
    int mark_row;
  };
  const std::vector<Step> steps = {
      {Key::kDown, 6}, {Key::kDown, 7}, {Key::kDown, 5}, {Key::kUp, 7}, {Key::kUp, 6},
  };
  for (const Step& step : steps) {
    program.Press(step.key);
    ExpectMenu(program, step.mark_row);
  }
}

TEST_F(MenuOnTerminal, MovingTheMarkSendsOnlyTheChangedCells) {
  PtyProgram program(Options());
  ExpectMenu(program, 5);
  program.Settle();
  const std::size_t menu_bytes = program.BytesWritten();
  program.Press(Key::kDown);
  ExpectMenu(program, 6);
  program.Settle();
  const std::size_t move_bytes = program.BytesWritten() - menu_bytes;
  // Two cells change, each with a cursor move and perhaps a colour change:
  // a few dozen bytes, where redrawing the menu costs hundreds.
  EXPECT_LE(move_bytes, 64u) << "menu " << menu_bytes << " bytes";
}

TEST_F(MenuOnTerminal, EscapeKeepsTheMenuAndItsMark) {
  PtyProgram program(Options());
  ExpectMenu(program, 5);
  program.Press(Key::kDown);
  ExpectMenu(program, 6);
  program.Press(Key::kEscape);
  program.Settle();
  ExpectMenu(program, 6);
  EXPECT_TRUE(program.Running());
}

// Every way to choose Quit. PgDn arrives as 0 and scan code 81, which the
// chooser takes as the letter Q.
struct QuitCase {
  const char* name;
  std::vector<Key> keys;
  const char* typed;
};

void PrintTo(const QuitCase& quit, std::ostream* os) { *os << quit.name; }

class QuitOnTerminal : public MenuOnTerminal, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitOnTerminal, EndsWithZeroAndGivesTheTerminalBack) {
  LaunchOptions options = Options();
  options.shown_before = std::string(kShellLine) + "\r\n";
  PtyProgram program(options);
  ExpectMenu(program, 5);
  for (Key key : GetParam().keys) program.Press(key);
  // A pause, as a person makes between keys: Esc followed at once by "q"
  // would be a different key (Alt-q).
  program.Settle();
  program.Send(GetParam().typed);

  const ExitStatus status = program.WaitForExit();
  EXPECT_TRUE(status.exited) << Describe(status);
  EXPECT_EQ(status.exit_code, 0) << Describe(status);
  EXPECT_EQ(program.Row(1), kShellLine) << program.ScreenText();
  for (int row = 2; row <= kLastMenuRow; ++row) {
    EXPECT_EQ(program.Row(row).find("Hoopalay"), std::string::npos) << program.ScreenText();
  }
  EXPECT_TRUE(program.CursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Keys, QuitOnTerminal,
                         ::testing::Values(QuitCase{"q", {}, "q"}, QuitCase{"CapitalQ", {}, "Q"},
                                           QuitCase{
                                               "EnterOnQuitRow", {Key::kDown, Key::kDown}, "\r"},
                                           QuitCase{"SpaceOnQuitRow", {Key::kUp}, " "},
                                           QuitCase{"PageDown", {Key::kPageDown}, ""},
                                           QuitCase{"AfterEscape", {Key::kEscape}, "q"}),
                         [](const ::testing::TestParamInfo<QuitCase>& case_info) {
                           return std::string(case_info.param.name);
                         });

// The Linux console has no alternate screen: what stays on it is the
// program's last frame, the screen saved at start-up, which holds "loading..".
TEST_F(MenuOnTerminal, QuitLeavesTheSavedScreenWhereThereIsNoAlternateScreen) {
  LaunchOptions options = Options();
  options.env = {{"TERM", "linux"}};
  options.alt_screen = false;
  PtyProgram program(options);
  ExpectMenu(program, 5);
  program.Send("q");
  const ExitStatus status = program.WaitForExit();
  EXPECT_EQ(status.exit_code, 0) << Describe(status);
  EXPECT_EQ(program.Row(1), "loading..") << program.ScreenText();
  for (int row = 2; row <= kLastMenuRow; ++row) EXPECT_EQ(program.Row(row), "") << row;
  EXPECT_TRUE(program.CursorVisible());
}

TEST_F(MenuOnTerminal, RunsFromTheDemoDirectory) {
  const auto addon = MakeDemo(dir_.path());
  LaunchOptions options = Options();
  options.program = addon / "vedadudu";
  options.working_dir = addon;
  PtyProgram program(options);
  ASSERT_TRUE(program.WaitForRow(9, "  Current Directory is " + addon.string() + "/."))
      << program.ScreenText();
  program.Send("q");
  EXPECT_EQ(program.WaitForExit().exit_code, 0);
}

}  // namespace
}  // namespace vedadudu::e2e
