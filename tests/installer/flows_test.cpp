// The install and uninstall flows from the menu, in process: scripted keys,
// a fake clock and a temporary LORD directory.
#include "installer/addon_list.h"
#include "installer/menu.h"
#include "installer_test_support.h"
#include "platform/dos/directory_lock.h"
#include "platform/program_end.h"
#include "platform/program_path.h"

namespace vedadudu {
namespace {

using test::Dos;
using test::ReadFile;
using test::RowTrimmed;
using test::WriteFile;

const std::string kHostList = Dos({"; LORD's list", "C:\\DOORS\\OTHER.EXE *", "`2Other `0Place"});

class FlowsTest : public test::InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    program_path_state.PathOverride = Addon("vedadudu");
  }
  void TearDown() override {
    program_path_state = ProgramPathState{};
    InstallerTest::TearDown();
  }
  // What the operator types at the directory prompt: the LORD directory in
  // lower case, then Enter.
  void TypeLordDir() {
    std::string typed = LordPrefix();
    for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    keys.Type(typed + "\r");
  }
  std::string Entry() const { return Dos({addon_.string() + "/HOOPALAY.EXE *", kEntryMenuText}); }
  static std::string RunnableEntry() { return Dos({kRunnableCommand, kEntryMenuText}); }
  std::string UpperLord() const {
    std::string s = LordPrefix();
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  bool ScreenHas(std::string_view text) const {
    return ScreenText().find(text) != std::string::npos;
  }
};

TEST_F(FlowsTest, InstallAppendsTheEntryAnnouncesAndEnds) {
  MakeRunnable();
  MakeLord(kHostList);
  WriteFile(Lord("LOGNOW.TXT"), Dos({"news"}));
  keys.Type("i");
  TypeLordDir();
  keys.Type("\r ");  // Enter at the question: announce; a key at <MORE>
  const auto end = Run([] { RunProgram(); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exit_code, 0);
  EXPECT_EQ(end->kind, EndKind::kRestored);
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), kHostList + RunnableEntry());
  EXPECT_EQ(ReadFile(Addon("VEDADUDU.CFG")), UpperLord() + "\r\n");
  EXPECT_GT(ReadFile(Lord("LOGNOW.TXT")).size(), 10U);
  EXPECT_EQ(ScreenText(), "loading..");  // ShutDown put the start-up screen back
}

TEST_F(FlowsTest, InstallShowsEachStep) {
  MakeRunnable();
  MakeLord(kHostList);
  keys.Type("i");
  TypeLordDir();
  keys.Type("n");
  const auto end = Run([] { RunProgram(); });  // the keys run out at <MORE>
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kInputEnded);
  EXPECT_TRUE(ScreenHas("  That path is....VERIFIED!")) << ScreenText();
  EXPECT_TRUE(ScreenHas(
      "  Examining 3RDPARTY.DAT file...\n\n  (1) Other Place\n\n  Everything looks good!"))
      << ScreenText();
  EXPECT_TRUE(ScreenHas("  Choice [Y] : N\n\n  Successfully installed Zorbo Plum's Hoopalay."));
  EXPECT_TRUE(ScreenHas("<MORE>"));
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), kHostList + RunnableEntry());
}

