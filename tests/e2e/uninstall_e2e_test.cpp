// The uninstall flow of the real program: the list rewritten through
// 3RDPARTY.HOL, the auto deletion in the current directory, and the farewell
// that stays on the terminal after the program has ended.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "pty_harness.h"

namespace vedadudu::e2e {
namespace {

const std::vector<std::string> kHostLordFiles = {"3RDPARTY.DAT", "LOGNOW.TXT", "LORD.EXE",
                                                 "bar.txt"};

class UninstallE2e : public ::testing::Test {
 protected:
  // An installed add-on: the list holds its entry, the directory is
  // remembered, and the add-on keeps a data file in the LORD directory.
  void Install() {
    WriteBytes(fixture_.Lord("3RDPARTY.DAT"), kHostList + fixture_.Entry());
    WriteBytes(fixture_.Lord("HOOPALAY.DAT"), "scores");
    fixture_.RememberLordDir();
  }
  void ExpectMenu(PtyProgram& program) {
    ASSERT_TRUE(program.WaitUntil([&] {
      const auto rows = MenuRows(5, fixture_.ProgramDir());
      for (int row = 1; row <= 9; ++row) {
        if (program.Row(row) != rows[static_cast<std::size_t>(row - 1)]) return false;
      }
      return true;
    })) << program.ScreenText();
  }
  // Up to the offer of the auto deletion, checking the listing on the way.
  void UninstallUpToTheOffer(PtyProgram& program) {
    ExpectMenu(program);
    program.Send("u");
    ASSERT_TRUE(program.WaitForText("<MORE>")) << program.ScreenText();
    ExpectOnScreen(
        program,
        {"  Attempting to locate 3RDPARTY.DAT file...  Examining 3RDPARTY.DAT file...",
         "  (1) ; LORD's add-ons: command line, then menu text", "  (2) C:\\DOORS\\OTHER.EXE *",
         "  (3) Other Place", "  (4) " + fixture_.ProgramDir() + "HOOPALAY.EXE *",
         "  ** BINGO!  Found what to delete... **", "  (5) Look For Zorbo Plum's Hoopalay",
         "  Zorbo Plum's Hoopalay is successfully un-installed.",
         "  But why did you do it?!  Check HOOPALAY.DOC for ways to contact the"});
    // The list is rewritten before anything is asked.
    EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList);
    program.Send(" ");
    ASSERT_TRUE(
        program.WaitForText(" Press \"$\" to delete.  Any other key to abort this option: "))
        << program.ScreenText();
    ExpectOnScreen(program,
                   {"  Would you also like to use the Auto Deletion option?  It will",
                    "  carefully delete all files associated with Zorbo Plum's Hoopalay.",
                    "  (If you have your Hoopalay files in your LORD dir, only say yes if you",
                    "  don't mind losing your 3rdparty.txt file)"});
    EXPECT_TRUE(program.CursorVisible());
  }

  FlowFixture fixture_;
};

TEST_F(UninstallE2e, AutoDeletionRemovesTheFilesAndLeavesTheFarewell) {
  Install();
  PtyProgram program(fixture_.Options());
  UninstallUpToTheOffer(program);
  program.Send("$");
  const ExitStatus status = program.WaitForExit();
  EXPECT_TRUE(status.exited && status.exit_code == 0) << Describe(status);

  // The program's last screen is still on the terminal after its end.
  std::vector<std::string> expected;
  for (const char* name : {"HOOPALAY.exe", "HOOPALAY.doc", "file_id.diz", "3rdparty.txt",
                           "VEDADudu.exe", "VEDADudu.cfg"}) {
    expected.push_back("  Deleting \"" + std::string(name) + "\"....Ok!");
  }
  expected.push_back("  Deleting \"" + fixture_.UpperLordDir() + "HOOPALAY.dat\"....Ok!");
  expected.push_back("  ALL DONE.  Goodbye.  <sniff>");
  ExpectOnScreen(program, expected);
  EXPECT_TRUE(program.CursorVisible());

  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList);
  // The Linux executable has no .EXE ending and is kept.
  EXPECT_EQ(FlowFixture::Listing(fixture_.addon()), std::vector<std::string>{"vedadudu"});
  EXPECT_EQ(FlowFixture::Listing(fixture_.lord()), kHostLordFiles);
}

