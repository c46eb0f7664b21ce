// A host that runs inside a DOS emulator: drive C: mapped onto a Linux
// directory, the program in drive_c/HOOPALAY, LORD in drive_c/LORD. The entry
// the install writes must be one the emulator can run.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"
#include "pty_harness.h"

namespace vedadudu::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kHostList = "; LORD's add-ons\r\nC:\\DOORS\\OTHER.EXE *\r\n`2Other `0Place\r\n";
const std::string kEntry =
    "C:\\HOOPALAY\\HOOPALAY.EXE *\r\n`%L`9ook `%F`9or `%Z`9orbo `%P`9lum's `%H`9oopalay\r\n";

class DriveMapOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_c_ = scratch_.path() / "drive_c";
    addon_ = drive_c_ / "hoopalay";
    fs::create_directories(addon_);
    fs::create_directories(drive_c_ / "lord");
    WriteBytes(drive_c_ / "lord" / "LORD.EXE", "MZ");
    WriteBytes(drive_c_ / "lord" / "3RDPARTY.DAT", kHostList);
    fs::copy_file(ProgramUnderTest(), addon_ / "vedadudu");
    WriteBytes(addon_ / "HOOPALAY.EXE", "MZ");
  }
  LaunchOptions Options(std::vector<std::pair<std::string, std::string>> env) const {
    LaunchOptions options;
    options.program = addon_ / "vedadudu";
    options.working_dir = addon_;
    options.env = std::move(env);
    options.unset_env = {"VEDADUDU_DRIVE_C", "VEDADUDU_DRIVE_D"};
    return options;
  }

  ScratchDir scratch_;
  fs::path drive_c_;
  fs::path addon_;
};

TEST_F(DriveMapOnTerminal, InstallAndUninstallWriteTheDosForm) {
  {
    PtyProgram program(Options({{"VEDADUDU_DRIVE_C", drive_c_.string()}}));
    ASSERT_TRUE(program.WaitForRow(9, "  Current Directory is C:\\HOOPALAY\\."))
        << program.ScreenText();
    program.Send("i");
    ASSERT_TRUE(program.WaitForText("Directory :C:\\LORD\\")) << program.ScreenText();
    program.Send("\r");  // the default C:\LORD\ is right
    ASSERT_TRUE(program.WaitForText("Everything looks good!")) << program.ScreenText();
    ASSERT_TRUE(program.WaitForText("Appending Line 1: C:\\HOOPALAY\\HOOPALAY.EXE *"));
    ASSERT_TRUE(program.WaitForText("Choice [Y] :")) << program.ScreenText();
    program.Send("n");
    ASSERT_TRUE(program.WaitForText("<MORE>"));
    program.Send(" ");
    const ExitStatus status = program.WaitForExit();
    EXPECT_TRUE(status.exited && status.exit_code == 0) << Describe(status);
  }
  EXPECT_EQ(ReadBytes(drive_c_ / "lord" / "3RDPARTY.DAT"), kHostList + kEntry);
  EXPECT_EQ(ReadBytes(addon_ / "VEDADUDU.CFG"), "C:\\LORD\\\r\n");

  PtyProgram program(Options({{"VEDADUDU_DRIVE_C", drive_c_.string() + "/"}}));
  ASSERT_TRUE(program.WaitForRow(9, "  Current Directory is C:\\HOOPALAY\\."))
      << program.ScreenText();
  program.Send("u");
  ASSERT_TRUE(program.WaitForText("BINGO!")) << program.ScreenText();
  ASSERT_TRUE(program.WaitForText("<MORE>"));
  program.Send(" ");
  ASSERT_TRUE(program.WaitForText("to abort this option:")) << program.ScreenText();
  program.Send("n");
  ASSERT_TRUE(program.WaitForRow(9, "  Current Directory is C:\\HOOPALAY\\."))
      << program.ScreenText();
  program.Send("q");
  const ExitStatus status = program.WaitForExit();
  EXPECT_TRUE(status.exited && status.exit_code == 0) << Describe(status);
  EXPECT_EQ(ReadBytes(drive_c_ / "lord" / "3RDPARTY.DAT"), kHostList);
}

TEST_F(DriveMapOnTerminal, DosemuDriveCIsFoundUnderHome) {
  const fs::path home = scratch_.path() / "home";
  fs::create_directories(home / ".dosemu");
  fs::create_symlink(drive_c_, home / ".dosemu" / "drive_c");
  // Started through the symbolic link, as dosemu2's users do.
  LaunchOptions options = Options({{"HOME", home.string()}});
  options.program = home / ".dosemu" / "drive_c" / "hoopalay" / "vedadudu";
  const HeadlessResult result = RunHeadless(options, "q");
  EXPECT_TRUE(result.status.exited && result.status.exit_code == 0) << Describe(result.status);
  PtyProgram program(options);
  EXPECT_TRUE(program.WaitForRow(9, "  Current Directory is C:\\HOOPALAY\\."))
      << program.ScreenText();
  program.Send("q");
  EXPECT_EQ(program.WaitForExit().exit_code, 0);
}

TEST_F(DriveMapOnTerminal, BadSettingsAreReportedBeforeTheMenu) {
  const std::string missing = (scratch_.path() / "missing").string();
  LaunchOptions options = Options({{"VEDADUDU_DRIVE_D", missing}, {"VEDADUDU_DRIVE_9", "/"}});
  const HeadlessResult result = RunHeadless(options, " q");  // a key for <MORE>, then Quit
  EXPECT_TRUE(result.status.exited && result.status.exit_code == 0) << Describe(result.status);
  // After Q the start-up screen comes back, with the reports above "loading..".
  // The report is longer than a row and wraps at column 80: read the rows
  // back as one run of 80-column cells.
  std::string joined;
  for (std::string line : Lines(result.out)) {
    line.resize(80, ' ');
    joined += line;
  }
  EXPECT_NE(joined.find("VEDADUDU_DRIVE_D=" + missing +
                        " is not a directory: drive D: is left unmapped."),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("VEDADUDU_DRIVE_9 is not a drive: the letter must be one of A to Z."),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("loading.."), std::string::npos);

  // Without a valid drive nothing is mapped: the program's directory stays a Linux one.
  PtyProgram program(options);
  ASSERT_TRUE(program.WaitForText("is left unmapped.")) << program.ScreenText();
  program.Send(" ");
  EXPECT_TRUE(program.WaitForRow(9, "  Current Directory is " + addon_.string() + "/."))
      << program.ScreenText();
  program.Send("q");
  EXPECT_EQ(program.WaitForExit().exit_code, 0);
}

}  // namespace
}  // namespace vedadudu::e2e