// Another copy at work on the LORD directory: the install and the
// uninstall say so, write nothing (not even VEDADUDU.CFG) and go back to the
// menu. The lock a flow holds goes with it, however it ends.
TEST_F(FlowsTest, AFlowOnADirectoryAnotherCopyHoldsWritesNothing) {
  MakeLord(kHostList + Entry());
  WriteFile(Addon("VEDADUDU.CFG"), LordPrefix() + "\r\n");
  dos::DirectoryLock other_copy;
  ASSERT_EQ(other_copy.Take(LordPrefix() + "3RDPARTY.DAT"), dos::DirectoryLock::Outcome::kHeld);
  keys.Type("i\r u ");  // Install, Enter at the directory, <MORE>; Uninstall, <MORE>
  const auto end = Run([] { RunProgram(); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kInputEnded);  // back at the menu
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), kHostList + Entry());
  EXPECT_EQ(ReadFile(Addon("VEDADUDU.CFG")), LordPrefix() + "\r\n");
  const std::string note = "another copy of vedadudu is working on " + lord_.string() +
                           " (it holds the directory's lock); nothing was changed, try again when "
                           "it is done";
  EXPECT_EQ(program_end_state.Notes, (std::vector<std::string>{note, note}));
  // The uninstall's report, the last before the menu came back, is gone
  // with the menu's clear: the install's is checked in its own run.
  ResetProgramState();
  console.Backend = &keys;
  clock_state.Source = &clock;
  program_path_state.PathOverride = Addon("vedadudu");
  keys.Type("i\r");
  (void)Run([] { RunProgram(); });
  EXPECT_TRUE(ScreenHas("  That path is....BUSY!\n\n  Another copy of this program is working on " +
                        UpperLord() +
                        ".\n  Try again when it is done.  Nothing was changed.\n\n<MORE>"))
      << ScreenText();
  other_copy.Release();

  ResetProgramState();
  console.Backend = &keys;
  clock_state.Source = &clock;
  program_path_state.PathOverride = Addon("vedadudu");
  keys.Type("u $");  // the lock free: the uninstall runs, and ends the program
  const auto done = Run([] { RunProgram(); });
  ASSERT_TRUE(done);
  EXPECT_EQ(done->exit_code, 0);
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), kHostList);
  dos::DirectoryLock after;
  EXPECT_EQ(after.Take(LordPrefix() + "3RDPARTY.DAT"), dos::DirectoryLock::Outcome::kHeld);
}

TEST_F(FlowsTest, SecondInstallFindsTheEntryAndChangesNothing) {
  MakeLord(kHostList + Entry());
  WriteFile(Addon("VEDADUDU.CFG"), LordPrefix() + "\r\n");
  keys.Type("i\r ");  // Enter keeps the remembered directory
  const auto end = Run([] { RunProgram(); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kInputEnded);  // back at the menu
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), kHostList + Entry());
  EXPECT_EQ(console.Model.CharAt(1, 5), 251);
}

TEST_F(FlowsTest, SecondInstallReportsWoahBaby) {
  MakeLord(kHostList + Entry());
  WriteFile(Addon("VEDADUDU.CFG"), LordPrefix() + "\r\n");
  keys.Type("i\r");
  (void)Run([] { RunProgram(); });
  EXPECT_TRUE(ScreenHas("  (2) Look For Zorbo Plum's Hoopalay\n\n  WOAH BABY!")) << ScreenText();
}

TEST_F(FlowsTest, InstallWithoutTheListReportsAndStillRemembersTheDirectory) {
  MakeLord({}, /*with_list=*/false);
  keys.Type("i");
  TypeLordDir();
  (void)Run([] { RunProgram(); });
  EXPECT_TRUE(ScreenHas("  ERROR MAN!")) << ScreenText();
  EXPECT_EQ(ReadFile(Addon("VEDADUDU.CFG")), UpperLord() + "\r\n");
  EXPECT_FALSE(std::filesystem::exists(Lord("3RDPARTY.DAT")));
}

TEST_F(FlowsTest, AWrongDirectoryIsAskedForAgain) {
  MakeRunnable();
  MakeLord(kHostList);
  keys.Type("i");
  keys.Type(tree_.prefix() + "nowhere/\r");  // wrong
  keys.Type("\r");                           // Enter on the same wrong answer
  keys.Type(LordPrefix().substr(0, LordPrefix().size() - 1) +
            "\r");  // no final separator: wrong too
  TypeLordDir();
  keys.Type("n ");
  const auto end = Run([] { RunProgram(); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exit_code, 0);
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), kHostList + RunnableEntry());
}

TEST_F(FlowsTest, UninstallWithAutoDeletion) {
  MakeLord(kHostList + Entry());
  WriteFile(Addon("VEDADUDU.CFG"), LordPrefix() + "\r\n");
  for (const char* name :
       {"HOOPALAY.EXE", "HOOPALAY.DOC", "FILE_ID.DIZ", "3RDPARTY.TXT", "VEDADUDU.EXE"}) {
    WriteFile(Addon(name), "x");
  }
  WriteFile(Addon("KEEP.ME"), "x");
  WriteFile(Lord("HOOPALAY.DAT"), "x");
  keys.Type("u $");
  const auto end = Run([] { RunProgram(); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exit_code, 0);
  EXPECT_EQ(end->kind, EndKind::kLastScreen);
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), kHostList);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(addon_))
    left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"KEEP.ME"});
  EXPECT_FALSE(std::filesystem::exists(Lord("HOOPALAY.DAT")));
  EXPECT_TRUE(ScreenHas("  Deleting \"HOOPALAY.exe\"....Ok!")) << ScreenText();
  EXPECT_TRUE(ScreenHas("  Deleting \"" + LordPrefix() + "HOOPALAY.dat\"....Ok!"));
  EXPECT_TRUE(ScreenHas("  ALL DONE.  Goodbye.  <sniff>"));
}

