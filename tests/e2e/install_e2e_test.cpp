// The install flow of the real program, on a terminal and headless: what the
// operator sees at each step and the host's files byte for byte afterwards.
#include <gtest/gtest.h>

#include <string>

#include "flow_fixture.h"
#include "pty_harness.h"

namespace vedadudu::e2e {
namespace {

// Runs the built program through its install flow and then compares the host's files with the
// exact bytes they should hold. Terminal tests alternate between waiting for a text on the screen
// and sending the next key, so each step is seen before the flow moves on; headless runs get all
// their keys at once and are judged by exit status, output and standard error. Final file contents
// are read after the program has ended. The fixture supplies the directories, the typed path and
// the expected entry, which the helpers below turn into launch options and shared checks.
const char kShellLine[] = "operator@bbs:~/hoopalay$ ./vedadudu";
// DOS foreground numbers, as DosForeground() reports them: 0 to 7 are the plain colours and 8 to
// 15 their bright forms, so the 2 and 10 checked in the listing are green and bright green.
constexpr int kWhite = 15;
constexpr int kRed = 4;

class InstallE2e : public ::testing::Test {
 protected:
  // Puts a shell prompt on the screen before the program starts, so that a test can tell whether
  // the old screen came back: row 1 must hold this line again after the exit.
  LaunchOptions TerminalOptions() const {
    LaunchOptions options = fixture_.Options();
    options.shown_before = std::string(kShellLine) + "\r\n";
    return options;
  }
  // Takes the directory line on row 9 as the sign that the menu is up. A failed ASSERT here leaves
  // this helper but not the calling test, which carries on with its next step.
  void ExpectMenu(PtyProgram& program) {
    ASSERT_TRUE(program.WaitForRow(9, "  Current Directory is " + fixture_.ProgramDir() + "."))
        << program.ScreenText();
  }
  // The column (1-based) where `text` starts on the row holding it.
  static std::pair<int, int> Find(const PtyProgram& program, std::string_view text) {
    // Goes from the top row down and stops at the first match, so a text that appears twice yields
    // its upper place.
    for (int row = 1; row <= 25; ++row) {
      // find() counts from 0 and screen columns from 1, hence the + 1 below: a text at the left
      // edge is found at 0 and reported as column 1.
      const auto at = program.Row(row).find(text);
      if (at != std::string::npos) return {row, static_cast<int>(at) + 1};
    }
    // Rows start at 1, so row 0 can't be a real place and stands for "not on the screen".
    return {0, 0};
  }
  // What a completed install with the announcement leaves.
  void ExpectInstalledAndAnnounced() const {
    // The list and the news are appended to, so their old bytes must still come first; bar.txt is
    // replaced as a whole.
    EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList + fixture_.Entry());
    EXPECT_EQ(ReadBytes(fixture_.Lord("LOGNOW.TXT")), kHostNews + kNewsLines);
    EXPECT_EQ(ReadBytes(fixture_.Lord("bar.txt")), FlowFixture::NewBar());
    EXPECT_EQ(ReadBytes(fixture_.Addon("VEDADUDU.CFG")), fixture_.UpperLordDir() + "\r\n");
    // The exact listing also catches a work file left behind, such as BAR1.BAK. Names are in byte
    // order, which puts bar.txt after the capitals.
    EXPECT_EQ(FlowFixture::Listing(fixture_.lord()),
              (std::vector<std::string>{"3RDPARTY.DAT", "LOGNOW.TXT", "LORD.EXE", "bar.txt"}));
  }

