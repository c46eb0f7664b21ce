#include "installer/addon_list.h"

#include "installer_test_support.h"

namespace vedadudu {
namespace {

using test::Dos;
using test::ReadFile;
using test::RowTrimmed;
using test::WriteFile;

class AddonListTest : public test::InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    installer.LordDir = LordPrefix();
  }
};

const std::string kOtherEntry = "C:\\DOORS\\OTHER.EXE *";

TEST_F(AddonListTest, ScanListsMenuTextsNumberedAndSkipsComments) {
  MakeLord(Dos({"; the host's comment", kOtherEntry, "`2Other `0Place"}));
  EXPECT_FALSE(ScanForEntry());
  EXPECT_EQ(RowTrimmed(1), "  (1) Other Place");
  EXPECT_EQ(RowTrimmed(2), "");
  // The listed line's own colour codes act: "Place" is light green.
  EXPECT_EQ(console.Model.AttrAt(13, 1) & 15, colour::kLightGreen);
}

TEST_F(AddonListTest, ScanStopsAtTheAddonsEntryInAnyCase) {
  MakeLord(Dos({"X.EXE", "`2First", "/hoop/HOOPALAY.EXE *",
                "`%l`9OOK `%f`9OR `%z`9ORBO `%p`9LUM'S `%h`9OOPALAY", "Y.EXE", "`2Never listed"}));
  EXPECT_TRUE(ScanForEntry());
  EXPECT_EQ(RowTrimmed(1), "  (1) First");
  EXPECT_EQ(RowTrimmed(2), "  (2) lOOK fOR zORBO pLUM'S hOOPALAY");
  EXPECT_EQ(RowTrimmed(3), "");
}

TEST_F(AddonListTest, ScanEdgeFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"empty file", "", {""}},
      {"command line without menu text", Dos({"; c", "LAST.EXE"}), {"  (1)"}},
      // A blank line where a command line is expected is skipped like a comment.
      {"stray blank line",
       Dos({"A.EXE", "`2Alpha", "", "B.EXE", "`2Beta"}),
       {"  (1) Alpha", "  (2) Beta"}},
      {"LF-only lines", "A.EXE\n`2Alpha\nB.EXE\n`2Beta\n", {"  (1) Alpha", "  (2) Beta"}},
      {"Ctrl-Z ends the text",
       Dos({"A.EXE", "`2Alpha"}) + "\x1a" + Dos({"B.EXE", "`2Beta"}),
       {"  (1) Alpha", ""}},
  };
  for (const auto& c : cases) {
    ResetProgramState();
    console.Backend = &keys;
    installer.LordDir = LordPrefix();
    MakeLord(c.bytes);
    EXPECT_FALSE(ScanForEntry()) << c.name;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(RowTrimmed(static_cast<int>(i) + 1), c.rows[i]) << c.name;
    }
  }
}

TEST_F(AddonListTest, AppendWritesTheTwoLinesAndEchoesThem) {
  MakeLord(Dos({"; c"}) + "\x1a");
  addon_list.EntryCommand = "/HOOP/HOOPALAY.EXE *";
  addon_list.EntryMenuText = kEntryMenuText;
  AppendEntry();
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), Dos({"; c", "/HOOP/HOOPALAY.EXE *", kEntryMenuText}));
  EXPECT_EQ(RowTrimmed(1), "  Appending Line 1: /HOOP/HOOPALAY.EXE *");
  EXPECT_EQ(RowTrimmed(2), "  Appending Line 2: Look For Zorbo Plum's Hoopalay");
  EXPECT_EQ(clock.slept(), 42);  // two pauses of 20 hundredths
}

TEST_F(AddonListTest, AppendStartsOnItsOwnLineAfterAnUnendedLastLine) {
  MakeLord("; c\r\nOTHER.EXE\r\n`2Other");
  addon_list.EntryCommand = "H.EXE";
  addon_list.EntryMenuText = "M";
  AppendEntry();
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), "; c\r\nOTHER.EXE\r\n`2Other\r\nH.EXE\r\nM\r\n");
}

TEST_F(AddonListTest, RewriteListsEveryLineAndDropsTheEntryWithItsMenuText) {
  MakeLord(Dos({"; comment", kOtherEntry, "`2Other", "c:\\hoop\\hoopalay.exe *", kEntryMenuText,
                "Z.EXE", "`2Zed"}));
  EXPECT_TRUE(RewriteWithoutEntry());
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")),
            Dos({"; comment", kOtherEntry, "`2Other", "Z.EXE", "`2Zed"}));
  EXPECT_FALSE(std::filesystem::exists(Lord("3RDPARTY.HOL")));
  EXPECT_EQ(RowTrimmed(1), "  (1) ; comment");
  EXPECT_EQ(RowTrimmed(4), "  (4) c:\\hoop\\hoopalay.exe *");
  EXPECT_EQ(RowTrimmed(5), "  ** BINGO!  Found what to delete... **");
  EXPECT_EQ(RowTrimmed(6), "  (5) Look For Zorbo Plum's Hoopalay");
  EXPECT_EQ(RowTrimmed(8), "  (7) Zed");
}

TEST_F(AddonListTest, RewriteEdgeFiles) {
  const std::string long_line(300, 'L');
  struct Case {
    const char* name;
    std::string before;
    bool removed;
    std::string after;
  };
  const Case cases[] = {
      {"two HOOPALAY.EXE lines in a row",
       Dos({"A", "HOOPALAY.EXE", "hoopalay.exe", "gone too", "kept"}), true, Dos({"A", "kept"})},
      {"empty file", "", false, Dos({""})},
      {"long lines are cut", Dos({long_line, "short"}), false,
       Dos({long_line.substr(0, 255), "short"})},
      {"Ctrl-Z in the last block", Dos({"A", "B"}) + "\x1a" + "junk\r\n", false, Dos({"A", "B"})},
      {"no final line end", "; c\r\nX.EXE\r\n`2X", false, Dos({"; c", "X.EXE", "`2X"})},
      {"LF-only lines", "; c\nHOOPALAY.EXE *\nmenu\nX.EXE\n`2X\n", true,
       Dos({"; c", "X.EXE", "`2X"})},
  };
  for (const auto& c : cases) {
    ResetProgramState();
    console.Backend = &keys;
    installer.LordDir = LordPrefix();
    MakeLord(c.before);
    EXPECT_EQ(RewriteWithoutEntry(), c.removed) << c.name;
    EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), c.after) << c.name;
  }
}

TEST_F(AddonListTest, RewriteKeepsTheHostsSpellingOfTheList) {
  WriteFile(Lord("LORD.EXE"), "MZ");
  WriteFile(Lord("3rdParty.Dat"), Dos({"; c", "HOOPALAY.EXE *", "menu"}));
  EXPECT_TRUE(RewriteWithoutEntry());
  EXPECT_EQ(ReadFile(Lord("3rdParty.Dat")), Dos({"; c"}));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(lord_))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"3rdParty.Dat", "LORD.EXE"}));
}

}  // namespace
}  // namespace vedadudu
