/*
 * Checks which names DOS accepts and what a door's installer is told when its directory or file
 * name is not among them. The first test feeds single components to CheckDosName. The others build
 * directories under a temporary tree mapped as drive C:, pass the Linux path to
 * CheckEntryDirectory and compare the report line by line, an empty one meaning nothing to
 * complain of. The drive map has to be loaded before a check, since it decides whether a path has
 * a DOS form at all.
 */
#include "platform/dos/dos_name_rules.h"

#include "platform/dos/drive_map.h"
#include "test_support.h"

namespace vedadudu {
namespace {

using test::TempDir;
using test::WriteFile;

// One fault is given for a name even when several would fit: ".." also has empty parts but counts
// as two dots. "hoopalay-1.0" is too long because 10 characters stand before its dot. Device names
// match in any case and with an extension, as NUL.TXT does, but as a whole, so CONFIG passes.
TEST(DosNameRules, ComponentNames) {
  const std::pair<std::string_view, DosNameFault> cases[] = {
      {"HOOPALAY", DosNameFault::kNone},
      {"HOOPALAY.EXE", DosNameFault::kNone},
      {"A", DosNameFault::kNone},
      {"A.B", DosNameFault::kNone},
      {"hoopalay", DosNameFault::kNone},  // shown upper-cased by the emulator
      {"Doors", DosNameFault::kNone},
      {"!#$%&'()", DosNameFault::kNone},
      {"-@^_`{}~.X", DosNameFault::kNone},
      {"\x80\xff", DosNameFault::kNone},
      {"HOOPALAY1", DosNameFault::kTooLong},
      {"hoopalay-1.0", DosNameFault::kTooLong},
      {"HOOPALAY.EXEC", DosNameFault::kExtensionTooLong},
      {"A.B.C", DosNameFault::kTwoDots},
      {"v1.0.2", DosNameFault::kTwoDots},
      {"..", DosNameFault::kTwoDots},
      {".profile", DosNameFault::kEmptyPart},
      {"NAME.", DosNameFault::kEmptyPart},
      {"", DosNameFault::kEmptyPart},
      {"DOOR GAMES", DosNameFault::kRefusedCharacter},
      {"A B", DosNameFault::kRefusedCharacter},
      {"A+B", DosNameFault::kRefusedCharacter},
      {"A,B", DosNameFault::kRefusedCharacter},
      {"A;B", DosNameFault::kRefusedCharacter},
      {"A=B", DosNameFault::kRefusedCharacter},
      {"[A]", DosNameFault::kRefusedCharacter},
      {"A|B", DosNameFault::kRefusedCharacter},
      {"A\"B", DosNameFault::kRefusedCharacter},
      {"A*", DosNameFault::kRefusedCharacter},
      {"A?", DosNameFault::kRefusedCharacter},
      {"A<B>", DosNameFault::kRefusedCharacter},
      {"A:B", DosNameFault::kRefusedCharacter},
      {"A\\B", DosNameFault::kRefusedCharacter},
      {"A\tB", DosNameFault::kRefusedCharacter},
      {"A\x7f", DosNameFault::kRefusedCharacter},
      {"con", DosNameFault::kDeviceName},
      {"NUL.TXT", DosNameFault::kDeviceName},
      {"LPT1", DosNameFault::kDeviceName},
      {"clock$", DosNameFault::kDeviceName},
      {"COM5", DosNameFault::kNone},
      {"CONFIG", DosNameFault::kNone},
  };
  for (const auto& [name, fault] : cases) {
    EXPECT_EQ(CheckDosName(name), fault) << '"' << name << '"';
  }
}

// Maps drive C: to a fresh directory for each test, so that the paths in the reports can be
// written out in full.
class EntryDirectoryTest : public test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    root_ = tree_.path().string() + "/drive_c";
    std::filesystem::create_directories(root_);
    // The array handed to LoadDriveMap holds a bare pointer into this string, so the string needs
    // a name that outlives the call. The null entry ends the list, as in a process environment.
    const std::string setting = "VEDADUDU_DRIVE_C=" + root_;
    const char* environment[] = {setting.c_str(), nullptr};
    ASSERT_TRUE(LoadDriveMap(environment, "/", "").empty());
  }
  // Makes the directory (relative to C:) and returns it with its final '/'.
  [[nodiscard]] std::string Dir(const std::string& below) const {
    std::filesystem::create_directories(root_ + "/" + below);
    return root_ + "/" + below + "/";
  }
  // Fixes the file name and its arguments, leaving the directory as the one thing a test varies.
  [[nodiscard]] std::vector<std::string> Check(const std::string& dir) const {
    return CheckEntryDirectory(dir, "HOOPALAY.EXE", "*");
  }
  TempDir tree_;
  std::string root_;
};