TEST_F(FlowsTest, TheAutoDeletionWorksInTheProgramsDirectory) {
  const char* const names[] = {"HOOPALAY.EXE", "HOOPALAY.DOC", "FILE_ID.DIZ",
                               "3RDPARTY.TXT", "VEDADUDU.EXE", "VEDADUDU.CFG"};
  struct Case {
    const char* name;
    bool addon_in_lord_dir;
  };
  for (const Case c : {Case{"started from another directory", false},
                       Case{"the add-on in the LORD directory", true}}) {
    ResetProgramState();
    console.Backend = &keys;
    clock_state.Source = &clock;
    const std::filesystem::path home = c.addon_in_lord_dir ? lord_ : addon_;
    program_path_state.PathOverride = home / "vedadudu";
    MakeLord(kHostList + Dos({home.string() + "/HOOPALAY.EXE *", kEntryMenuText}));
    const std::filesystem::path elsewhere = tree_.path() / "files";
    std::filesystem::create_directories(elsewhere);
    for (const char* name : names) {
      WriteFile(home / name, "x");
      WriteFile(elsewhere / name, "x");
    }
    WriteFile(home / "VEDADUDU.CFG", LordPrefix() + "\r\n");
    std::filesystem::current_path(elsewhere);
    keys.Type("u $");
    const auto end = Run([] { RunProgram(); });
    ASSERT_TRUE(end) << c.name;
    EXPECT_EQ(end->exit_code, 0) << c.name;
    for (const char* name : names) {
      EXPECT_FALSE(std::filesystem::exists(home / name)) << c.name << ": " << name;
      EXPECT_TRUE(std::filesystem::exists(elsewhere / name)) << c.name << ": " << name;
    }
    EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), kHostList) << c.name;
    // The screen names the files as the DOS program did.
    EXPECT_TRUE(ScreenHas("  Deleting \"3rdparty.txt\"....Ok!")) << ScreenText();
  }
}

TEST_F(FlowsTest, AProgramDirectoryWithAControlCharacterIsRefused) {
  const std::filesystem::path odd = tree_.path() / "x\r\nEVIL.EXE *\r\n`2Evil\r\n";
  std::filesystem::create_directories(odd);
  program_path_state.PathOverride = odd / "vedadudu";
  MakeLord(kHostList);
  WriteFile(Lord("LOGNOW.TXT"), Dos({"news"}));
  keys.Type("i");
  const auto end = Run([] { RunProgram(); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kInputEnded);  // at the report's <MORE>
  EXPECT_TRUE(ScreenHas("  HOLD IT!")) << ScreenText();
  EXPECT_TRUE(ScreenHas("Nothing was written.")) << ScreenText();
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), kHostList);
  EXPECT_EQ(ReadFile(Lord("LOGNOW.TXT")), Dos({"news"}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(odd),
                          std::filesystem::directory_iterator()),
            0);
  ASSERT_EQ(program_end_state.Notes.size(), 1U);
  EXPECT_EQ(program_end_state.Notes[0],
            "install refused: the program's directory " + tree_.path().string() +
                "/x\\x0d\\x0aEVIL.EXE *\\x0d\\x0a`2Evil\\x0d\\x0a/ has a control character in its "
                "name; nothing was written");
}

TEST_F(FlowsTest, UninstallDeclinedKeepsTheFilesAndGoesBackToTheMenu) {
  MakeLord(kHostList + Entry());
  WriteFile(Addon("VEDADUDU.CFG"), LordPrefix() + "\r\n");
  WriteFile(Addon("HOOPALAY.EXE"), "x");
  keys.Type("u \x1b");
  const auto end = Run([] { RunProgram(); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kInputEnded);
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), kHostList);
  EXPECT_TRUE(std::filesystem::exists(Addon("HOOPALAY.EXE")));
  EXPECT_EQ(RowTrimmed(5), "\xFB (I)nstall Zorbo Plum's Hoopalay to LORD's I G M Section");
}