  // GoogleTest builds a new test object for each TEST_F, so every test starts with its own fixture
  // and sees none of the changes another one made.
  FlowFixture fixture_;
};

TEST_F(InstallE2e, WholeInstallOnTheTerminal) {
  PtyProgram program(TerminalOptions());
  ExpectMenu(program);
  program.Send("i");
  ASSERT_TRUE(program.WaitForText("  Please specify which directory LORD.EXE is in."))
      << program.ScreenText();
  // The field opens with a preset path. No erasing keys are sent before the typed directory, so
  // the first typed key has to replace the preset rather than add to it.
  ASSERT_TRUE(program.WaitForText("  Directory :C:\\LORD\\")) << program.ScreenText();
  program.Send(fixture_.TypedLordDir() + "\r");
  ASSERT_TRUE(program.WaitForText("  That path is....VERIFIED!")) << program.ScreenText();

  ASSERT_TRUE(program.WaitForText("  Everything looks good!")) << program.ScreenText();
  // The listing: the comment is not shown, the other add-on's menu text is,
  // in its own colours.
  EXPECT_EQ(CountOnScreen(program, "  Examining 3RDPARTY.DAT file..."), 1) << program.ScreenText();
  // The searched text includes its two leading spaces, so listed_col is the column of the first
  // space. "  (1) " is six characters, which puts "Other" at + 6, and "Other " is six more, which
  // puts "Place" at + 12.
  const auto [listed_row, listed_col] = Find(program, "  (1) Other Place");
  ASSERT_NE(listed_row, 0) << program.ScreenText();
  EXPECT_EQ(program.Color(listed_row, listed_col + 6).DosForeground(), 2);    // "Other"
  EXPECT_EQ(program.Color(listed_row, listed_col + 12).DosForeground(), 10);  // "Place"
  EXPECT_EQ(CountOnScreen(program, "LORD's add-ons"), 0);
  const auto [good_row, good_col] = Find(program, "Everything looks good!");
  EXPECT_EQ(program.Color(good_row, good_col).DosForeground(), kWhite);

  ASSERT_TRUE(program.WaitForText("  Opening " + fixture_.UpperLordDir() + "3RDPARTY.DAT..."))
      << program.ScreenText();
  // The host's list already shows one add-on, so the new entry is number 2.
  ASSERT_TRUE(program.WaitForText("  Appending Line 2: Look For Zorbo Plum's Hoopalay"))
      << program.ScreenText();
  ASSERT_TRUE(program.WaitForText("  May I announce that it is here in the Daily Happenings"))
      << program.ScreenText();
  ASSERT_TRUE(program.WaitForText("  Choice [Y] : ")) << program.ScreenText();
  // Enter takes the answer in brackets; the program then writes the Y after the prompt, which is
  // what the next wait looks for.
  program.Press(Key::kEnter);
  ASSERT_TRUE(program.WaitForText("  Choice [Y] : Y")) << program.ScreenText();
  ASSERT_TRUE(program.WaitForText("<MORE>")) << program.ScreenText();
  ExpectOnScreen(program, {"  Successfully installed Zorbo Plum's Hoopalay. (Yes, it's that easy!)",
                           "  To try it out locally, play LORD, probably like this:",
                           "  START.BAT 1 /L  <- From the LORD directory of course!"});
  // Still running here shows that <MORE> really holds the program until a key comes; the space
  // below lets it go on to its end.
  EXPECT_TRUE(program.Running());
  program.Send(" ");

  const ExitStatus status = program.WaitForExit();
  EXPECT_TRUE(status.exited && status.exit_code == 0) << Describe(status);
  // The terminal is given back as it was.
  EXPECT_EQ(program.Row(1), kShellLine) << program.ScreenText();
  // The prompt on row 1 has "hoopalay" in small letters, so the capital H keeps it out of this
  // count.
  EXPECT_EQ(CountOnScreen(program, "Hoopalay"), 0) << program.ScreenText();
  EXPECT_TRUE(program.CursorVisible());
  ExpectInstalledAndAnnounced();
}

TEST_F(InstallE2e, WholeInstallHeadless) {
  // Menu I, the directory, Enter at the question, a key at <MORE>.
  const HeadlessResult result =
      RunHeadless(fixture_.Options(), std::string("i") + fixture_.TypedLordDir() + "\r\r ");
  EXPECT_TRUE(result.status.exited && result.status.exit_code == 0)
      << Describe(result.status) << "\n"
      << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "loading..\n");  // the start-up screen, put back
  ExpectInstalledAndAnnounced();
}

