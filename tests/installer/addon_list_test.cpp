#include "installer/addon_list.h"

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>

#include "installer_test_support.h"
#include "output/writer.h"
#include "platform/console/transcript_backend.h"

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
    installer.LordDir = Text(LordPrefix());
  }
};

const std::string kOtherEntry = "C:\\DOORS\\OTHER.EXE *";

TEST_F(AddonListTest, ScanListsMenuTextsNumberedAndSkipsComments) {
  MakeLord(Dos({"; the host's comment", kOtherEntry, "`2Other `0Place"}));
  EXPECT_EQ(ScanForEntry(), ListScan::kNotListed);
  EXPECT_EQ(RowTrimmed(1), "  (1) Other Place");
  EXPECT_EQ(RowTrimmed(2), "");
  // The listed line's own colour codes act: "Place" is light green.
  EXPECT_EQ(console.Model.AttrAt(13, 1) & 15, colour::kLightGreen);
}

TEST_F(AddonListTest, ScanStopsAtTheAddonsEntryInAnyCase) {
  MakeLord(Dos({"X.EXE", "`2First", "/hoop/HOOPALAY.EXE *",
                "`%l`9OOK `%f`9OR `%z`9ORBO `%p`9LUM'S `%h`9OOPALAY", "Y.EXE", "`2Never listed"}));
  EXPECT_EQ(ScanForEntry(), ListScan::kListed);
  EXPECT_EQ(RowTrimmed(1), "  (1) First");
  EXPECT_EQ(RowTrimmed(2), "  (2) lOOK fOR zORBO pLUM'S hOOPALAY");
  EXPECT_EQ(RowTrimmed(3), "");
}

// The list is read in pairs as the host reads it; one whose last command
// line has no menu text line is out of step, and the line is named.
TEST_F(AddonListTest, ScanEdgeFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> rows;
    std::int64_t unpaired_line = 0;  // 0: the list is in step
  };
  const Case cases[] = {
      {"empty file", "", {""}},
      {"command line without menu text", Dos({"; c", "LAST.EXE"}), {"  (1)"}, 2},
      {"command line without a line end",
       "A.EXE\r\n`2Alpha\r\nLAST.EXE",
       {"  (1) Alpha", "  (2)"},
       3},
      {"menu text behind the first Ctrl-Z",
       Dos({"A.EXE", "`2Alpha", "B.EXE"}) + "\x1a`2Beta\r\n",
       {"  (1) Alpha", "  (2)"},
       3},
      // A blank line where a command line is expected is skipped like a comment.
      {"stray blank line",
       Dos({"A.EXE", "`2Alpha", "", "B.EXE", "`2Beta"}),
       {"  (1) Alpha", "  (2) Beta"}},
      {"blank line after the last entry", Dos({"A.EXE", "`2Alpha", ""}), {"  (1) Alpha", ""}},
      // Where a menu text is expected any line is one, blank or ";" first.
      {"blank menu text", Dos({"A.EXE", ""}), {"  (1)", ""}},
      {"menu text that reads as a comment", Dos({"A.EXE", "; Alpha"}), {"  (1) ; Alpha"}},
      {"LF-only lines", "A.EXE\n`2Alpha\nB.EXE\n`2Beta\n", {"  (1) Alpha", "  (2) Beta"}},
      {"Ctrl-Z ends the text",
       Dos({"A.EXE", "`2Alpha"}) + "\x1a" + Dos({"B.EXE", "`2Beta"}),
       {"  (1) Alpha", ""}},
  };
  for (const auto& c : cases) {
    ResetProgramState();
    console.Backend = &keys;
    installer.LordDir = Text(LordPrefix());
    MakeLord(c.bytes);
    EXPECT_EQ(ScanForEntry(), c.unpaired_line != 0 ? ListScan::kOutOfStep : ListScan::kNotListed)
        << c.name;
    EXPECT_EQ(addon_list.UnpairedLine, c.unpaired_line) << c.name;
    if (c.unpaired_line != 0) {
      EXPECT_EQ(OutOfStepReason().rfind("line " + std::to_string(c.unpaired_line) + " of " +
                                            Lord("3RDPARTY.DAT").string() + " is a command line",
                                        0),
                0U)
          << OutOfStepReason();
    }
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

// A clock on which the first pause is where another program appends to the
// list.
class AppendingClock final : public Clock {
 public:
  AppendingClock(std::filesystem::path file, std::string bytes)
      : file_(std::move(file)), bytes_(std::move(bytes)) {}
  std::int32_t Hundredths() override { return now_; }
  void Sleep(std::int32_t hundredths) override {
    now_ += hundredths;
    if (bytes_.empty()) return;
    std::ofstream(file_, std::ios::binary | std::ios::app) << bytes_;
    bytes_.clear();
  }

 private:
  std::filesystem::path file_;
  std::string bytes_;
  std::int32_t now_ = 0;
};

TEST_F(AddonListTest, AppendGoesWhereTheListEndsWhenItIsWritten) {
  addon_list.EntryCommand = "H.EXE";
  addon_list.EntryMenuText = "M";
  const std::string ours = Dos({"H.EXE", "M"});
  const std::string hidden = "\x1a" + std::string(300, 'j');
  const std::string early_end = Dos({"; c"}) + hidden;
  struct Case {
    const char* name;
    std::string before;
    std::string meanwhile;  // what another program appends during the pause
    std::string after;
  };
  const Case cases[] = {
      {"another program's entry appended in the pause stays", Dos({"; c"}),
       Dos({"OTHER.EXE", "`2Other"}), Dos({"; c", "OTHER.EXE", "`2Other"}) + ours},
      // The other program's entry lacks a final line end, like its half line.
      {"an unended line appended in the pause is ended first", Dos({"; c"}), "OTHER.EXE",
       Dos({"; c", "OTHER.EXE"}) + ours},
      {"at the first Ctrl-Z, far from the end, all behind it kept", early_end, "",
       Dos({"; c"}) + ours + hidden},
  };
  for (const auto& c : cases) {
    MakeLord(c.before);
    AppendingClock appending(Lord("3RDPARTY.DAT"), c.meanwhile);
    clock_state.Source = &appending;
    AppendEntry();
    EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), c.after) << c.name;
  }
  clock_state.Source = &clock;
}

