#include "support/text_utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace vedadudu {
namespace {

TEST(TextUtilsTest, NumberText) {
  const struct {
    std::int32_t n;
    const char* expected;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {-7, "-7"},
      {10, "10"},
      {99, "99"},
      {100, "100"},
      {1234, "1234"},
      {-32768, "-32768"},
      {1000000, "1000000"},
      {std::numeric_limits<std::int32_t>::max(), "2147483647"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.n), c.expected) << c.n;
  Text full(std::string(253, 'x'));
  AppendNumber(full, -12345);  // what fits
  EXPECT_EQ(full.view().substr(253), "-1");
}

TEST(TextUtilsTest, PadRight) {
  const struct {
    const char* text;
    std::int32_t width;
    std::string expected;
  } cases[] = {
      {"abc", 5, "abc  "},
      {"abc", 3, "abc"},
      {"abc", 2, "abc"},
      {"abc", 0, "abc"},
      {"abc", -1, "abc"},
      {"", 1, " "},
      {"", 0, ""},
      // A text stops at 255 characters, so a wider width still ends.
      {"abc", 256, "abc" + std::string(252, ' ')},
      {"", std::numeric_limits<std::int32_t>::max(), std::string(255, ' ')},
  };
  for (const auto& c : cases) {
    Text s = c.text;
    PadRight(s, c.width);
    EXPECT_EQ(s.str(), c.expected) << '"' << c.text << "\" to " << c.width;
  }
}

TEST(TextUtilsTest, StripCodes) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"`2Green `%white", "Green white"},
      {"ab`", "ab"},         // a final backquote goes alone
      {"`r1word", "1word"},  // of a background code the digit stays
      {"``x", "x"},          // the second backquote is the first one's code
      {"`1`2`%`c`r", ""},    // codes only
      {"a`\tb", "ab"},       // whatever follows the backquote goes with it
  };
  for (const auto& c : cases) EXPECT_EQ(StripCodes(c.text), c.expected) << c.text;
}

TEST(TextUtilsTest, StripCodesLeavesItsArgument) {
  const Text t = "`4red";
  EXPECT_EQ(StripCodes(t), "red");
  EXPECT_EQ(t, "`4red");
}

TEST(TextUtilsTest, UpperText) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"c:\\lord\\", "C:\\LORD\\"},
      {"azAZ09`{@[", "AZAZ09`{@["},  // only a-z change; ` and { border them
      {"/srv/bbs/Lord", "/SRV/BBS/LORD"},
      {"\x84\x94\x81\xe1", "\x84\x94\x81\xe1"},  // code page letters above 7Fh stay
  };
  for (const auto& c : cases) EXPECT_EQ(UpperText(Text(c.text)).str(), c.expected) << c.text;
}

}  // namespace
}  // namespace vedadudu