TEST_F(FlowsTest, UninstallWhenNotListed) {
  MakeLord(kHostList);
  WriteFile(Addon("VEDADUDU.CFG"), LordPrefix() + "\r\n");
  keys.Type("u");
  (void)Run([] { RunProgram(); });
  EXPECT_TRUE(
      ScreenHas("  Attempting to locate 3RDPARTY.DAT file...  Examining 3RDPARTY.DAT file..."))
      << ScreenText();
  EXPECT_TRUE(ScreenHas("  (3) Other Place"));
  EXPECT_TRUE(ScreenHas("  YEOW!  AN ERROR!"));
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), kHostList);
}

TEST_F(FlowsTest, AReadOnlyFileStopsTheAutoDeletionWithTheRuntimeError) {
  MakeLord(kHostList + Entry());
  WriteFile(Addon("VEDADUDU.CFG"), LordPrefix() + "\r\n");
  WriteFile(Addon("HOOPALAY.EXE"), "x");
  WriteFile(Addon("HOOPALAY.DOC"), "x");
  WriteFile(Addon("FILE_ID.DIZ"), "x");
  std::filesystem::permissions(Addon("HOOPALAY.DOC"), std::filesystem::perms::owner_read);
  keys.Type("u $");
  const auto end = Run([] { RunProgram(); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exit_code, 5);
  EXPECT_EQ(end->kind, EndKind::kLastScreen);
  EXPECT_FALSE(std::filesystem::exists(Addon("HOOPALAY.EXE")));
  EXPECT_TRUE(std::filesystem::exists(Addon("HOOPALAY.DOC")));
  EXPECT_TRUE(std::filesystem::exists(Addon("FILE_ID.DIZ")));
  EXPECT_TRUE(ScreenHas("  Deleting \"HOOPALAY.doc\"....\nRuntime error 5 at erase " +
                        addon_.string() + "/HOOPALAY.doc."))
      << ScreenText();
  EXPECT_FALSE(ScreenHas("Deleting \"file_id.diz\""));
}

// A file whose path has exactly 255 characters, and a VEDADUDU.CFG line that
// names it as a directory: cut to 255 characters with any file name behind
// it, the line made that file stand for LORD.EXE and 3RDPARTY.DAT alike, so
// an install appended to it and an uninstall rewrote it.
TEST_F(FlowsTest, AConfigurationLineTooLongForLordsFileNamesIsNotUsed) {
  const std::string dir = tree_.path().string() + "/v/";
  std::filesystem::create_directories(dir);
  const std::filesystem::path victim = dir + std::string(255 - dir.size(), 'x');
  const std::string line = victim.string() + "/";
  struct Case {
    const char* flow;
    const char* keys;  // Esc at the field keeps the directory it opened with, whole
    std::string victim;
  };
  const Case cases[] = {
      {"install", "i\x1b", kHostList},
      {"uninstall", "u\x1b", kHostList + Entry()},
  };
  for (const Case& c : cases) {
    ResetProgramState();
    console.Backend = &keys;
    clock_state.Source = &clock;
    program_path_state.PathOverride = Addon("vedadudu");
    WriteFile(victim, c.victim);
    WriteFile(Addon("VEDADUDU.CFG"), line + "\r\n");
    keys.Type(c.keys);
    const auto end = Run([] { RunProgram(); });
    ASSERT_TRUE(end) << c.flow;
    EXPECT_EQ(end->kind, EndKind::kInputEnded) << c.flow;
    EXPECT_EQ(ReadFile(victim), c.victim) << c.flow;
    EXPECT_EQ(ReadFile(Addon("VEDADUDU.CFG")), line + "\r\n") << c.flow;
    EXPECT_TRUE(
        ScreenHas("  VEDADUDU.CFG holds a directory of 256 characters, more than the 243\n"
                  "  that leave room for LORD's file names.  Starting from C:\\LORD\\ instead.\n"))
        << ScreenText();
    EXPECT_TRUE(ScreenHas("  Directory :C:\\LORD\\")) << ScreenText();
    EXPECT_EQ(program_end_state.Notes,
              std::vector<std::string>{Addon("VEDADUDU.CFG").string() +
                                       ": the directory is 256 characters long; at most 243 "
                                       "leave room for the names of LORD's files; not used, the "
                                       "directory starts from C:\\LORD\\"})
        << c.flow;
  }
}

// A program directory of 250 characters: cut to 255, every name of the auto
// deletion became its first five characters, and unrelated files of those
// names were erased, each with its "Ok!".
TEST_F(FlowsTest, TheAutoDeletionOfALongProgramDirectoryErasesExactlyTheAddonsFiles) {
  std::string dir = tree_.path().string();
  while (249 - dir.size() > 42) dir.append("/").append(40, 'd');
  dir.append("/").append(249 - dir.size(), 'e').append("/");
  ASSERT_EQ(dir.size(), 250U);
  std::filesystem::create_directories(dir);
  program_path_state.PathOverride = dir + "vedadudu";
  MakeLord(kHostList + Dos({"C:\\HOOP\\HOOPALAY.EXE *", kEntryMenuText}));
  for (const char* name :
       {"HOOPALAY.EXE", "HOOPALAY.DOC", "FILE_ID.DIZ", "3RDPARTY.TXT", "VEDADUDU.EXE"}) {
    WriteFile(dir + name, "x");
  }
  WriteFile(dir + "VEDADUDU.CFG", LordPrefix() + "\r\n");
  const std::vector<std::string> unrelated = {"3RDPA", "FILE_", "HOOPA", "KEEP.ME", "VEDAD"};
  for (const std::string& name : unrelated) WriteFile(dir + name, "x");
  keys.Type("u $");
  const auto end = Run([] { RunProgram(); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exit_code, 0);
  EXPECT_EQ(end->kind, EndKind::kLastScreen);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, unrelated);
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), kHostList);
  EXPECT_TRUE(ScreenHas("  Deleting \"VEDADudu.cfg\"....Ok!")) << ScreenText();
}