// A clock on whose chosen pauses something happens: another program at
// work on the list while the install waits.
class ActingClock final : public Clock {
 public:
  explicit ActingClock(std::map<int, std::function<void()>> on_sleep)
      : on_sleep_(std::move(on_sleep)) {}
  std::int32_t Hundredths() override { return now_; }
  void Sleep(std::int32_t hundredths) override {
    now_ += hundredths;
    const auto act = on_sleep_.find(++sleeps_);
    if (act != on_sleep_.end()) act->second();
  }

 private:
  std::map<int, std::function<void()>> on_sleep_;
  int sleeps_ = 0;
  std::int32_t now_ = 0;
};

// The entry goes into the list that has the name when it is written: an
// editor that puts a new list in the name's place (sed -i, in one rename)
// in the pause before the write, or just as it is written, with a copy
// made before it, loses no entry and gets none twice.
TEST_F(AddonListTest, TheEntryGoesIntoTheListThatHasTheNameWhenItIsWritten) {
  addon_list.EntryCommand = "/HOOP/HOOPALAY.EXE *";
  addon_list.EntryMenuText = kEntryMenuText;
  const std::string ours = Dos({"/HOOP/HOOPALAY.EXE *", kEntryMenuText});
  const std::string old_list = Dos({"; c", kOtherEntry, "`2Other"});
  const std::string edited = Dos({"; edited", kOtherEntry, "`2Other"});
  const std::string listing = Dos({"; c", "/ELSE/HOOPALAY.EXE *", kEntryMenuText});
  struct Case {
    const char* name;
    int pause;             // 1: before the write, 2: after it
    std::string replaced;  // what the editor puts in the list's place; "": the list as it is
    ListScan appended;     // kNotListed: the entry was appended
    std::string after;
  };
  const std::string unpaired = Dos({"; edited", kOtherEntry});
  const Case cases[] = {
      {"edited before the write", 1, edited, ListScan::kNotListed, edited + ours},
      {"replaced before the write by a list that names the add-on", 1, listing, ListScan::kListed,
       listing},
      {"replaced before the write by a list out of step", 1, unpaired, ListScan::kOutOfStep,
       unpaired},
      {"a copy made before the write, put in place after it", 2, old_list, ListScan::kNotListed,
       old_list + ours},
      {"a copy made after the write", 2, "", ListScan::kNotListed, old_list + ours},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeLord(old_list);
    EXPECT_EQ(ScanForEntry(), ListScan::kNotListed);
    ActingClock editor({{c.pause, [&] {
                           const std::string bytes =
                               c.replaced.empty() ? ReadFile(Lord("3RDPARTY.DAT")) : c.replaced;
                           WriteFile(Lord("sedtmp"), bytes);
                           std::filesystem::rename(Lord("sedtmp"), Lord("3RDPARTY.DAT"));
                         }}});
    clock_state.Source = &editor;
    EXPECT_EQ(AppendEntry(), c.appended);
    EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), c.after);
  }
  clock_state.Source = &clock;
}

