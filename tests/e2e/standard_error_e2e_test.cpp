// What the real program writes on standard error never controls the terminal
// it is shown on: each text that comes from outside (an argument, an
// environment variable's name or value, a dosbox configuration's path and
// lines, TERM) carrying ESC, BEL, DEL and C1 controls, raw and as UTF-8,
// reaches standard error with every one of them escaped.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "flow_fixture.h"
#include "pty_harness.h"

namespace vedadudu::e2e {
namespace {

// A screen clear, BEL, DEL, the C1 CSI as a raw byte and as UTF-8, and NEL.
const std::string kHostile = "\x1b[2J\x07\x7f\x9b\xc2\x9b\x85";

enum class Source {
  kUnknownOption,
  kUnknownShortOption,
  kUnknownCommand,
  kStrayArgument,
  kDriveName,
  kDriveValue,
  kDosboxConfPath,
  kDosboxConfLine,
  kTerm,
};

struct EscapeCase {
  const char* name;
  Source source;
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class StandardError : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(StandardError, EscapesEveryControlOfWhatItNames) {
  const FlowFixture fixture;
  LaunchOptions options = fixture.Options();
  options.unset_env.emplace_back("VEDADUDU_DOSBOX_CONF");
  const std::vector<std::string> status = {"status", "--lord-dir", fixture.lord().string()};
  std::string escaped = "\\x1b[2J\\x07\\x7f\\x9b\\xc2\\x9b\\x85";
  switch (GetParam().source) {
    case Source::kUnknownOption:
      options.args = {"--lord" + kHostile};
      break;
    case Source::kUnknownShortOption:
      options.args = {"-\x9b"};
      escaped = "'-\\x9b'";
      break;
    case Source::kUnknownCommand:
      options.args = {kHostile};
      break;
    case Source::kStrayArgument:
      options.args = {"status", kHostile};
      break;
    case Source::kDriveName:
      options.args = status;
      options.env.emplace_back("VEDADUDU_DRIVE_" + kHostile, "/");
      break;
    case Source::kDriveValue:
      options.args = status;
      options.env.emplace_back("VEDADUDU_DRIVE_C", "/none" + kHostile);
      break;
    case Source::kDosboxConfPath:
      options.args = status;
      options.env.emplace_back("VEDADUDU_DOSBOX_CONF",
                               (fixture.addon() / ("dosbox" + kHostile)).string());
      break;
    case Source::kDosboxConfLine: {
      const fs::path conf = fixture.addon() / ("dosbox" + kHostile + ".conf");
      ASSERT_TRUE(WriteBytes(conf, "[autoexec]\nmount c /none" + kHostile + "\n"));
      options.args = status;
      options.env.emplace_back("VEDADUDU_DOSBOX_CONF", conf.string());
      break;
    }
    case Source::kTerm:
      // The menu on a terminal that TERM does not name.
      options.input_on_terminal = true;
      options.output_on_terminal = true;
      options.env.emplace_back("TERM", "xterm" + kHostile);
      break;
  }
  const HeadlessResult result = RunHeadless(options, "");
  ASSERT_TRUE(result.status.exited) << Describe(result.status);
  EXPECT_NE(result.err.find("vedadudu: "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(escaped), std::string::npos) << result.err;
  std::string controls;  // the numbers of the bytes that would control the terminal
  for (const char c : result.err) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\n') || (byte >= 0x7F && byte <= 0x9F)) {
      controls += std::to_string(byte) + " ";
    }
  }
  EXPECT_EQ(controls, "") << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, StandardError,
    ::testing::Values(EscapeCase{"UnknownOption", Source::kUnknownOption},
                      EscapeCase{"UnknownShortOption", Source::kUnknownShortOption},
                      EscapeCase{"UnknownCommand", Source::kUnknownCommand},
                      EscapeCase{"StrayArgument", Source::kStrayArgument},
                      EscapeCase{"DriveVariableName", Source::kDriveName},
                      EscapeCase{"DriveVariableValue", Source::kDriveValue},
                      EscapeCase{"DosboxConfPath", Source::kDosboxConfPath},
                      EscapeCase{"DosboxConfLine", Source::kDosboxConfLine},
                      EscapeCase{"Term", Source::kTerm}),
    [](const ::testing::TestParamInfo<EscapeCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace vedadudu::e2e
