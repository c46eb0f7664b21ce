/*
 * Runs strings with terminfo delay marks through ApplyPadding under several line settings and
 * compares the bytes that come out.
 */
#include "platform/console/padding.h"

#include <gtest/gtest.h>

#include <string>

namespace vedadudu {
namespace {

TEST(PaddingTest, DelayMarksBecomePadCharactersOnlyWhereNeeded) {
  PaddingRules xon;  // vt100: XON/XOFF
  xon.has_xon_xoff = true;
  xon.padding_speed = 9600;
  xon.line_speed = 38400;
  PaddingRules slow_enough = xon;  // no flow control, padding needed from 9600
  slow_enough.has_xon_xoff = false;
  // Copied from slow_enough, so only the speed differs: 4800 is under the 9600 threshold and the
  // mark vanishes without padding.
  PaddingRules below = slow_enough;
  below.line_speed = 4800;
  PaddingRules no_pb = slow_enough;
  no_pb.padding_speed = 0;
  PaddingRules pad_x = slow_enough;
  pad_x.pad_byte = 'x';
  // Drops even a mark with a slash, which xon still pads.
  PaddingRules npc = slow_enough;
  npc.cannot_pad = true;

  struct Case {
    std::string_view in;
    const PaddingRules* rules;
    std::string out;
  };
  const std::string nul(1, '\0');
  // The counts fit nine bits a character, rounded down: 38400 * 50 / 9000 is 213.3, giving 213,
  // and 2.5 ms gives 10.
  const Case cases[] = {
      {"\x1b[H\x1b[J$<50>", &xon, "\x1b[H\x1b[J"},
      {"\x1b[m\x0f$<2>", &xon, "\x1b[m\x0f"},
      {"\x1b[?5h$<100/>\x1b[?5l", &xon, "\x1b[?5h" + std::string(426, '\0') + "\x1b[?5l"},
      {"\x1b[J$<50>", &slow_enough, "\x1b[J" + std::string(213, '\0')},  // 50 ms at 38400
      {"$<2.5*>A", &slow_enough, std::string(10, '\0') + "A"},
      {"\x1b[J$<50>", &below, "\x1b[J"},
      {"\x1b[J$<50>", &no_pb, "\x1b[J"},
      {"$<5>", &pad_x, std::string(21, 'x')},
      {"$<5/>", &npc, ""},
      {"$<>$<x>$5<$<3", &slow_enough, "$<>$<x>$5<$<3"},  // not delay marks: text
      {"", &slow_enough, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyPadding(c.in, *c.rules), c.out) << c.in;
  }
}

}  // namespace
}  // namespace vedadudu
