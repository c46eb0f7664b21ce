/*
 * Drives the installer's menu with scripted keys and checks the console model: text, colours,
 * cursor and how the program ended. Some tests call the drawing, key-choosing and pausing
 * functions directly, while others run the whole program through Run, which hands back the way it
 * ended. A script that runs out of keys ends the program with kInputEnded, so the menu or prompt
 * it stood at can still be examined. Tests that override the program's path put the default state
 * back themselves, since the fixture here is just an alias of the shared one.
 */
#include "installer/menu.h"

#include <optional>

#include "installer_test_support.h"
#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/program_path.h"
#include "support/support.h"

namespace vedadudu {
namespace {

using test::RowTrimmed;
using test::ScopedEnvironment;
using MenuTest = test::InstallerTest;

TEST_F(MenuTest, DrawsTheSevenLinesFromRowThree) {
  // Row 9 shows this directory as it stands and adds a full stop, hence the "/." in the expected
  // text.
  installer.ProgramDir = "/opt/hoopalay/";
  DrawMenu();
  EXPECT_EQ(RowTrimmed(1), "");
  EXPECT_EQ(RowTrimmed(3), "              -=-=-=-=ZORBO PLUM'S CONFIG V1.0=-=-=-=-");
  EXPECT_EQ(RowTrimmed(5), "  (I)nstall Zorbo Plum's Hoopalay to LORD's I G M Section");
  EXPECT_EQ(RowTrimmed(6), "  (U)ninstall Zorbo Plum's Hoopalay from LORD's I G M Section");
  EXPECT_EQ(RowTrimmed(7), "  (Q)uit To Dos");
  EXPECT_EQ(RowTrimmed(9), "  Current Directory is /opt/hoopalay/.");
  EXPECT_EQ(ConColumn(), 1);
  EXPECT_EQ(ConRow(), 10);
  struct Cell {
    int column, row, fore;
  };
  // The cells sit around the colour changes. In row 5 column 3 is the green bracket and column 4
  // the light green I; in row 9 column 25 lies inside the directory, which fills columns 24 to 37,
  // and column 38 is the closing full stop.
  for (const auto& c :
       {Cell{15, 3, colour::kGreen}, Cell{23, 3, colour::kLightGreen}, Cell{24, 3, colour::kGreen},
        Cell{43, 3, colour::kWhite}, Cell{3, 5, colour::kGreen}, Cell{4, 5, colour::kLightGreen},
        Cell{3, 6, colour::kGreen}, Cell{3, 9, colour::kLightGreen}, Cell{25, 9, colour::kWhite},
        Cell{38, 9, colour::kLightGreen}}) {
    EXPECT_EQ(console.Model.AttrAt(c.column, c.row), MakeAttribute(c.fore, 0, false))
        << c.column << "," << c.row;
  }
}

TEST_F(MenuTest, ChooseKeyRules) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int start_row;
    char result;
    int row_after;
  };
  // An extended key arrives as 0 and then its scan code, and the scan code is matched against the
  // choices like a letter. PgUp is 73, the code of 'I', and PgDn is 81, the code of 'Q', so both
  // choose. Home, End, Left and Right give G, O, K and M, which are not in "IUQ", so they do
  // nothing.
  const Case cases[] = {
      {"lower case letters choose", {'u'}, 1, 'U', 1},
      {"a letter does not move the mark", {'Q'}, 2, 'Q', 2},
      {"Enter takes the marked row", {13}, 2, 'U', 2},
      {"space takes the marked row", {' '}, 3, 'Q', 3},
      {"Up on row 1 wraps to 3", {0, scan::kUp, 13}, 1, 'Q', 3},
      {"Down on row 3 wraps to 1", {0, scan::kDown, 13}, 3, 'I', 1},
      {"PgUp is the scan code of I", {0, scan::kPgUp}, 3, 'I', 3},
      {"PgDn is the scan code of Q", {0, scan::kPgDn}, 1, 'Q', 1},
      {"Home, End, Left, Right and other keys are ignored",
       {0, scan::kHome, 0, scan::kEnd, 0, scan::kLeft, 0, scan::kRight, 'x', '1', 13},
       2,
       'U',
       2},
      {"Esc", {27}, 2, 27, 2},
  };
  // Each case gets a fresh script, so keys left by one cannot feed the next. The backend and the
  // starting row are set after the reset, which would otherwise undo them.
  for (const auto& c : cases) {
    ResetProgramState();
    ScriptedConsole script;
    for (const int k : c.keys) script.Type({k});
    console.Backend = &script;
    menu_state.MenuRow = static_cast<std::int16_t>(c.start_row);
    EXPECT_EQ(ChooseKey("IUQ", 1, 5, 0), c.result) << c.name;
    EXPECT_EQ(menu_state.MenuRow, c.row_after) << c.name;
    EXPECT_EQ(script.keys_left(), 0U) << c.name;
    // Menu rows 1 to 3 stand on screen rows 5 to 7; whichever row was marked, the mark must be
    // gone once a choice is made.
    for (int row = 5; row <= 7; ++row) {
      EXPECT_EQ(console.Model.CharAt(1, row), ' ') << c.name << " mark left on row " << row;
    }
    EXPECT_EQ(ConColumn(), 2) << c.name;
  }
}