TEST_F(AddonListTest, InstallsOverAnEarlyCtrlZStayVisible) {
  MakeLord(Dos({"; c"}) + "\x1a" + std::string(300, 'j'));
  // Other doors' entries first: once the rewrite around the Ctrl-Z has put
  // a new list in place, the append scans it again, and would find the
  // add-on listed already by its command line.
  for (const char* command : {"/B/DOOR.EXE *", "/C/DOOR.EXE *", "/A/HOOPALAY.EXE *"}) {
    addon_list.EntryCommand = command;
    addon_list.EntryMenuText = Text(std::string("`2Menu ") + command[1]);
    EXPECT_EQ(AppendEntry(), ListScan::kNotListed);
  }
  // Each entry went where the host's reader sees the list end, in front of
  // what is hidden, which stays; the uninstall then finds and removes the
  // add-on's.
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")),
            Dos({"; c", "/B/DOOR.EXE *", "`2Menu B", "/C/DOOR.EXE *", "`2Menu C",
                 "/A/HOOPALAY.EXE *", "`2Menu A"}) +
                "\x1a" + std::string(300, 'j'));
  EXPECT_FALSE(std::filesystem::exists(Lord("3RDPARTY.HOL")));
  EXPECT_TRUE(RewriteWithoutEntry());
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")),
            Dos({"; c", "/B/DOOR.EXE *", "`2Menu B", "/C/DOOR.EXE *", "`2Menu C"}));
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

// Runs of empty lines (lone CRs, CR LFs and LFs mixed) go as runs: one
// across the reader's 16 KiB blocks, with a CR at a block's end, one past
// the listed number's wrap at 32767, short ones, and one behind the add-on's
// command line, whose first line is that entry's menu text. The rewritten
// bytes, the transcript and the last screen are those of listing and
// copying each line by itself.
TEST_F(AddonListTest, RunsOfEmptyLinesAreListedAndCopiedAsLineByLine) {
  const char* const kEnds[] = {"\r", "\r", "\r\n", "\n", "\r\n", "\r"};  // no CR before an LF
  std::string list;
  std::string kept;                // the rewritten list
  std::vector<std::string> shown;  // the listed lines, in order, BINGO included
  const auto line = [&](const std::string& text, bool keep = true) {
    list += text + "\r\n";
    if (keep) kept += text + "\r\n";
    shown.push_back(text);
  };
  const auto run = [&](int count, bool first_kept = true) {
    for (int i = 0; i < count; ++i) {
      list += kEnds[i % 6];
      if (i != 0 || first_kept) kept += "\r\n";
      shown.emplace_back();
    }
  };
  line("; runs of empty lines follow");
  run(20'000);
  line("A.EXE");
  run(3);  // the first is A's menu text
  line(kOtherEntry);
  line("`2Other");
  run(24);
  line("c:\\hoop\\hoopalay.exe *", false);
  shown.emplace_back("BINGO");
  run(17'000, false);  // the first is the add-on's menu text, removed with it
  line("Z.EXE");
  line("`2Zed");
  run(40);
  MakeLord(list);

  TranscriptBackend backend([](const Screen&) { return kKeyInputEnded; }, -1);
  console.Backend = &backend;
  EXPECT_TRUE(RewriteWithoutEntry());
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), kept);
  const std::string transcript = backend.Transcript();
  const Screen screen = console.Model;

  ResetProgramState();
  TranscriptBackend by_line([](const Screen&) { return kKeyInputEnded; }, -1);
  console.Backend = &by_line;
  {
    const ConLongWork listing;
    std::int16_t number = 0;
    for (const std::string& text : shown) {
      if (text == "BINGO") {
        WriteCodesLn("  `4** `%BINGO!  Found what to delete... `4**");
        continue;
      }
      ++number;
      WriteCodesLn(Text("  `2(`0" + std::to_string(number) + "`2) " + text));
    }
  }
  EXPECT_EQ(transcript.size(), by_line.Transcript().size());
  EXPECT_TRUE(transcript == by_line.Transcript());
  EXPECT_TRUE(screen.cells == console.Model.cells);
  EXPECT_EQ(screen.attribute, console.Model.attribute);
  EXPECT_EQ(screen.row, console.Model.row);
  EXPECT_EQ(screen.column, console.Model.column);
  EXPECT_NE(transcript.find("  (-32768)\n"), std::string::npos);
}