TEST_F(UninstallE2e, DecliningTheDeletionKeepsTheFilesButNotTheEntry) {
  Install();
  PtyProgram program(fixture_.Options());
  UninstallUpToTheOffer(program);
  program.Press(Key::kEnter);
  ExpectMenu(program);
  program.Send("q");
  const ExitStatus status = program.WaitForExit();
  EXPECT_TRUE(status.exited && status.exit_code == 0) << Describe(status);
  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList);
  EXPECT_EQ(FlowFixture::Listing(fixture_.addon()),
            (std::vector<std::string>{"3RDPARTY.TXT", "FILE_ID.DIZ", "HOOPALAY.DOC", "HOOPALAY.EXE",
                                      "VEDADUDU.CFG", "vedadudu"}));
  EXPECT_EQ(ReadBytes(fixture_.Lord("HOOPALAY.DAT")), "scores");
}

TEST_F(UninstallE2e, AnAddonNotListedIsReported) {
  fixture_.RememberLordDir();
  PtyProgram program(fixture_.Options());
  ExpectMenu(program);
  program.Send("u");
  ASSERT_TRUE(program.WaitForText("<MORE>")) << program.ScreenText();
  ExpectOnScreen(program, {"  (3) Other Place", "  YEOW!  AN ERROR!",
                           "  Zorbo Plum's Hoopalay  has not been installed yet! Geez! Give",
                           "  the game a chance first, ok?"});
  EXPECT_EQ(CountOnScreen(program, "BINGO!"), 0);
  program.Send(" ");
  ExpectMenu(program);
  program.Send("q");
  const ExitStatus status = program.WaitForExit();
  EXPECT_TRUE(status.exited && status.exit_code == 0) << Describe(status);
  // Rewritten all the same, to the same bytes, and 3RDPARTY.HOL is gone.
  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList);
  EXPECT_EQ(FlowFixture::Listing(fixture_.lord()), kHostLordFiles);
  EXPECT_EQ(FlowFixture::Listing(fixture_.addon()).size(), kAddonFiles.size() + 2);
}

// Lists that were not saved by a DOS program: every host line must survive
// an install and the uninstall after it.
struct ListCase {
  const char* name;
  std::string bytes;         // 3RDPARTY.DAT as the host left it
  std::string entry_prefix;  // what the install writes before the entry
};

void PrintTo(const ListCase& list, std::ostream* os) { *os << list.name; }

class UninstallLineEnds : public UninstallE2e, public ::testing::WithParamInterface<ListCase> {};

TEST_P(UninstallLineEnds, EveryHostLineIsKept) {
  WriteBytes(fixture_.Lord("3RDPARTY.DAT"), GetParam().bytes);
  // Install without the announcement, then uninstall and decline the deletion.
  const HeadlessResult install =
      RunHeadless(fixture_.Options(), std::string("i") + fixture_.TypedLordDir() + "\rn ");
  ASSERT_TRUE(install.status.exited && install.status.exit_code == 0)
      << Describe(install.status) << "\n"
      << install.err;
  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")),
            GetParam().bytes + GetParam().entry_prefix + fixture_.Entry());

  const HeadlessResult uninstall = RunHeadless(fixture_.Options(), "u nq");
  ASSERT_TRUE(uninstall.status.exited && uninstall.status.exit_code == 0)
      << Describe(uninstall.status) << "\n"
      << uninstall.err;
  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, UninstallLineEnds,
    ::testing::Values(
        // The last line gets its line end before the entry, so the entry's
        // command line does not run on from the host's menu text.
        ListCase{"NoFinalLineEnd", kHostList.substr(0, kHostList.size() - 2), "\r\n"},
        ListCase{"LineFeedsOnly",
                 "; LORD's add-ons: command line, then menu text\nC:\\DOORS\\OTHER.EXE *\n"
                 "`2Other `0Place\n",
                 ""}),
    [](const ::testing::TestParamInfo<ListCase>& case_info) {
      return std::string(case_info.param.name);
    });

}  // namespace
}  // namespace vedadudu::e2e