TEST_F(MenuTest, ChooseKeyDrawsTheMarkInTheColoursInForce) {
  ConSetColor(colour::kLightGreen);
  keys.Type({0, scan::kDown});
  // Running out of keys throws in the middle of the choice, before the mark is blanked, so its new
  // place and colour can be read from the model.
  EXPECT_THROW((void)ChooseKey("IUQ", 1, 5, 0), ProgramEnd);  // the keys run out
  EXPECT_EQ(console.Model.CharAt(1, 5), ' ');
  EXPECT_EQ(console.Model.CharAt(1, 6), ascii::kCheckMark);
  EXPECT_EQ(console.Model.AttrAt(1, 6), MakeAttribute(colour::kLightGreen, 0, false));
  // The script is already empty here, so any attempt to read a key would throw instead of
  // returning 27, the same result as Esc.
  EXPECT_EQ(ChooseKey("", 1, 5, 0), 27);  // an empty set reads no key
}

TEST_F(MenuTest, PauseMoreBlanksItsPromptAndLeavesAnExtendedKeysScanCode) {
  ConWrite("ab");
  keys.Type({0, scan::kPgDn});
  PauseMore();
  EXPECT_EQ(RowTrimmed(1), "ab");
  EXPECT_EQ(ConColumn(), 3);
  // The pause takes only the leading 0 of the extended key. The scan code stays for the next
  // reader, and at the menu this 81 would count as Q.
  EXPECT_EQ(ConReadKey(), scan::kPgDn);
}

// The result keeps its final separator, so a file name can be appended directly; a program in the
// root gives "/".
TEST_F(MenuTest, ProgramDirIsTheDirectoryOfTheProgramsPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/hoopalay/vedadudu", "/opt/hoopalay/"},
      {"/opt/hoopalay/VEDADUDU.EXE", "/opt/hoopalay/"},
      {"/vedadudu", "/"},
      {"/a/very/long/directory/name/x", "/a/very/long/directory/name/"},
  };
  for (const auto& [path, dir] : cases) {
    program_path_state.PathOverride = path;
    EXPECT_EQ(FindProgramDir(), dir) << path;
  }
  program_path_state = ProgramPathState{};
}

TEST_F(MenuTest, QuitPutsBackTheScreenSavedAtStartUp) {
  program_path_state.PathOverride = Addon("vedadudu");
  keys.Type("q");
  const auto end = Run([] { RunProgram(); });
  program_path_state = ProgramPathState{};
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exit_code, 0);
  EXPECT_EQ(end->kind, EndKind::kRestored);
  EXPECT_EQ(ScreenText(), "loading..");
  // The cursor's position comes back with the screen: the start of the line below "loading..".
  EXPECT_EQ(ConRow(), 2);
  EXPECT_EQ(ConColumn(), 1);
  EXPECT_EQ(console.Model.shape, CursorShape::kLine);
}

TEST_F(MenuTest, EscRedrawsAndTheMarkStaysWhereItWas) {
  program_path_state.PathOverride = Addon("vedadudu");
  keys.Type({0, scan::kDown, 27});
  const auto end = Run([] { RunProgram(); });
  program_path_state = ProgramPathState{};
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kInputEnded);
  // The mark is on the second choice after the redraw because the marked row is kept in menu_state
  // between calls of ChooseKey.
  EXPECT_EQ(console.Model.CharAt(1, 6), ascii::kCheckMark);
  EXPECT_EQ(RowTrimmed(9), "  Current Directory is " + addon_.string() + "/.");
  EXPECT_EQ(console.Model.shape, CursorShape::kHidden);
}

