// One installed copy of the program, in a bin directory of its own, serving
// an add-on directory elsewhere with --program-dir: the entry names that
// directory (in its DOS form under a mapped drive), VEDADUDU.CFG and the auto
// deletion work there, the menu shows it, and it gets the checks the
// program's own directory gets. A name that is no directory is a usage error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow_fixture.h"
#include "pty_harness.h"

namespace vedadudu::e2e {
namespace {

class ProgramDir : public ::testing::Test {
 protected:
  ProgramDir() : root_(fixture_.addon().parent_path()), bin_(root_ / "usr" / "bin") {
    fs::create_directories(bin_);
    fs::copy_file(ProgramUnderTest(), bin_ / "vedadudu");
    fs::remove(fixture_.Addon("vedadudu"));
  }

  // The installed copy, started from the root with --program-dir and `args`.
  HeadlessResult Run(const std::string& program_dir, std::vector<std::string> args,
                     const std::vector<std::pair<std::string, std::string>>& env = {}) {
    LaunchOptions options = fixture_.Options();
    options.program = bin_ / "vedadudu";
    options.working_dir = root_;
    options.env.insert(options.env.end(), env.begin(), env.end());
    options.args = {"--program-dir", program_dir};
    options.args.insert(options.args.end(), args.begin(), args.end());
    return RunHeadless(options, "");
  }

  FlowFixture fixture_;
  fs::path root_;
  fs::path bin_;
};

TEST_F(ProgramDir, AnInstalledCopyInstallsAndUninstallsTheAddonDirectoryGiven) {
  // Relative, from the directory the command is run in.
  HeadlessResult result = Run("hoopalay", {"install", "--lord-dir", "lord", "--no-announce"});
  EXPECT_EQ(result.status.exit_code, 0) << Describe(result.status) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList + fixture_.Entry());
  EXPECT_EQ(ReadBytes(fixture_.Addon("VEDADUDU.CFG")), fixture_.UpperLordDir() + "\r\n");
  EXPECT_EQ(FlowFixture::Listing(bin_), std::vector<std::string>{"vedadudu"});

  result = Run(fixture_.addon().string(), {"uninstall", "--delete-files"});
  EXPECT_EQ(result.status.exit_code, 0) << Describe(result.status) << result.err;
  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList);
  EXPECT_EQ(FlowFixture::Listing(fixture_.addon()), std::vector<std::string>{});
  EXPECT_EQ(FlowFixture::Listing(bin_), std::vector<std::string>{"vedadudu"});
}

// Under a mapped drive the entry names the directory in its DOS form, and a
// name DOS cannot run is told as it is for the program's own directory.
TEST_F(ProgramDir, TheGivenDirectoryGoesThroughTheDriveMapAndTheDosNameChecks) {
  const std::vector<std::pair<std::string, std::string>> drive_c = {
      {"VEDADUDU_DRIVE_C", root_.string()}};
  HeadlessResult result = Run(fixture_.addon().string(),
                              {"install", "--lord-dir", "C:\\LORD", "--no-announce"}, drive_c);
  EXPECT_EQ(result.status.exit_code, 0) << Describe(result.status) << result.err;
  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")),
            kHostList + Dos({"C:\\HOOPALAY\\HOOPALAY.EXE *", kEntryMenuText}));

  const fs::path long_name = root_ / "hoopalay-1.0";
  fs::create_directories(long_name);
  result = Run(long_name.string(), {"status", "--lord-dir", "C:\\LORD"}, drive_c);
  EXPECT_NE(result.err.find("The host cannot run an entry naming C:\\HOOPALAY-1.0\\"),
            std::string::npos)
      << result.err;
}

TEST_F(ProgramDir, TheMenuShowsTheDirectoryGiven) {
  LaunchOptions options = fixture_.Options();
  options.program = bin_ / "vedadudu";
  options.working_dir = root_;
  options.args = {"--program-dir", fixture_.addon().string()};
  PtyProgram program(options);
  EXPECT_TRUE(program.WaitForRow(9, "  Current Directory is " + fixture_.ProgramDir() + "."))
      << program.ScreenText();
  program.Send("q");
  EXPECT_EQ(program.WaitForExit().exit_code, 0);
}

TEST_F(ProgramDir, ANameThatIsNoDirectoryIsAUsageError) {
  const std::string missing = (root_ / "missing").string();
  const std::string file = fixture_.Lord("LORD.EXE").string();
  struct Case {
    std::string dir;
    std::string says;
  };
  const Case cases[] = {{missing, missing + ": No such file or directory"},
                        {file, file + ": not a directory"}};
  for (const Case& c : cases) {
    const HeadlessResult result = Run(c.dir, {"install", "--lord-dir", "lord"});
    EXPECT_EQ(result.status.exit_code, 2) << Describe(result.status);
    EXPECT_EQ(Lines(result.err).at(0), "vedadudu: --program-dir: " + c.says);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList);
    EXPECT_FALSE(fs::exists(fixture_.Addon("VEDADUDU.CFG")));
  }
}

}  // namespace
}  // namespace vedadudu::e2e
