// The program without a terminal: each byte of standard input is one DOS key,
// the last screen comes out on standard output as text, and an input that
// ends while a key is awaited stops the program instead of hanging it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "pty_harness.h"

namespace vedadudu::e2e {
namespace {

using namespace std::string_literals;

constexpr int kInputEnded = 1;

class Headless : public ProgramCopyTest {};

struct QuitCase {
  const char* name;
  std::string input;
};

void PrintTo(const QuitCase& quit, std::ostream* os) { *os << quit.name; }

class HeadlessQuit : public Headless, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(HeadlessQuit, EndsWithZeroAndPrintsTheRestoredScreen) {
  const HeadlessResult result = RunHeadless(Options(), GetParam().input);
  EXPECT_TRUE(result.status.exited) << Describe(result.status);
  EXPECT_EQ(result.status.exit_code, 0) << Describe(result.status) << "\n" << result.err;
  EXPECT_EQ(result.err, "");
  const auto lines = Lines(result.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "loading..") << result.out;
  EXPECT_EQ(result.out.find("Hoopalay"), std::string::npos) << result.out;
}

// Extended keys are the two bytes 0 and the scan code: Up 72, Down 80,
// PgDn 81 (taken as Q).
INSTANTIATE_TEST_SUITE_P(Keys, HeadlessQuit,
                         ::testing::Values(QuitCase{"q", "q"}, QuitCase{"CapitalQ", "Q"},
                                           QuitCase{"EnterOnQuitRow", "\0P\0P\r"s},
                                           QuitCase{"SpaceAfterUp", "\0H "s},
                                           QuitCase{"PageDown", "\0Q"s},
                                           QuitCase{"EscapeFirst", "\x1bq"},
                                           QuitCase{"KeysAfterQuitUnread", "qiu"}),
                         [](const ::testing::TestParamInfo<QuitCase>& case_info) {
                           return std::string(case_info.param.name);
                         });

TEST_F(Headless, EmptyInputEndsWithAMessageInsteadOfWaiting) {
  const HeadlessResult result = RunHeadless(Options(), "");
  EXPECT_FALSE(result.status.timed_out);
  EXPECT_TRUE(result.status.exited) << Describe(result.status);
  EXPECT_EQ(result.status.exit_code, kInputEnded) << Describe(result.status);
  EXPECT_NE(result.err, "");
}

TEST_F(Headless, InputEndingAtTheMenuLeavesTheMenuOnOutput) {
  const HeadlessResult result = RunHeadless(Options(), "\0P"s);
  EXPECT_EQ(result.status.exit_code, kInputEnded) << Describe(result.status);
  EXPECT_NE(result.err, "");
  const auto lines = Lines(result.out);
  const auto expected = MenuRows(6, ProgramDir());
  ASSERT_GE(lines.size(), expected.size()) << result.out;
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i + 1;
}

}  // namespace
}  // namespace vedadudu::e2e