TEST_F(AddonListTest, RewriteRemovesOnlyEntriesThatStartTheAddonsProgram) {
  const std::string ours = "C:\\HOOP\\HOOPALAY.EXE *";
  const std::string long_comment = "; " + std::string(300, 'L');
  struct Case {
    const char* name;
    std::string before;
    bool removed;
    std::string after;
  };
  const Case cases[] = {
      {"a comment naming it, then another entry",
       Dos({"; HOOPALAY.EXE was here", "X.EXE *", "`2X", ours, kEntryMenuText}), true,
       Dos({"; HOOPALAY.EXE was here", "X.EXE *", "`2X"})},
      {"another program whose name ends in it",
       Dos({"C:\\DOORS\\NOHOOPALAY.EXE *", "`2No", ours, kEntryMenuText, "HOOPALAY.EXE.BAK",
            "`2Bak"}),
       true, Dos({"C:\\DOORS\\NOHOOPALAY.EXE *", "`2No", "HOOPALAY.EXE.BAK", "`2Bak"})},
      {"a menu text naming it, even first on its line",
       Dos({"Y.EXE", "`2Try hoopalay.exe", "A.EXE", "HOOPALAY.EXE *", ours, "menu", "Z.EXE",
            "`2Z"}),
       true, Dos({"Y.EXE", "`2Try hoopalay.exe", "A.EXE", "HOOPALAY.EXE *", "Z.EXE", "`2Z"})},
      {"the program in any case, after a drive, a path or blanks, with arguments",
       Dos({"c:hoopalay.exe /x", "m1", "  /srv/hoop/HoopAlay.Exe", "m2",
            "\\\\srv\\h\\HOOPALAY.EXE\t*", "m3", "HOOPALAY.EXE", "m4", "; kept"}),
       true, Dos({"; kept"})},
      {"a blank line counts as a comment",
       Dos({"A.EXE", "`2A", "", ours, kEntryMenuText, "B.EXE", "`2B"}), true,
       Dos({"A.EXE", "`2A", "", "B.EXE", "`2B"})},
      {"kept lines are copied whole; Ctrl-Z ends the list",
       Dos({long_comment, ours, kEntryMenuText}) + "\x1a" + "junk\r\n", true, Dos({long_comment})},
      {"a last line without a line end gets one",
       Dos({ours, kEntryMenuText}) + "; c\r\nX.EXE\r\n`2X", true, Dos({"; c", "X.EXE", "`2X"})},
      {"LF-only lines", "; c\nHOOPALAY.EXE *\nmenu\nX.EXE\n`2X\n", true,
       Dos({"; c", "X.EXE", "`2X"})},
      {"an entry without its menu text at the end", Dos({"; c", ours}), true, Dos({"; c"})},
  };
  for (const auto& c : cases) {
    ResetProgramState();
    console.Backend = &keys;
    installer.LordDir = Text(LordPrefix());
    MakeLord(c.before);
    EXPECT_EQ(RewriteWithoutEntry(), c.removed) << c.name;
    EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), c.after) << c.name;
  }
}

