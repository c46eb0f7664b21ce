/*
 * Loads drive maps from made-up environments and checks where host directories and DOS names land.
 * Load passes LoadDriveMap the settings, the program's directory and a home; the result is kept in
 * shared state, which HostDirToDosForm, ResolveDosName, DriveRoot and DriveSourceLines then read.
 * A later Load replaces the map of the one before, so one test can go through several set-ups.
 * Whatever else steers the loading, such as drive_map_settings or a file system put in place of
 * the host's, has to be set before Load. The second fixture adds dosbox configurations that
 * compete with the variables and with dosemu2's directory.
 */
#include "platform/dos/drive_map.h"

#include <pwd.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/faulty_file_system.h"
#include "platform/dos/file_system.h"
#include "test_support.h"

namespace vedadudu {
namespace {

using test::TempDir;
using test::WriteFile;

class DriveMapTest : public test::ProgramTest {
 protected:
  // The names on disk are lower case, so the upper-case DOS names in the tests are found only if
  // case is ignored.
  void SetUp() override {
    ProgramTest::SetUp();
    std::filesystem::create_directories(tree.path() / "drive_c/lord");
    std::filesystem::create_directories(tree.path() / "drive_c/hoopalay/sub");
    std::filesystem::create_directories(tree.path() / "drive_d");
    WriteFile(tree.path() / "drive_c/lord/lord.exe", "MZ");
  }
  // C and D return paths without a final slash, while DriveRoot returns them with one;
  // expectations therefore add "/".
  std::string C() const { return tree.path().string() + "/drive_c"; }
  std::string D() const { return tree.path().string() + "/drive_d"; }
  // Returns the messages of LoadDriveMap, so an empty result means that nothing was complained
  // about, not that a drive was mapped.
  std::vector<std::string> Load(std::vector<std::string> settings,
                                const std::string& program_dir = "/",
                                const std::string& home = "") {
    std::vector<const char*> environment;
    // The pointers lead into the strings of settings, which is a copy held by this call and so
    // outlives the use of them below.
    for (const auto& s : settings) environment.push_back(s.c_str());
    // A null pointer ends the list, as in the environ of a process.
    environment.push_back(nullptr);
    return LoadDriveMap(environment.data(), program_dir, home);
  }
  TempDir tree;
};

TEST_F(DriveMapTest, HostDirectoriesInTheirDosForm) {
  // D: lies inside the directory of C:, and one setting ends in a slash while the other does not;
  // both spellings must work.
  ASSERT_TRUE(Load({"VEDADUDU_DRIVE_C=" + C(), "VEDADUDU_DRIVE_D=" + C() + "/hoopalay/"}).empty());
  // lord/Sub.Dir does not exist on disk, so its case shows that the form is made from the spelling
  // and needs no such directory.
  const std::pair<std::string, std::string> cases[] = {
      {C() + "/lord/", "C:\\LORD\\"},
      {C() + "/", "C:\\"},
      {C() + "/lord/Sub.Dir/", "C:\\LORD\\SUB.DIR\\"},
      {C() + "/hoopalay/sub/", "D:\\SUB\\"},  // the nested mapping is the closer one
      {C() + "/hoopalay/", "D:\\"},
      {C() + "x/hoopalay/", C() + "x/hoopalay/"},  // a sibling whose name only starts alike
      {"/opt/hoopalay/", "/opt/hoopalay/"},        // under no drive: the Linux directory
  };
  for (const auto& [host, dos] : cases) EXPECT_EQ(HostDirToDosForm(host), dos) << host;
}

// A directory reached through a link: the drive whose directory the way
// leads through, the rest as spelled, as the emulator follows it.
TEST_F(DriveMapTest, ADirectoryReachedThroughALinkIsOnTheDriveItLeadsThrough) {
  // Resolves links in the path of the temporary directory itself, so that the paths built on root
  // pass through no link but those made here.
  const std::filesystem::path root = std::filesystem::canonical(tree.path());
  std::filesystem::create_directories(root / "elsewhere/hoop");
  std::filesystem::create_directory_symlink(C(), root / "c_link");
  // The two links run in opposite directions. c_link leads from outside into C:, and the part
  // after it is kept. hoop_link sits on C: and leads out, yet keeps its C: name, while its target,
  // named directly, is on no drive.
  std::filesystem::create_directory_symlink(root / "elsewhere/hoop", C() + "/hoop_link");
  ASSERT_TRUE(Load({"VEDADUDU_DRIVE_C=" + C()}).empty());
  const std::pair<std::string, std::string> cases[] = {
      {root.string() + "/c_link/hoopalay/", "C:\\HOOPALAY\\"},
      {root.string() + "/c_link/", "C:\\"},
      {C() + "/hoop_link/", "C:\\HOOP_LINK\\"},
      {root.string() + "/elsewhere/hoop/", root.string() + "/elsewhere/hoop/"},
  };
  for (const auto& [host, dos] : cases) EXPECT_EQ(HostDirToDosForm(host), dos) << host;
}

TEST_F(DriveMapTest, DosNamesResolveThroughTheMap) {
  ASSERT_TRUE(Load({"VEDADUDU_DRIVE_C=" + C() + "/"}).empty());
  EXPECT_EQ(ResolveDosName("C:\\LORD\\LORD.EXE").path, C() + "/lord/lord.exe");
  EXPECT_EQ(ResolveDosName("c:/lord/LORD.EXE").status, NameStatus::kFound);
  EXPECT_EQ(ResolveDosName(C() + "/LORD/LORD.EXE").status,
            NameStatus::kFound);  // Linux paths still work
  std::uint16_t handle = dos::kNoHandle;
  // drive_d exists in the tree but was not given to Load, so D: must fail as a path and not fall
  // back to another directory. The same name on C: opens next.
  EXPECT_EQ(dos::Open("D:\\LORD\\LORD.EXE", dos::kAccessRead, handle).code,
            DosError::kPathNotFound);
  EXPECT_EQ(dos::Open("C:\\LORD\\LORD.EXE", dos::kAccessRead, handle).code, DosError::kNone);
  EXPECT_EQ(dos::Close(handle).code, DosError::kNone);
}

TEST_F(DriveMapTest, WithoutAMapEveryDriveIsTheRoot) {
  ASSERT_TRUE(Load({"HOME=/root", "PATH=/bin"}).empty());
  EXPECT_FALSE(drive_map_state.Active);
  // With no map the letter is dropped and the rest is looked up from the root, so a Linux path
  // behind "C:" is found.
  EXPECT_EQ(ResolveDosName("C:" + C() + "/lord/LORD.EXE").status, NameStatus::kFound);
  EXPECT_EQ(HostDirToDosForm(C() + "/hoopalay/"), C() + "/hoopalay/");
}

TEST_F(DriveMapTest, DosemuDriveCUnderHomeIsTheDefault) {
  const std::string home = tree.path().string() + "/home";
  std::filesystem::create_directories(home + "/.dosemu/drive_c/hoopalay");
  // No variable is set here; the default comes from the program lying below .dosemu/drive_c of the
  // home passed in.
  ASSERT_TRUE(Load({}, home + "/.dosemu/drive_c/hoopalay/", home).empty());
  EXPECT_EQ(HostDirToDosForm(home + "/.dosemu/drive_c/hoopalay/"), "C:\\HOOPALAY\\");
  // Not when the program lies elsewhere, nor when a drive is set explicitly.
  ASSERT_TRUE(Load({}, "/opt/hoopalay/", home).empty());
  EXPECT_FALSE(drive_map_state.Active);
  // Setting D: alone is enough to turn the default off, although C: itself is then mapped by
  // nothing.
  ASSERT_TRUE(Load({"VEDADUDU_DRIVE_D=" + D()}, home + "/.dosemu/drive_c/hoopalay/", home).empty());
  EXPECT_EQ(HostDirToDosForm(home + "/.dosemu/drive_c/hoopalay/"),
            home + "/.dosemu/drive_c/hoopalay/");
}

TEST_F(DriveMapTest, BadSettingsAreReportedAndLeftUnmapped) {
  // Three of the four settings are bad: a missing directory, a digit and a name of two letters. D:
  // must still be mapped, so one bad setting does not stop the others.
  const auto messages =
      Load({"VEDADUDU_DRIVE_E=" + tree.path().string() + "/missing", "VEDADUDU_DRIVE_1=" + C(),
            "VEDADUDU_DRIVE_cc=" + C(), "VEDADUDU_DRIVE_D=" + D()});
  ASSERT_EQ(messages.size(), 3U);
  EXPECT_EQ(messages[0], "VEDADUDU_DRIVE_E=" + tree.path().string() +
                             "/missing is not a directory: drive E: is left unmapped.");
  EXPECT_EQ(messages[1], "VEDADUDU_DRIVE_1 is not a drive: the letter must be one of A to Z.");
  EXPECT_EQ(DriveRoot('D'), D() + "/");
  // An empty root is how DriveRoot says that a drive is unmapped.
  EXPECT_EQ(DriveRoot('E'), "");
}

// Gives C: three rival directories, conf_c, user_c and dosemu2's drive_c, so that the root of C:
// tells which source was used. The file conf_ lies outside the home and counts only when named;
// the one in .dosbox is found through the home.
class DosboxDrivesTest : public DriveMapTest {
 protected:
  void SetUp() override {
    DriveMapTest::SetUp();
    home_ = tree.path().string() + "/home";
    for (const char* dir : {"conf_c", "user_c", "home/.dosbox", "home/.dosemu/drive_c/hoopalay"}) {
      std::filesystem::create_directories(tree.path() / dir);
    }
    conf_ = tree.path().string() + "/dosbox.conf";
    WriteFile(conf_,
              "[autoexec]\nmount c " + tree.path().string() + "/conf_c\nmount d \"" + D() + "\"\n");
    // The ~ stands for home_, and the ".." after it must be resolved, since the tests expect the
    // plain path of user_c.
    WriteFile(home_ + "/.dosbox/dosbox-0.74-3.conf",
              "[autoexec]\n# the user's own\nmount c ~/../user_c\n");
  }
  std::string home_;
  std::string conf_;
};

TEST_F(DosboxDrivesTest, WhichSettingWins) {
  const std::string dosemu_program = home_ + "/.dosemu/drive_c/hoopalay/";
  const std::string dosemu_c = home_ + "/.dosemu/drive_c/";
  const std::string conf_c = tree.path().string() + "/conf_c/";
  const std::string user_c = tree.path().string() + "/user_c/";
  // c and d are the expected roots of the two drives, empty for an unmapped one.
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    std::string program_dir;
    std::string c, d;
  };
  // Sources can mix drive by drive: in the first case C: comes from the variable and D: still from
  // the named file.
  const Case cases[] = {
      {"a drive variable wins over the configuration it names",
       {"VEDADUDU_DRIVE_C=" + C(), "VEDADUDU_DOSBOX_CONF=" + conf_},
       "/opt/hoopalay/",
       C() + "/",
       D() + "/"},
      {"the named configuration wins over dosemu2's drive_c",
       {"VEDADUDU_DOSBOX_CONF=" + conf_},
       dosemu_program,
       conf_c,
       D() + "/"},
      {"dosemu2's drive_c wins over the user's own dosbox configuration",
       {},
       dosemu_program,
       dosemu_c,
       ""},
      {"the user's own dosbox configuration, when nothing else is said",
       {},
       "/opt/hoopalay/",
       user_c,
       ""},
      {"a drive variable turns dosemu2's default off, not the user's dosbox configuration",
       {"VEDADUDU_DRIVE_D=" + D()},
       dosemu_program,
       user_c,
       D() + "/"},
  };
  // The cases share one fixture and run in order, so they also show that nothing is left over: the
  // second maps D:, and the third expects it empty again.
  for (const Case& c : cases) {
    EXPECT_TRUE(Load(c.settings, c.program_dir, home_).empty()) << c.name;
    EXPECT_EQ(DriveRoot('C'), c.c) << c.name;
    EXPECT_EQ(DriveRoot('D'), c.d) << c.name;
  }
}

TEST_F(DosboxDrivesTest, TheOptionWinsOverTheVariableAndEachDriveKeepsItsSource) {
  const std::string other = tree.path().string() + "/other.conf";
  // The @ and the two blanks are deliberate, since the source line below must quote the command as
  // written.
  WriteFile(other, "[autoexec]\n@mount  d " + C() + "\n");
  // Holds the value of --dosbox-conf, and has to be set before Load, which has no parameter for
  // it.
  drive_map_settings.DosboxConf = other;
  EXPECT_TRUE(
      Load({"VEDADUDU_DOSBOX_CONF=" + conf_, "VEDADUDU_DRIVE_E=" + D()}, "/opt/hoopalay/", home_)
          .empty());
  EXPECT_EQ(DriveRoot('C'), "");  // conf_'s C: is not read
  // The lines come in the order of the letters, and D: names its file and line where E: names its
  // variable.
  EXPECT_EQ(DriveSourceLines(),
            (std::vector<std::string>{
                "D: " + C() + " (from --dosbox-conf " + other + " line 2, @mount  d " + C() + ")",
                "E: " + D() + " (from VEDADUDU_DRIVE_E)"}));
}

// sudo keeps HOME=/root: root, with no dosbox set-up of its own, reads that
// of the BBS's user, who owns the program's directory.
TEST_F(DosboxDrivesTest, RootReadsTheConfigurationOfTheProgramDirectorysOwner) {
  // Giving a directory to another user with chown needs root's rights.
  if (::getuid() != 0) GTEST_SKIP() << "needs root, as CI runs";
  const std::string root_home = tree.path().string() + "/root";
  const std::string owner_home = tree.path().string() + "/bbs";
  const std::string program = owner_home + "/dos/hoopalay/";
  std::filesystem::create_directories(root_home);
  std::filesystem::create_directories(program);
  std::filesystem::create_directories(owner_home + "/.dosbox");
  // The ~ must mean the owner's home, not root's: ~/dos is then bbs/dos, which makes the program's
  // directory C:\HOOPALAY. With root's home it would be on no drive.
  WriteFile(owner_home + "/.dosbox/dosbox-0.74-3.conf", "[autoexec]\nmount c ~/dos\n");
  // The number has no account behind it on the machine; the user list written below ties 4321 to
  // bbs and its home.
  ASSERT_EQ(::chown(program.c_str(), 4321, 4321), 0);
  drive_map_settings.UserList = tree.path().string() + "/passwd";
  WriteFile(drive_map_settings.UserList,
            "root:x:0:0:root:/root:/bin/sh\nbbs:x:4321:4321::" + owner_home + ":/bin/sh\n");

  EXPECT_TRUE(Load({}, program, root_home).empty());
  EXPECT_EQ(HostDirToDosForm(program), "C:\\HOOPALAY\\");
  ASSERT_EQ(DriveSourceLines().size(), 1U);
  EXPECT_NE(DriveSourceLines()[0].find(owner_home + "/.dosbox/dosbox-0.74-3.conf line 2"),
            std::string::npos);

  // root's own configuration, when there is one, is the one read.
  std::filesystem::create_directories(root_home + "/.dosbox");
  WriteFile(root_home + "/.dosbox/dosbox-0.74-3.conf", "[autoexec]\nmount d " + D() + "\n");
  EXPECT_TRUE(Load({}, program, root_home).empty());
  // Root's file maps only D:, so an empty C: shows that the owner's file is not read in addition.
  EXPECT_EQ(DriveRoot('C'), "");
  EXPECT_EQ(DriveRoot('D'), D() + "/");

  // A directory of root's own: no one else's set-up.
  std::filesystem::remove_all(root_home + "/.dosbox");
  // This directory was made by the test, which runs as root here, so its owner leads back to the
  // home that no longer has a configuration.
  EXPECT_TRUE(Load({}, C() + "/", root_home).empty());
  EXPECT_FALSE(drive_map_state.Active);
}

TEST_F(DosboxDrivesTest, AConfigurationBehindALinkIsRead) {
  const std::string link = tree.path().string() + "/linked.conf";
  std::filesystem::create_symlink(conf_, link);
  EXPECT_TRUE(Load({"VEDADUDU_DOSBOX_CONF=" + link}, "/opt/hoopalay/", home_).empty());
  EXPECT_EQ(DriveRoot('C'), tree.path().string() + "/conf_c/");
}

TEST_F(DosboxDrivesTest, BadMountsAndUnreadableConfigurationsAreReported) {
  const std::string missing = tree.path().string() + "/missing";
  WriteFile(conf_,
            "[autoexec]\r\nmount c " + C() + "\r\nmount e " + missing + "\r\nmount f ..\\dos\r\n");
  // Of the three mounts only C: is good. The file has \r\n ends, and the messages must quote the
  // commands without the \r.
  const auto messages = Load({"VEDADUDU_DOSBOX_CONF=" + conf_}, "/opt/hoopalay/", home_);
  EXPECT_EQ(messages, (std::vector<std::string>{
                          conf_ + " line 3, mount e " + missing + ": " + missing +
                              " is not a directory: drive E: is left unmapped.",
                          conf_ + " line 4, mount f ..\\dos: the directory depends on where "
                                  "dosbox starts: drive F: is left unmapped. Set "
                                  "VEDADUDU_DRIVE_F for it.",
                      }));
  EXPECT_EQ(DriveRoot('C'), C() + "/");

  // A named file that is missing or not a file gives no drives; the user's
  // own configuration is not read in its place.
  for (const std::string& named : {missing, tree.path().string()}) {
    const auto reports = Load({"VEDADUDU_DOSBOX_CONF=" + named}, "/opt/hoopalay/", home_);
    ASSERT_EQ(reports.size(), 1U) << named;
    EXPECT_EQ(reports[0], "VEDADUDU_DOSBOX_CONF=" + named +
                              (named == missing ? " is not a file" : " cannot be read") +
                              ": no drives are taken from it.");
    // home_ does hold a configuration that maps C:, so an inactive map proves that it was passed
    // over.
    EXPECT_FALSE(drive_map_state.Active) << named;
  }
}

TEST_F(DosboxDrivesTest, TheListOfUsersIsReadOnceForEveryHomeInIt) {
  const passwd* root = ::getpwnam("root");
  ASSERT_NE(root, nullptr);
  // Copied at once, because getpwnam may return storage that a later lookup overwrites.
  const std::string root_home = root->pw_dir;
  std::string text = "[autoexec]\n";
  for (const char* line : {"mount c ~root/missing-a", "mount d ~root/missing-b",
                           "mount e ~no-such-user/x", "mount f ~no-such-user/y"}) {
    text += std::string(line) + "\n";
  }
  WriteFile(conf_, text);
  test::FaultyFileSystem faulty;
  int reads_of_users = 0;
  // Called before each file-system call, so it counts attempts to open a file under /etc/, whether
  // or not they succeed.
  faulty.on_call = [&reads_of_users](test::FsOp op, const std::string& path) {
    if (op == test::FsOp::kOpen && path.starts_with("/etc/")) ++reads_of_users;
  };
  // Routes the calls through the counting object only for this Load. It is a local variable, so
  // the pointer must be cleared again before the test ends or later calls would use a dead object.
  file_system_state.Host = &faulty;
  const auto messages = Load({"VEDADUDU_DOSBOX_CONF=" + conf_}, "/opt/hoopalay/", home_);
  file_system_state.Host = nullptr;
  // Four mounts name a user, two of them one that does not exist; a lookup for each mount would
  // count more than one read.
  EXPECT_EQ(reads_of_users, 1);
  // An unknown user's ~ stays as written, which leaves a relative path and so the same message as
  // for "..\dos".
  const auto unknown = [](char drive) {
    return std::string(": the directory depends on where dosbox starts: drive ") + drive +
           ": is left unmapped. Set VEDADUDU_DRIVE_" + drive + " for it.";
  };
  EXPECT_EQ(messages, (std::vector<std::string>{
                          conf_ + " line 2, mount c ~root/missing-a: " + root_home +
                              "/missing-a is not a directory: drive C: is left unmapped.",
                          conf_ + " line 3, mount d ~root/missing-b: " + root_home +
                              "/missing-b is not a directory: drive D: is left unmapped.",
                          conf_ + " line 4, mount e ~no-such-user/x" + unknown('E'),
                          conf_ + " line 5, mount f ~no-such-user/y" + unknown('F'),
                      }));
}

}  // namespace
}  // namespace vedadudu
