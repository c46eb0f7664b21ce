// What a script can read from the exit code: a run whose standard output
// could not be written never ends as done.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "pty_harness.h"

namespace vedadudu::e2e {
namespace {

constexpr int kOutputFailed = 1;
constexpr int kNotInstalled = 41;

const std::string kFullDisk =
    "vedadudu: standard output could not be written: No space left on device\n";

struct FullOutputCase {
  const char* name;
  std::vector<std::string> args;  // "LORD" stands for the LORD directory
  std::string input;              // headless menu: its keys
  int exit_code;
  bool installs;  // the run's work is done all the same
};

void PrintTo(const FullOutputCase& c, std::ostream* os) { *os << c.name; }

class FullStandardOutput : public ::testing::TestWithParam<FullOutputCase> {};

// Standard output on /dev/full: the run does its work, then says so on
// standard error and ends with 1, or with the code it ends with anyway.
TEST_P(FullStandardOutput, IsToldAndEndsWithAFailure) {
  const FullOutputCase& c = GetParam();
  FlowFixture fixture;
  LaunchOptions options = fixture.Options();
  for (const std::string& arg : c.args) {
    options.args.push_back(arg == "LORD" ? fixture.lord().string() : arg);
  }
  options.output_file = "/dev/full";
  const HeadlessResult result = RunHeadless(options, c.input);
  EXPECT_TRUE(result.status.exited) << Describe(result.status);
  EXPECT_EQ(result.status.exit_code, c.exit_code) << Describe(result.status);
  EXPECT_EQ(result.err, kFullDisk);
  EXPECT_EQ(ReadBytes(fixture.Lord("3RDPARTY.DAT")),
            c.installs ? kHostList + fixture.Entry() : kHostList);
}

INSTANTIATE_TEST_SUITE_P(
    ExitCodes, FullStandardOutput,
    ::testing::Values(
        FullOutputCase{"Help", {"--help"}, "", kOutputFailed, false},
        FullOutputCase{"Version", {"--version"}, "", kOutputFailed, false},
        FullOutputCase{"Status", {"status", "--lord-dir", "LORD"}, "", kNotInstalled, false},
        FullOutputCase{"DryRun",
                       {"install", "--dry-run", "--no-announce", "--lord-dir", "LORD"},
                       "",
                       kOutputFailed,
                       false},
        FullOutputCase{"Install", {"install", "--lord-dir", "LORD"}, "", kOutputFailed, true},
        FullOutputCase{"HeadlessMenu", {}, "q", kOutputFailed, false}),
    [](const ::testing::TestParamInfo<FullOutputCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace vedadudu::e2e
