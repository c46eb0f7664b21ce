/*
 * Checks a byte string that holds at most 255 bytes and silently drops what goes beyond. The cases
 * build texts by construction, appending, joining and inserting, then compare the bytes kept with
 * a std::string cut at the same place. Others cover a text that is its own source, and bytes left
 * behind by a shortened one.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace vedadudu {
namespace {

const std::string kFull(Text::kMaxLength, 'f');

TEST(TextTest, EveryWayOfStoringKeepsTheFirst255Bytes) {
  EXPECT_EQ(Text(kFull + "xyz").view(), kFull);
  Text joined("abc");
  joined += std::string_view(std::string(300, 'j'));
  // 3 bytes are there already, so 252 of the 300 still fit.
  EXPECT_EQ(joined.view(), std::string("abc").append(252, 'j'));
  joined += 'k';
  EXPECT_EQ(joined.size(), Text::kMaxLength);
  EXPECT_EQ((Text(kFull) + "more").view(), kFull);
  EXPECT_EQ(("ab" + Text(kFull)).view(), std::string("ab").append(253, 'f'));
  EXPECT_EQ(Text(std::string("a\0b", 3)).size(), 3U);  // NUL is a byte like any other
}

// Every length must keep every byte and touch none beyond.
TEST(TextTest, EveryLengthIsCopiedWhole) {
  std::string source(300, '\0');
  // The bytes run from '!' to 'z' and repeat after 90, so a run copied from the wrong place shows
  // up.
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>('!' + i % 90);
  for (std::size_t n = 0; n <= Text::kMaxLength; ++n) {
    // The longest run ends at 7 + 255 = 262, inside the 300 bytes of the source.
    const std::string_view run(source.data() + 7, n);
    EXPECT_EQ(Text(run).view(), run) << n;
    Text appended("ab");
    appended += run;
    // Up to n = 253 all fits behind "ab"; 254 and 255 lose one and two bytes.
    EXPECT_EQ(appended.view(), (std::string("ab") + std::string(run)).substr(0, Text::kMaxLength))
        << n;
  }
}

TEST(TextTest, AppendingATextToItselfDoublesIt) {
  Text t("abc");
  // The source lies in the text being changed, so growing it must not alter what is still to be
  // copied.
  t += t;
  EXPECT_EQ(t, "abcabc");
  t += t.view().substr(1, 2);
  EXPECT_EQ(t, "abcabcbc");
}

TEST(TextTest, InsertAndEraseKeepTheRestInPlace) {
  struct Case {
    std::string text;
    std::size_t pos;
    std::size_t max_length;
    std::string expected;
  };
  // The limit applies to the result: "abcdef" with X at 1 would be "aXbcdef", and a limit of 4
  // leaves "aXbc".
  const Case cases[] = {
      {"abc", 1, Text::kMaxLength, "aXbc"},
      {"abc", 3, Text::kMaxLength, "abcX"},
      {"", 0, Text::kMaxLength, "X"},
      {"abc", 0, 3, "Xab"},  // the last byte goes
      {"abc", 3, 3, "abc"},  // the inserted byte itself goes
      {"abcdef", 1, 4, "aXbc"},
      {kFull, 0, Text::kMaxLength, std::string("X").append(kFull, 1)},
      {kFull, Text::kMaxLength, Text::kMaxLength, kFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 10) + " at " + std::to_string(c.pos));
    Text t(c.text);
    t.Insert(c.pos, 'X', c.max_length);
    EXPECT_EQ(t.view(), c.expected);
  }
  Text t("abcd");
  t.Erase(1);
  EXPECT_EQ(t, "acd");
  t.Erase(2);
  EXPECT_EQ(t, "ac");
  t.Erase(2);  // at the end: nothing to erase
  EXPECT_EQ(t, "ac");
}

TEST(TextTest, CopiesAreIndependentAndCompareByTheirBytesOnly) {
  Text a("hello");
  Text b = a;
  b.Set(0, 'j');
  EXPECT_EQ(a, "hello");
  EXPECT_EQ(b, "jello");
  Text longer("hello, world");
  longer.Truncate(5);
  EXPECT_EQ(longer, a);  // what stood behind the cut is no part of the text
  const Text& same = a;
  // Assigning a text to itself must leave it whole.
  a = same;
  EXPECT_EQ(a, "hello");
  EXPECT_TRUE(Text("say HOOPALAY.EXE").contains("HOOPALAY"));
  EXPECT_FALSE(Text().contains("x"));
}

}  // namespace
}  // namespace vedadudu