TEST_F(InstallE2e, SecondInstallReportsWoahBabyAndChangesNothing) {
  // The first install answers n to the announcement: the second one needs just the entry in the
  // list to find.
  const HeadlessResult first =
      RunHeadless(fixture_.Options(), std::string("i") + fixture_.TypedLordDir() + "\rn ");
  ASSERT_TRUE(first.status.exited && first.status.exit_code == 0) << Describe(first.status);
  const std::string list = ReadBytes(fixture_.Lord("3RDPARTY.DAT"));
  // Without the entry in place the second run would be an ordinary install, so the test stops here
  // if it is missing.
  ASSERT_EQ(list, kHostList + fixture_.Entry());

  PtyProgram program(TerminalOptions());
  ExpectMenu(program);
  program.Send("i");
  // The field opens with the directory the first install remembered.
  ASSERT_TRUE(program.WaitForText("  Directory :" + fixture_.UpperLordDir()))
      << program.ScreenText();
  // Enter alone accepts the remembered directory, which shows that the saved path can be used as
  // it stands.
  program.Press(Key::kEnter);
  ASSERT_TRUE(program.WaitForText("<MORE>")) << program.ScreenText();
  ExpectOnScreen(program, {"  (1) Other Place", "  (2) Look For Zorbo Plum's Hoopalay",
                           "  Zorbo Plum's Hoopalay appears to already be installed.  Please",
                           "  uninstall before using this option."});
  // The match starts at the two leading spaces, so the W whose colour is checked stands at
  // woah_col + 2.
  const auto [woah_row, woah_col] = Find(program, "  WOAH BABY!");
  ASSERT_NE(woah_row, 0) << program.ScreenText();
  EXPECT_EQ(program.Color(woah_row, woah_col + 2).DosForeground(), kWhite);
  EXPECT_EQ(CountOnScreen(program, "Everything looks good!"), 0);
  program.Send(" ");
  // Unlike a completed install, which ends the program after <MORE>, a refused one returns to the
  // menu and needs a Q to end.
  ExpectMenu(program);  // back at the menu
  program.Send("q");
  const ExitStatus status = program.WaitForExit();
  EXPECT_TRUE(status.exited && status.exit_code == 0) << Describe(status);
  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), list);
}

TEST_F(InstallE2e, NoListReportsErrorManAndRemembersTheDirectory) {
  // LORD.EXE stays, so the directory is still accepted and the flow gets as far as looking for the
  // list.
  fs::remove(fixture_.Lord("3RDPARTY.DAT"));
  PtyProgram program(TerminalOptions());
  ExpectMenu(program);
  program.Send(std::string("i") + fixture_.TypedLordDir() + "\r");
  ASSERT_TRUE(program.WaitForText("<MORE>")) << program.ScreenText();
  ExpectOnScreen(
      program,
      {"  ERROR MAN!", "  No 3RDPARTY.DAT file found in that dir.  Remember, LORD will",
       "  automatically create it, after your 1st user plays.  (actually,",
       "  LORDBOOT.EXE does, and that is run in the START.BAT each time", "  LORD is played."});
  const auto [error_row, error_col] = Find(program, "ERROR MAN!");
  EXPECT_EQ(program.Color(error_row, error_col).DosForeground(), kRed);
  program.Send(" ");
  ExpectMenu(program);
  program.Send("q");
  const ExitStatus status = program.WaitForExit();
  EXPECT_TRUE(status.exited && status.exit_code == 0) << Describe(status);
  // The directory is remembered once it is accepted, even though the install then stops.
  EXPECT_EQ(ReadBytes(fixture_.Addon("VEDADUDU.CFG")), fixture_.UpperLordDir() + "\r\n");
  // The missing list must not have been created by the attempt to read it.
  EXPECT_EQ(FlowFixture::Listing(fixture_.lord()),
            (std::vector<std::string>{"LOGNOW.TXT", "LORD.EXE", "bar.txt"}));
}

TEST_F(InstallE2e, AWrongDirectoryIsAskedForUntilTheRightOne) {
  PtyProgram program(TerminalOptions());
  ExpectMenu(program);
  program.Send("i");
  ASSERT_TRUE(program.WaitForText("  Directory :")) << program.ScreenText();
  const std::string sorry = "  Er, sorry.  LORD.EXE isn't in there.  Try again please.";
  // A directory without LORD.EXE, then the right one without its final "/".
  const std::string typed = fixture_.TypedLordDir();
  // The typed path ends in the four letters of the directory and a slash. With /x/lord/, cutting
  // five characters and adding "nowhere/" gives /x/nowhere/, and cutting one gives /x/lord.
  const std::string wrong[] = {typed.substr(0, typed.size() - 5) + "nowhere/",
                               typed.substr(0, typed.size() - 1)};
  for (int attempt = 1; attempt <= 2; ++attempt) {
    program.Send(wrong[attempt - 1] + "\r");
    // The first answer stays on the screen during the second attempt, so waiting for the text
    // alone would succeed at once. Counting makes attempt 2 wait for two copies of both lines
    // before more is typed.
    ASSERT_TRUE(program.WaitUntil([&] {
      return CountOnScreen(program, "  That path is....BAD!") == attempt &&
             CountOnScreen(program, sorry) == attempt;
    })) << program.ScreenText();
  }
  // A refused path must not be remembered. This is checked while the program still waits at the
  // field, before the right path is typed.
  EXPECT_FALSE(fs::exists(fixture_.Addon("VEDADUDU.CFG")));
  program.Send(typed + "\r");
  ASSERT_TRUE(program.WaitForText("  That path is....VERIFIED!")) << program.ScreenText();
  ASSERT_TRUE(program.WaitForText("  Choice [Y] : ")) << program.ScreenText();
  // The question takes a single key, with no Enter after it.
  program.Send("n");  // no announcement
  ASSERT_TRUE(program.WaitForText("  Choice [Y] : N")) << program.ScreenText();
  ASSERT_TRUE(program.WaitForText("<MORE>")) << program.ScreenText();
  program.Send(" ");
  const ExitStatus status = program.WaitForExit();
  EXPECT_TRUE(status.exited && status.exit_code == 0) << Describe(status);
  // Declining the announcement leaves out the news and bar.txt but not the entry itself.
  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList + fixture_.Entry());
  EXPECT_EQ(ReadBytes(fixture_.Addon("VEDADUDU.CFG")), fixture_.UpperLordDir() + "\r\n");
  EXPECT_EQ(ReadBytes(fixture_.Lord("LOGNOW.TXT")), kHostNews);
  EXPECT_EQ(ReadBytes(fixture_.Lord("bar.txt")), FlowFixture::OldBar());
}

