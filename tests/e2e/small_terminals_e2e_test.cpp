// The program on a terminal of 80 x 24, the size most terminals and SSH
// clients open with: the 25-row screen is shown through 24 rows that follow
// the cursor, so the row written last is always in sight. Each flow runs
// beside the same flow on 80 x 25, whose screen the 24 rows must match row
// for row. Below 80 x 24 a notice stands in for the screen, and keys typed
// meanwhile are dropped.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <utility>

#include "flow_fixture.h"
#include "pty_harness.h"

namespace vedadudu::e2e {
namespace {

constexpr int kShortRows = 24;
constexpr std::string_view kFieldLabel = "  Directory :";

// A screen row with the fixture's scratch paths named alike, so that rows of
// two runs in different scratch directories compare.
std::string Normalized(std::string row, const FlowFixture& fixture) {
  for (const std::string& path :
       {fixture.ProgramDir(), fixture.UpperLordDir(), fixture.TypedLordDir()}) {
    for (auto at = row.find(path); at != std::string::npos; at = row.find(path, at)) {
      row.replace(at, path.size(), "<dir>");
    }
  }
  return row;
}

// One run of the program at a given number of rows, in a fixture of its own.
struct Session {
  explicit Session(int rows) : program(Options(fixture, rows)) {}
  static LaunchOptions Options(const FlowFixture& fixture, int rows) {
    LaunchOptions options = fixture.Options();
    options.rows = rows;
    return options;
  }
  FlowFixture fixture;
  PtyProgram program;
};

class SmallTerminals : public ::testing::Test {
 protected:
  // Drives a run on 80 x 25 and one on 80 x 24 alike: `steps` is called with
  // each, and where it returns, the 24 rows must show the 25-row screen's
  // rows from `first_row` (1, or 2 once its cursor or text has reached row
  // 25) on, with the cursor on the same screen cell.
  static void ExpectSameScreens(int first_row, const std::function<void(Session&)>& steps) {
    Session tall(25);
    Session short_run(kShortRows);
    ASSERT_NO_FATAL_FAILURE(steps(tall));
    ASSERT_NO_FATAL_FAILURE(steps(short_run));
    tall.program.Settle();
    short_run.program.Settle();
    const auto [column, row] = tall.program.Cursor();
    const int first = row == 25 || !tall.program.Row(25).empty() ? 2 : 1;
    ASSERT_EQ(first, first_row) << tall.program.ScreenText();
    for (int r = 1; r <= kShortRows; ++r) {
      EXPECT_EQ(Normalized(short_run.program.Row(r), short_run.fixture),
                Normalized(tall.program.Row(first + r - 1), tall.fixture))
          << "row " << r << " of\n"
          << short_run.program.ScreenText() << "against\n"
          << tall.program.ScreenText();
    }
    EXPECT_EQ(short_run.program.CursorVisible(), tall.program.CursorVisible());
    if (tall.program.CursorVisible()) {
      EXPECT_EQ(short_run.program.Cursor(), std::make_pair(column, row - first + 1));
    }
  }
};

void ExpectMenu(Session& run) {
  ASSERT_TRUE(run.program.WaitForRow(9, "  Current Directory is " + run.fixture.ProgramDir() + "."))
      << run.program.ScreenText();
}

TEST_F(SmallTerminals, TheMenuStandsAtTheTop) {
  ExpectSameScreens(1, [](Session& run) {
    ExpectMenu(run);
    EXPECT_EQ(run.program.Row(1), "");
    EXPECT_NE(run.program.Row(3).find("ZORBO PLUM'S CONFIG"), std::string::npos)
        << run.program.ScreenText();
  });
}

TEST_F(SmallTerminals, AWholeInstallShowsEachLineAsItIsWritten) {
  ExpectSameScreens(2, [](Session& run) {
    PtyProgram& program = run.program;
    ExpectMenu(run);
    program.Send("i");
    ASSERT_TRUE(program.WaitForText("  Directory :C:\\LORD\\")) << program.ScreenText();
    program.Send(run.fixture.TypedLordDir() + "\r");
    for (const std::string& line :
         {std::string("  That path is....VERIFIED!"), std::string("  Everything looks good!"),
          "  Opening " + run.fixture.UpperLordDir() + "3RDPARTY.DAT...",
          std::string("  Appending Line 2: Look For Zorbo Plum's Hoopalay"),
          std::string("  Choice [Y] : ")}) {
      ASSERT_TRUE(program.WaitForText(line)) << line << "\n" << program.ScreenText();
    }
    program.Press(Key::kEnter);
    ASSERT_TRUE(program.WaitForText("<MORE>")) << program.ScreenText();
    EXPECT_EQ(CountOnScreen(program, "  START.BAT 1 /L  <- From the LORD directory of course!"), 1)
        << program.ScreenText();
  });
}

TEST_F(SmallTerminals, ALongUninstallListingScrollsIntoSight) {
  ExpectSameScreens(2, [](Session& run) {
    PtyProgram& program = run.program;
    // 200 other add-ons before this one's entry.
    std::string list;
    for (int n = 1; n <= 200; ++n) {
      list += "C:\\DOORS\\ADDON" + std::to_string(n) + ".EXE *\r\n`2Add-on " + std::to_string(n) +
              "\r\n";
    }
    WriteBytes(run.fixture.Lord("3RDPARTY.DAT"), list + run.fixture.Entry());
    run.fixture.RememberLordDir();
    ExpectMenu(run);
    program.Send("u");
    ASSERT_TRUE(program.WaitForText("<MORE>")) << program.ScreenText();
    ExpectOnScreen(
        program,
        {"  (400) Add-on 200", "  (401) " + run.fixture.ProgramDir() + "HOOPALAY.EXE *",
         "  (402) Look For Zorbo Plum's Hoopalay", "  author, Ned Quarle, and explain your case!"});
  });
}

TEST_F(SmallTerminals, KeysTypedWhileTheTerminalIsTooSmallAreDropped) {
  FlowFixture fixture;
  LaunchOptions options = fixture.Options();
  options.cols = 70;
  options.rows = 20;
  PtyProgram program(options);
  const std::string notice = "VEDADUDU needs a terminal of 80 x 24; this one is 70 x 20.";
  ASSERT_TRUE(program.WaitForRow(1, notice)) << program.ScreenText();
  program.Send("i");  // would open the directory prompt
  program.Settle();
  program.Resize(80, kShortRows);
  ASSERT_TRUE(program.WaitForRow(9, "  Current Directory is " + fixture.ProgramDir() + "."))
      << program.ScreenText();
  program.Settle();
  EXPECT_EQ(CountOnScreen(program, kFieldLabel), 0) << program.ScreenText();

  // Mid-prompt: the field stays as it was, with neither the letters nor the
  // Enter typed while only the notice was shown.
  program.Send("i");
  ASSERT_TRUE(program.WaitForText("  Directory :C:\\LORD\\")) << program.ScreenText();
  program.Resize(70, 20);
  ASSERT_TRUE(program.WaitForRow(1, notice)) << program.ScreenText();
  program.Send("xyz\r");
  program.Settle();
  EXPECT_EQ(program.Row(1), notice) << program.ScreenText();
  program.Resize(80, kShortRows);
  ASSERT_TRUE(program.WaitForText("  Directory :C:\\LORD\\")) << program.ScreenText();
  program.Settle();
  EXPECT_EQ(CountOnScreen(program, "xyz"), 0) << program.ScreenText();
  EXPECT_EQ(CountOnScreen(program, "VERIFIED"), 0) << program.ScreenText();
  program.Send(fixture.TypedLordDir() + "\r");
  ASSERT_TRUE(program.WaitForText("  That path is....VERIFIED!")) << program.ScreenText();
  program.Send("\x03");  // Ctrl-C
  const ExitStatus status = program.WaitForExit();
  EXPECT_EQ(status.exit_code, 128 + SIGINT) << Describe(status);
  EXPECT_EQ(ReadBytes(fixture.Lord("3RDPARTY.DAT")), kHostList);
}

}  // namespace
}  // namespace vedadudu::e2e
