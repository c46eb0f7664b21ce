#include "platform/dos/drive_map.h"

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "test_support.h"

namespace vedadudu {
namespace {

using test::TempDir;
using test::WriteFile;

class DriveMapTest : public test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    std::filesystem::create_directories(tree.path() / "drive_c/lord");
    std::filesystem::create_directories(tree.path() / "drive_c/hoopalay/sub");
    std::filesystem::create_directories(tree.path() / "drive_d");
    WriteFile(tree.path() / "drive_c/lord/lord.exe", "MZ");
  }
  std::string C() const { return tree.path().string() + "/drive_c"; }
  std::string D() const { return tree.path().string() + "/drive_d"; }
  std::vector<std::string> Load(std::vector<std::string> settings,
                                const std::string& program_dir = "/",
                                const std::string& home = "") {
    std::vector<const char*> environment;
    for (const auto& s : settings) environment.push_back(s.c_str());
    environment.push_back(nullptr);
    return LoadDriveMap(environment.data(), program_dir, home);
  }
  TempDir tree;
};

TEST_F(DriveMapTest, HostDirectoriesInTheirDosForm) {
  ASSERT_TRUE(Load({"VEDADUDU_DRIVE_C=" + C(), "VEDADUDU_DRIVE_D=" + C() + "/hoopalay/"}).empty());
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

TEST_F(DriveMapTest, DosNamesResolveThroughTheMap) {
  ASSERT_TRUE(Load({"VEDADUDU_DRIVE_C=" + C() + "/"}).empty());
  EXPECT_EQ(ResolveDosName("C:\\LORD\\LORD.EXE").path, C() + "/lord/lord.exe");
  EXPECT_EQ(ResolveDosName("c:/lord/LORD.EXE").status, NameStatus::kFound);
  EXPECT_EQ(ResolveDosName(C() + "/LORD/LORD.EXE").status,
            NameStatus::kFound);  // Linux paths still work
  std::uint16_t handle = dos::kNoHandle;
  EXPECT_EQ(dos::Open("D:\\LORD\\LORD.EXE", dos::kAccessRead, handle), DosError::kPathNotFound);
  EXPECT_EQ(dos::Open("C:\\LORD\\LORD.EXE", dos::kAccessRead, handle), DosError::kNone);
  EXPECT_EQ(dos::Close(handle), DosError::kNone);
}

TEST_F(DriveMapTest, WithoutAMapEveryDriveIsTheRoot) {
  ASSERT_TRUE(Load({"HOME=/root", "PATH=/bin"}).empty());
  EXPECT_FALSE(drive_map_state.Active);
  EXPECT_EQ(ResolveDosName("C:" + C() + "/lord/LORD.EXE").status, NameStatus::kFound);
  EXPECT_EQ(HostDirToDosForm(C() + "/hoopalay/"), C() + "/hoopalay/");
}

TEST_F(DriveMapTest, DosemuDriveCUnderHomeIsTheDefault) {
  const std::string home = tree.path().string() + "/home";
  std::filesystem::create_directories(home + "/.dosemu/drive_c/hoopalay");
  ASSERT_TRUE(Load({}, home + "/.dosemu/drive_c/hoopalay/", home).empty());
  EXPECT_EQ(HostDirToDosForm(home + "/.dosemu/drive_c/hoopalay/"), "C:\\HOOPALAY\\");
  // Not when the program lies elsewhere, nor when a drive is set explicitly.
  ASSERT_TRUE(Load({}, "/opt/hoopalay/", home).empty());
  EXPECT_FALSE(drive_map_state.Active);
  ASSERT_TRUE(Load({"VEDADUDU_DRIVE_D=" + D()}, home + "/.dosemu/drive_c/hoopalay/", home).empty());
  EXPECT_EQ(HostDirToDosForm(home + "/.dosemu/drive_c/hoopalay/"),
            home + "/.dosemu/drive_c/hoopalay/");
}

TEST_F(DriveMapTest, BadSettingsAreReportedAndLeftUnmapped) {
  const auto messages =
      Load({"VEDADUDU_DRIVE_E=" + tree.path().string() + "/missing", "VEDADUDU_DRIVE_1=" + C(),
            "VEDADUDU_DRIVE_cc=" + C(), "VEDADUDU_DRIVE_D=" + D()});
  ASSERT_EQ(messages.size(), 3U);
  EXPECT_EQ(messages[0], "VEDADUDU_DRIVE_E=" + tree.path().string() +
                             "/missing is not a directory: drive E: is left unmapped.");
  EXPECT_EQ(messages[1], "VEDADUDU_DRIVE_1 is not a drive: the letter must be one of A to Z.");
  EXPECT_EQ(DriveRoot('D'), D() + "/");
  EXPECT_EQ(DriveRoot('E'), "");
}

}  // namespace
}  // namespace vedadudu