// A list whose last command line has no menu text line would make the
// entry that line's menu text: the install shows why it stops, writes
// nothing, and names the line on standard error.
TEST_F(InstallE2e, AListOutOfStepIsRefusedWithTheReasonAndLeftAlone) {
  const std::string list = kHostList + "C:\\DOORS\\LAST.EXE *\r\n";
  WriteBytes(fixture_.Lord("3RDPARTY.DAT"), list);
  PtyProgram program(TerminalOptions());
  ExpectMenu(program);
  program.Send(std::string("i") + fixture_.TypedLordDir() + "\r");
  ASSERT_TRUE(program.WaitForText("<MORE>")) << program.ScreenText();
  ExpectOnScreen(
      program, {"  (1) Other Place", "  HOLD IT!",
                "  The last entry of 3RDPARTY.DAT has no menu text line, so LORD would read",
                "  this add-on's entry out of step.  Nothing was written: fix the list by hand."});
  EXPECT_NE(Find(program, "  (2)").first, 0) << program.ScreenText();  // LAST.EXE, no menu text
  const auto [hold_row, hold_col] = Find(program, "HOLD IT!");
  EXPECT_EQ(program.Color(hold_row, hold_col).DosForeground(), kRed);
  EXPECT_EQ(CountOnScreen(program, "Everything looks good!"), 0);
  program.Send(" ");
  ExpectMenu(program);
  program.Send("q");
  const ExitStatus status = program.WaitForExit();
  EXPECT_TRUE(status.exited && status.exit_code == 0) << Describe(status);

  // Headless, for standard error: I, the directory, a key at <MORE>, Q.
  const HeadlessResult result =
      RunHeadless(fixture_.Options(), std::string("i") + fixture_.TypedLordDir() + "\r q");
  EXPECT_TRUE(result.status.exited && result.status.exit_code == 0) << Describe(result.status);
  // The whole of standard error is compared, so an extra message would fail the test as well as a
  // changed one.
  EXPECT_EQ(result.err, "vedadudu: install refused: line 4 of " +
                            fixture_.Lord("3RDPARTY.DAT").string() +
                            " is a command line with no menu text line after it, so LORD would "
                            "read an entry appended to the list out of step; fix the list by "
                            "hand; 3RDPARTY.DAT, LOGNOW.TXT and bar.txt were left as they were\n");
  // Both the terminal run and the headless run have been refused by now, so these checks cover the
  // two together.
  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), list);
  EXPECT_EQ(ReadBytes(fixture_.Lord("LOGNOW.TXT")), kHostNews);
  EXPECT_EQ(ReadBytes(fixture_.Lord("bar.txt")), FlowFixture::OldBar());
  EXPECT_EQ(FlowFixture::Listing(fixture_.lord()),
            (std::vector<std::string>{"3RDPARTY.DAT", "LOGNOW.TXT", "LORD.EXE", "bar.txt"}));
}