TEST_F(MenuTest, AnEntryTheHostCannotRunIsWarnedOfBeforeLoading) {
  const std::filesystem::path drive_c = tree_.path() / "drive_c";
  // The part before the last dot, "hoopalay-1", has 10 characters, over the DOS limit of 8,
  // although the drive itself is mapped.
  const std::filesystem::path dir = drive_c / "doors" / "hoopalay-1.0";
  std::filesystem::create_directories(dir);
  const ScopedEnvironment environment(
      {{"VEDADUDU_DRIVE_C", drive_c.string()}, {"HOME", tree_.path().string()}});
  program_path_state.PathOverride = (dir / "vedadudu").string();
  keys.Type("x");  // the key for <MORE>; then the keys run out at the menu
  const auto end = Run([] { RunProgram(); });
  program_path_state = ProgramPathState{};
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kInputEnded);
  EXPECT_EQ(RowTrimmed(9), "  Current Directory is C:\\DOORS\\HOOPALAY-1.0\\.");

  // The menu has drawn over the warning by now, so the saved screen is brought back to read it.
  RestoreScreen();  // the screen saved after "loading.."
  EXPECT_EQ(RowTrimmed(1), "The host cannot run an entry naming C:\\DOORS\\HOOPALAY-1.0\\:");
  EXPECT_EQ(RowTrimmed(2), "  \"hoopalay-1.0\" has more than 8 characters before its dot.");
  EXPECT_EQ(RowTrimmed(3),
            "Rename the directory to a DOS name, or make it a drive of the emulator and set");
  EXPECT_EQ(RowTrimmed(4), "  VEDADUDU_DRIVE_X=" + dir.string());
  EXPECT_EQ(RowTrimmed(5), "which makes the entry X:\\HOOPALAY.EXE *");
  EXPECT_EQ(RowTrimmed(6), "");  // where <MORE> stood
  EXPECT_EQ(RowTrimmed(7), "loading..");
  EXPECT_EQ(console.Model.AttrAt(1, 1), MakeAttribute(colour::kLightRed, 0, false));
}

// Start-up warnings are shown whole, however long, with a <MORE> after each
// screenful: 25 bad drive names, then a directory of 300 characters.
TEST_F(MenuTest, StartUpWarningsAreShownWholeAScreenfulAtATime) {
  std::vector<std::pair<std::string, std::string>> settings = {{"HOME", tree_.path().string()}};
  // The lower-case letters make these 25 names invalid, while the upper-case D added below is a
  // valid name whose directory does not exist.
  for (char letter = 'a'; letter <= 'y'; ++letter) {
    settings.emplace_back(std::string("VEDADUDU_DRIVE_") + letter, "/");
  }
  // The padding makes the path exactly 300 characters, so it must wrap over several screen rows.
  const std::string missing = tree_.prefix() + std::string(300 - tree_.prefix().size(), 'm');
  settings.emplace_back("VEDADUDU_DRIVE_D", missing);
  const ScopedEnvironment environment(settings);
  program_path_state.PathOverride = Addon("vedadudu");
  // With only one pause the q would reach the menu and quit, ending with kRestored instead of
  // kInputEnded.
  keys.Type("xq");  // a key for each <MORE>: the q is taken by the second
  const auto end = Run([] { RunProgram(); });
  program_path_state = ProgramPathState{};
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kInputEnded);  // at the menu, the q taken already

  RestoreScreen();  // the screen saved after "loading..": the last screenful
  std::string shown;
  // The rows are joined at full width with nothing between them, so a message that wraps can be
  // found as one string.
  for (int row = 1; row <= kScreenRows; ++row) shown += test::RowText(row);
  EXPECT_NE(shown.find("VEDADUDU_DRIVE_D=" + missing +
                       " is not a directory: drive D: is left "
                       "unmapped."),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("VEDADUDU_DRIVE_y is not a drive"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("VEDADUDU_DRIVE_a is not a drive"), std::string::npos)
      << "on the first screenful";
}

}  // namespace
}  // namespace vedadudu