// The install writes ProgramDir and "HOOPALAY.EXE *"; with a blank in the
// directory the first word ends before the program's name. That line, in any
// case, is the add-on's too, for the install's scan (and so for status) as
// for the uninstall; a line that only resembles it is another program's.
TEST_F(AddonListTest, TheInstallsOwnEntryIsTheAddonsWhateverBlanksItsDirectoryHolds) {
  struct Case {
    const char* name;
    std::string command;
    bool addons;
  };
  const Case cases[] = {
      {"as the install writes it", "/srv/bbs/door games/hoopalay/HOOPALAY.EXE *", true},
      {"in another case", "/SRV/BBS/Door Games/HOOPALAY/hoopalay.exe *", true},
      {"another directory with a blank", "/srv/bbs/door games/other/HOOPALAY.EXE *", false},
      {"with more behind it", "/srv/bbs/door games/hoopalay/HOOPALAY.EXE * /x", false},
      {"without the asterisk", "/srv/bbs/door games/hoopalay/HOOPALAY.EXE", false},
  };
  for (const Case& c : cases) {
    // A menu text of the sysop's own, without the add-on's title: only the
    // command line tells.
    const std::string list =
        Dos({"; c", kOtherEntry, "`2Other", c.command, "`2Hoop", "Z.EXE", "`2Z"});
    ResetProgramState();
    console.Backend = &keys;
    installer.ProgramDir = "/srv/bbs/door games/hoopalay/";
    installer.LordDir = Text(LordPrefix());
    MakeLord(list);
    EXPECT_EQ(ScanForEntry() == ListScan::kListed, c.addons) << c.name;
    EXPECT_EQ(RowTrimmed(2), "  (2) Hoop") << c.name;
    EXPECT_EQ(RowTrimmed(3), c.addons ? "" : "  (3) Z") << c.name;  // the scan stops at it
    EXPECT_EQ(RewriteWithoutEntry(), c.addons) << c.name;
    EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")),
              c.addons ? Dos({"; c", kOtherEntry, "`2Other", "Z.EXE", "`2Z"}) : list)
        << c.name;
  }
}

TEST_F(AddonListTest, RewriteWithNothingToRemoveLeavesTheFileItself) {
  const std::string long_line(300, 'L');
  const std::string cases[] = {
      "",
      Dos({long_line, "`2Long"}),
      Dos({"A", "B"}) + "\x1a" + "junk after the end\r\n",
      "; c\r\nX.EXE\r\n`2X",
      "; c\nX.EXE\n`2X\n",
      Dos({"; HOOPALAY.EXE was here", "NOHOOPALAY.EXE *", "`2Try hoopalay.exe"}),
  };
  for (const std::string& bytes : cases) {
    ResetProgramState();
    console.Backend = &keys;
    installer.LordDir = Text(LordPrefix());
    MakeLord(bytes);
    std::filesystem::create_hard_link(Lord("3RDPARTY.DAT"), Lord("LINKED.DAT"));
    std::filesystem::permissions(Lord("3RDPARTY.DAT"), std::filesystem::perms(0640));
    struct stat before {};
    ASSERT_EQ(stat(Lord("3RDPARTY.DAT").c_str(), &before), 0);
    EXPECT_FALSE(RewriteWithoutEntry()) << bytes;
    struct stat after {};
    ASSERT_EQ(stat(Lord("3RDPARTY.DAT").c_str(), &after), 0);
    EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), bytes);
    EXPECT_EQ(after.st_ino, before.st_ino) << bytes;
    EXPECT_EQ(after.st_nlink, 2U) << bytes;
    EXPECT_EQ(after.st_mode, before.st_mode) << bytes;
    EXPECT_FALSE(std::filesystem::exists(Lord("3RDPARTY.HOL"))) << bytes;
    std::filesystem::remove(Lord("LINKED.DAT"));
  }
  // The last file's listing: every line, as before.
  EXPECT_EQ(RowTrimmed(1), "  (1) ; HOOPALAY.EXE was here");
  EXPECT_EQ(RowTrimmed(3), "  (3) Try hoopalay.exe");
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
