/*
 * Runs AnnounceAddon on a test game directory and compares the resulting bytes of the news file
 * and the bar file. The fixture puts that directory in the shared installer state, because
 * AnnounceAddon takes no arguments. Each test writes its starting files before the call, since an
 * absent file is skipped rather than made, and one call handles both files.
 */
#include "installer/announce.h"

#include "installer_test_support.h"

namespace vedadudu {
namespace {

using test::Dos;
using test::ReadFile;
using test::WriteFile;

const std::string kNews = Dos({
    "  `0Read all about it, Read all about it!",
    "  `2It's confirmed! Sightings of `%Z`9orbo `%P`9lum's `%H`9oopalay`2",
    "   are increasing!",
    "",
    "  `2According to sources, `0Other Places`2 is the most",
    "    likely place for a sighting.",
    "                                `2-`0=`2-`0=`2-`0=`2-",
});
// Two lines, which with the sixteen kept from the old bar file make eighteen.
const std::string kBarMessage = Dos({
    "  `%Zirov:",
    "  `0Hey `#Vedove`0...come to `%Z`9orbo `%P`9lum's `%H`9oopalay.",
});

std::string NumberedLines(int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += "line " + std::to_string(i) + "\r\n";
  return out;
}

class AnnounceTest : public test::InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    installer.LordDir = Text(LordPrefix());
  }
};

TEST_F(AnnounceTest, BarKeepsExactlyEighteenLines) {
  struct Case {
    int lines;
    std::string expected;
  };
  const Case cases[] = {
      {20, NumberedLines(3, 18) + kBarMessage},
      {5, NumberedLines(3, 5) + Dos({"", "", "", "", "", "", "", "", "", "", "", "", ""}) +
              kBarMessage},
      {0, Dos({"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}) + kBarMessage},
  };
  for (const auto& c : cases) {
    WriteFile(Lord("bar.txt"), NumberedLines(1, c.lines));
    AnnounceAddon();
    EXPECT_EQ(ReadFile(Lord("bar.txt")), c.expected) << c.lines;
    EXPECT_FALSE(std::filesystem::exists(Lord("BAR1.BAK")));
  }
}

TEST_F(AnnounceTest, NewsIsAppendedAndNothingIsShown) {
  WriteFile(Lord("LOGNOW.TXT"), Dos({"`2Old news"}) + "\x1a");
  const auto before = console.Model;
  AnnounceAddon();
  // A Ctrl-Z with nothing behind it is not kept.
  EXPECT_EQ(ReadFile(Lord("LOGNOW.TXT")), Dos({"`2Old news"}) + kNews);
  EXPECT_EQ(console.Model, before);
}

// LORD stops reading the news at its first Ctrl-Z: the news goes in front
// of it, and what a sysop parked behind it stays.
TEST_F(AnnounceTest, NewsGoesInFrontOfTheFirstCtrlZAndKeepsWhatFollows) {
  std::string parked(1, '\x1a');
  parked += Dos({"  `2Parked news"});
  WriteFile(Lord("LOGNOW.TXT"), Dos({"`2Old news"}) + parked);
  AnnounceAddon();
  EXPECT_EQ(ReadFile(Lord("LOGNOW.TXT")), Dos({"`2Old news"}) + kNews + parked);
  EXPECT_FALSE(std::filesystem::exists(Lord("LOGNOW.HOL")));
}

TEST_F(AnnounceTest, NewsWithoutAFinalLineEndStartsOnANewLine) {
  WriteFile(Lord("LOGNOW.TXT"), "`2Old news");
  AnnounceAddon();
  EXPECT_EQ(ReadFile(Lord("LOGNOW.TXT")), "`2Old news\r\n" + kNews);
}

TEST_F(AnnounceTest, AnnouncingTwiceRepeatsBoth) {
  WriteFile(Lord("LOGNOW.TXT"), "");
  WriteFile(Lord("bar.txt"), NumberedLines(1, 18));
  AnnounceAddon();
  AnnounceAddon();
  EXPECT_EQ(ReadFile(Lord("LOGNOW.TXT")), kNews + kNews);
  EXPECT_EQ(ReadFile(Lord("bar.txt")), NumberedLines(5, 18) + kBarMessage + kBarMessage);
}

TEST_F(AnnounceTest, MissingFilesAreNeverCreated) {
  AnnounceAddon();
  EXPECT_TRUE(std::filesystem::is_empty(lord_));
  WriteFile(Lord("BAR.TXT"), NumberedLines(1, 18));  // found whatever its case
  AnnounceAddon();
  EXPECT_EQ(ReadFile(Lord("BAR.TXT")), NumberedLines(3, 18) + kBarMessage);
  EXPECT_FALSE(std::filesystem::exists(Lord("LOGNOW.TXT")));
}

}  // namespace
}  // namespace vedadudu
