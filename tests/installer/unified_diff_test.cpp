/*
 * Compares the output of UnifiedDiff with exact expected text. Small cases run from a table
 * through one parameterised test, which puts the label lines in front of each case's hunks.
 * Separate tests take what does not fit that frame: equal texts, binary content, a very long list
 * and a pair with too many differences.
 */
#include "installer/unified_diff.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vedadudu {
namespace {

// Both ends are included: Numbered(1, 3) is "1\n2\n3\n".
std::string Numbered(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += std::to_string(i) + "\n";
  return text;
}

struct DiffCase {
  const char* name;
  std::string before;
  std::string after;
  std::string hunks;  // the diff without its two label lines
};

// GoogleTest finds this by argument-dependent lookup and names the case in a failure instead of
// dumping the struct's bytes.
void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.name; }

class UnifiedDiffCase : public ::testing::TestWithParam<DiffCase> {};

TEST_P(UnifiedDiffCase, WritesWhatDiffUWrites) {
  // The labels are always expected, so a pair of equal texts cannot be a case here: its diff is
  // empty.
  EXPECT_EQ(UnifiedDiff(GetParam().before, GetParam().after, "a", "b"),
            "--- a\n+++ b\n" + GetParam().hunks);
}

// The expectations are what GNU diff -u writes for the same files.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnifiedDiffCase,
    ::testing::Values(
        DiffCase{"Appended", "a\r\nb\r\n", "a\r\nb\r\nc\r\n",
                 "@@ -1,2 +1,3 @@\n a\r\n b\r\n+c\r\n"},
        DiffCase{"Created", "", "x\n", "@@ -0,0 +1 @@\n+x\n"},
        DiffCase{"Emptied", "x\ny\n", "", "@@ -1,2 +0,0 @@\n-x\n-y\n"},
        DiffCase{"RemovedInTheMiddle", Numbered(1, 10), Numbered(1, 4) + Numbered(7, 10),
                 "@@ -2,8 +2,6 @@\n 2\n 3\n 4\n-5\n-6\n 7\n 8\n 9\n"},
        DiffCase{"ChangedLine", "a\nb\nc\n", "a\nB\nc\n", "@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n"},
        DiffCase{"TwoHunks", Numbered(1, 20), "0\n" + Numbered(1, 19),
                 "@@ -1,3 +1,4 @@\n+0\n 1\n 2\n 3\n@@ -17,4 +18,3 @@\n 17\n 18\n 19\n-20\n"},
        DiffCase{"NearChangesShareAHunk", Numbered(1, 9), "1\n2\nX\n4\n5\n6\n7\nY\n9\n",
                 "@@ -1,9 +1,9 @@\n 1\n 2\n-3\n+X\n 4\n 5\n 6\n 7\n-8\n+Y\n 9\n"},
        DiffCase{"MovedLine", "a\nb\nc\nd\n", "b\nc\na\nd\n",
                 "@@ -1,4 +1,4 @@\n-a\n b\n c\n+a\n d\n"},
        DiffCase{"NoFinalLineEnd", "a\nb", "a\nb\n",
                 "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"}),
    [](const ::testing::TestParamInfo<DiffCase>& c) { return std::string(c.param.name); });

TEST(UnifiedDiff, EqualTextsGiveNothingAndBinaryOnesOneLine) {
  EXPECT_EQ(UnifiedDiff("same\n", "same\n", "a", "b"), "");
  // The explicit length 4 keeps the NUL and the byte after it; from the pointer alone the string
  // would end at "MZ".
  EXPECT_EQ(UnifiedDiff(std::string("MZ\0\1", 4), "", "x", "/dev/null"),
            "Binary files x and /dev/null differ\n");
}

// An entry taken from the middle of a long list is one small hunk.
TEST(UnifiedDiff, AnEntryRemovedFromALongListIsOneHunk) {
  const std::string before = Numbered(1, 100000);
  // Drops 50000 and 50001. With three context lines on each side the old range is 49997 to 50004,
  // 8 lines, and the new one has 6.
  const std::string after = Numbered(1, 49999) + Numbered(50002, 100000);
  EXPECT_EQ(UnifiedDiff(before, after, "a", "b"),
            "--- a\n+++ b\n@@ -49997,8 +49997,6 @@\n 49997\n 49998\n 49999\n-50000\n-50001\n"
            " 50002\n 50003\n 50004\n");
}

// Past the bound of differences the middle is still a correct diff, shown as
// one replaced block.
TEST(UnifiedDiff, ManyDifferencesBecomeOneReplacedBlock) {
  std::string before;
  std::string after;
  for (int i = 0; i < 1500; ++i) {
    const std::string line = std::to_string(i) + "\n";
    // The differing prefixes leave no line in common, so 1500 removals and 1500 additions are
    // needed.
    before += 'a';
    before += line;
    after += 'b';
    after += line;
  }
  const std::string diff = UnifiedDiff(before, after, "a", "b");
  EXPECT_TRUE(diff.starts_with("--- a\n+++ b\n@@ -1,1500 +1,1500 @@\n-a0\n-a1\n"))
      << diff.substr(0, 80);
  // The last removal directly before the first addition shows that the two runs are not
  // interleaved.
  EXPECT_NE(diff.find("-a1499\n+b0\n"), std::string::npos);
}

}  // namespace
}  // namespace vedadudu