// Beside lord/ a LORD/: the name typed matches both, the first in byte
// order is worked on, and the screen and standard error say so.
TEST_F(InstallE2e, TwoSpellingsOfTheLordDirectoryAreNamedAndTheOneUsedIsSaid) {
  // Needs a file system that tells capitals from small letters; on another one this would be lord/
  // itself and the copies below would fail because the files exist.
  const fs::path upper = fixture_.lord().parent_path() / "LORD";
  fs::create_directories(upper);
  // Both directories get the same files, so either would be accepted and the choice rests on their
  // names alone.
  for (const char* name : {"LORD.EXE", "3RDPARTY.DAT", "LOGNOW.TXT", "bar.txt"}) {
    fs::copy_file(fixture_.Lord(name), upper / name);
  }
  PtyProgram program(TerminalOptions());
  ExpectMenu(program);
  program.Send(std::string("i") + fixture_.TypedLordDir() + "\r");
  ASSERT_TRUE(program.WaitForText("  Choice [Y] : ")) << program.ScreenText();
  const auto [note_row, note_col] =
      Find(program, "  NOTE: these directories match LORD in any case:");
  ASSERT_NE(note_row, 0) << program.ScreenText();
  // "L" is 76 and "l" is 108 in ASCII, so LORD comes first in byte order and is the one marked as
  // used.
  EXPECT_EQ(program.Row(note_row + 1), "    " + upper.string() + " (used)") << program.ScreenText();
  EXPECT_EQ(program.Row(note_row + 2), "    " + fixture_.lord().string()) << program.ScreenText();
  EXPECT_EQ(program.Row(note_row + 3), "");
  EXPECT_EQ(program.Row(note_row + 4), "  Examining 3RDPARTY.DAT file...");
  EXPECT_EQ(CountOnScreen(program, "these files match"), 0);  // one 3RDPARTY.DAT in LORD/
  program.Send("n");
  ASSERT_TRUE(program.WaitForText("<MORE>")) << program.ScreenText();
  program.Send(" ");
  const ExitStatus status = program.WaitForExit();
  EXPECT_TRUE(status.exited && status.exit_code == 0) << Describe(status);
  // The entry goes into the list of the directory named as used, and the other list keeps its old
  // bytes.
  EXPECT_EQ(ReadBytes(upper / "3RDPARTY.DAT"), kHostList + fixture_.Entry());
  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList);

  // Headless, for standard error: the second install finds the entry in LORD/.
  const HeadlessResult again = RunHeadless(fixture_.Options(), "i\r q");
  EXPECT_TRUE(again.status.exited && again.status.exit_code == 0) << Describe(again.status);
  // The note about the two directories is all that standard error holds: finding the add-on
  // already installed adds nothing there.
  EXPECT_EQ(again.err, "vedadudu: the LORD directory " + fixture_.UpperLordDir() +
                           ": two directories match LORD in any case: " + upper.string() +
                           " is used, not " + fixture_.lord().string() + "\n");
  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList);
}

TEST_F(InstallE2e, AProgramDirectoryWithALineEndIsRefusedAndSaysSoOnStandardError) {
  // A directory name that would end the entry's command line and plant
  // another entry after it.
  const fs::path odd = fixture_.addon().parent_path() / "x\r\nEVIL.EXE *\r\n";
  fs::create_directories(odd);
  fs::copy_file(fixture_.Addon("vedadudu"), odd / "vedadudu");
  // Even with a usable directory remembered, the refusal comes before the directory field: the
  // keys below hold no Enter for it.
  WriteBytes(odd / "VEDADUDU.CFG", fixture_.UpperLordDir() + "\r\n");
  LaunchOptions options = fixture_.UnmappedOptions();
  options.program = odd / "vedadudu";
  options.working_dir = odd;
  // I, a key at the report's <MORE>, then Q at the menu.
  const HeadlessResult result = RunHeadless(options, "i q");
  EXPECT_TRUE(result.status.exited && result.status.exit_code == 0) << Describe(result.status);
  // The message shows each control character as \x and two hex digits, so it stays on one line,
  // while the space and the * appear as they are. The parent is made canonical because the program
  // reports its resolved path.
  EXPECT_EQ(result.err, "vedadudu: install refused: the program's directory " +
                            fs::canonical(odd.parent_path()).string() +
                            "/x\\x0d\\x0aEVIL.EXE *\\x0d\\x0a/ has a control character in its "
                            "name; nothing was written\n");
  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList);
  EXPECT_EQ(ReadBytes(odd / "VEDADUDU.CFG"), fixture_.UpperLordDir() + "\r\n");
  // Neither directory may change: the host's list and the remembered path keep their bytes, and
  // nothing new appears beside the program.
  EXPECT_EQ(FlowFixture::Listing(odd), (std::vector<std::string>{"VEDADUDU.CFG", "vedadudu"}));
}

}  // namespace
}  // namespace vedadudu::e2e