TEST_F(EntryDirectoryTest, DosNamesPass) {
  EXPECT_TRUE(Check(Dir("doors/hoopalay")).empty());
  EXPECT_TRUE(Check(Dir("Games/Zorbo.1")).empty());
  EXPECT_TRUE(Check(root_ + "/").empty());                  // the root of the drive
  WriteFile(Dir("doors/hoopalay") + "hoopalay.exe", "MZ");  // one file, in any case
  EXPECT_TRUE(Check(Dir("doors/hoopalay")).empty());
  // A directory under no mapped drive is shown as the Linux path: no DOS rule applies.
  EXPECT_TRUE(Check(tree_.path().string() + "/elsewhere/hoopalay-1.0/").empty());
}

// Two components are at fault, and both are listed in path order under one heading. The heading
// shows the path upper-cased as DOS sees it, while the quoted names keep the spelling on the disk,
// which is what has to be renamed.
TEST_F(EntryDirectoryTest, ANameDosCannotTakeIsReportedWithTheWaysOut) {
  const std::string dir = Dir("door games/hoopalay-1.0");
  const std::vector<std::string> expected = {
      R"(The host cannot run an entry naming C:\DOOR GAMES\HOOPALAY-1.0\:)",
      "  \"door games\" holds a character DOS refuses in a name: a space.",
      "  \"hoopalay-1.0\" has more than 8 characters before its dot.",
      "Rename the directory to a DOS name, or make it a drive of the emulator and set",
      "  VEDADUDU_DRIVE_X=" + root_ + "/door games/hoopalay-1.0",
      "which makes the entry X:\\HOOPALAY.EXE *",
  };
  EXPECT_EQ(Check(dir), expected);
}

TEST_F(EntryDirectoryTest, NamesThatDifferOnlyInCase) {
  const std::string dir = Dir("doors/hoopalay");
  std::filesystem::create_directories(root_ + "/DOORS");
  const auto report = Check(dir);
  // Five lines are the heading, one fault and the three lines of ways out.
  ASSERT_EQ(report.size(), 5U);
  EXPECT_EQ(report[1],
            "  \"DOORS\" and \"doors\" differ only in case; the emulator may take either.");

  // Here the directories are fine and the file itself is ambiguous, so the report is two lines
  // long and does not offer a new drive.
  const std::string single = Dir("games/hoopalay");
  WriteFile(single + "HOOPALAY.exe", "MZ");
  WriteFile(single + "hoopalay.exe", "MZ");
  EXPECT_EQ(
      Check(single),
      (std::vector<std::string>{
          "The entry C:\\GAMES\\HOOPALAY\\HOOPALAY.EXE * may run either of two files:",
          "  \"HOOPALAY.exe\" and \"hoopalay.exe\" differ only in case; rename or remove one."}));
}

TEST_F(EntryDirectoryTest, TheDirectoryPathHasAtMost63CharactersAfterTheDrive) {
  std::string below;
  // A full component is 12 characters and its separator one, so four make 52. Adding 11 gives 63,
  // which passes, and adding 12 gives 64, which does not. The final slash is not counted.
  for (int i = 0; i < 4; ++i) below += "ABCDEFGH.XYZ/";    // 52 characters
  EXPECT_TRUE(Check(Dir(below + "ABCDEFGH.XY")).empty());  // 63
  const auto report = Check(Dir(below + "ABCDEFGH.XYZ"));  // 64
  ASSERT_EQ(report.size(), 5U);
  EXPECT_EQ(report[1], "  The path has 64 characters after C:\\, and DOS takes at most 63.");
}

// The directory passes here, so the heading names the entry and the advice about renaming the
// directory is absent.
TEST_F(EntryDirectoryTest, TheFileNameFollowsTheSameRule) {
  EXPECT_EQ(
      CheckEntryDirectory(Dir("hoopalay"), "HOOPALAY.EXE1", "*"),
      (std::vector<std::string>{"The host cannot run the entry C:\\HOOPALAY\\HOOPALAY.EXE1 *:",
                                "  \"HOOPALAY.EXE1\" has more than 3 characters after its dot."}));
}

}  // namespace
}  // namespace vedadudu