// With a blank in the program's directory the entry's first word ends before
// the program's name; the uninstall still takes out the entry the install
// wrote, in the directory's own form and in a mapped drive's.
TEST_F(FlowsTest, InstallThenUninstallWithABlankInTheDirectoryLeavesTheListAsItWas) {
  struct Case {
    const char* name;
    bool drive_map;
  };
  for (const Case c : {Case{"the directory as it is", false}, Case{"under drive C:", true}}) {
    const std::filesystem::path drive_c = tree_.path() / "drive_c";
    const std::filesystem::path root = c.drive_map ? drive_c : tree_.path();
    const std::filesystem::path program = root / "door games" / "hoopalay";
    const std::filesystem::path lord = c.drive_map ? drive_c / "lord" : lord_;
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(lord);
    WriteFile(lord / "LORD.EXE", "MZ");
    WriteFile(lord / "3RDPARTY.DAT", kHostList);
    std::vector<std::pair<std::string, std::string>> environment = {
        {"HOME", tree_.path().string()}};
    if (c.drive_map) environment.emplace_back("VEDADUDU_DRIVE_C", drive_c.string());
    const test::ScopedEnvironment scoped(environment);
    // The host cannot run a directory with a blank: the warning's <MORE>.
    const std::string warning_key = c.drive_map ? "x" : "";
    const std::string typed_dir = c.drive_map ? "\r" : lord.string() + "/\r";
    const auto start = [&](const std::string& typed) {
      ResetProgramState();
      console.Backend = &keys;
      clock_state.Source = &clock;
      program_path_state.PathOverride = program / "vedadudu";
      keys.Type(warning_key + typed);
      return Run([] { RunProgram(); });
    };

    // The install's warning before the append, and its <MORE>.
    auto end = start("i" + typed_dir + "xn ");
    ASSERT_TRUE(end) << c.name;
    EXPECT_EQ(end->exit_code, 0) << c.name;
    const std::string entry_dir =
        c.drive_map ? "C:\\DOOR GAMES\\HOOPALAY\\" : program.string() + "/";
    ASSERT_EQ(ReadFile(lord / "3RDPARTY.DAT"),
              kHostList + Dos({entry_dir + "HOOPALAY.EXE *", kEntryMenuText}))
        << c.name;

    end = start("u n");  // <MORE> after the removal, then no auto deletion
    ASSERT_TRUE(end) << c.name;
    EXPECT_EQ(end->kind, EndKind::kInputEnded) << c.name;  // back at the menu
    EXPECT_EQ(ReadFile(lord / "3RDPARTY.DAT"), kHostList) << c.name;
    EXPECT_TRUE(std::filesystem::exists(program / "VEDADUDU.CFG")) << c.name;
  }
}

}  // namespace
}  // namespace vedadudu
