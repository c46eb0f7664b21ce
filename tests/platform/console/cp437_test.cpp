/*
 * Checks the code page 437 tables in both directions, from a byte to its Unicode glyph or UTF-8
 * text and from a typed character back to its byte. Bytes that are controls in ASCII have picture
 * glyphs here, so 13 is a note and 27 an arrow.
 */
#include "platform/console/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace vedadudu {
namespace {

TEST(Cp437Test, GlyphsOfControlBytesAndTheHighHalf) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
    std::string_view utf8;
  };
  const Case cases[] = {
      {0, U' ', " "},        {1, U'\u263A', "☺"},   {7, U'\u2022', "•"},
      {8, U'\u25D8', "◘"},   {10, U'\u25D9', "◙"},  {13, U'\u266A', "♪"},
      {27, U'\u2190', "←"},  {31, U'\u25BC', "▼"},  {32, U' ', " "},
      {'A', U'A', "A"},      {127, U'\u2302', "⌂"}, {128, U'\u00C7', "Ç"},
      {130, U'\u00E9', "é"}, {155, U'\u00A2', "¢"}, {176, U'\u2591', "░"},
      {205, U'\u2550', "═"}, {219, U'\u2588', "█"}, {225, U'\u00DF', "ß"},
      {251, U'\u221A', "√"}, {254, U'\u25A0', "■"}, {255, U'\u00A0', "\u00A0"},
  };
  for (const Case& c : cases) {
    // The braces make the failure message show the byte as a number, not as a character.
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << int{c.byte};
    EXPECT_EQ(Cp437Utf8(c.byte), c.utf8) << int{c.byte};
  }
}

TEST(Cp437Test, EveryByteHasItsOwnPrintableGlyph) {
  std::set<char32_t> seen;
  // Starts at 1 because byte 0 shows the same blank as byte 32 and would count as a duplicate.
  for (int b = 1; b < 256; ++b) {
    const char32_t g = Cp437ToUnicode(static_cast<std::uint8_t>(b));
    EXPECT_GE(g, U' ') << b;
    EXPECT_FALSE(g >= 0x7F && g < 0xA0) << b;  // no DEL, no C1 control
    EXPECT_TRUE(seen.insert(g).second) << "glyph of " << b << " used twice";
  }
}

TEST(Cp437Test, TypedCharactersComeBackAsTheirByte) {
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(b))), b) << b;
  }
  EXPECT_EQ(UnicodeToCp437(U' '), 32);
  // The way back accepts more than the table gives out: byte 225 becomes U+00DF, yet U+03B2 leads
  // to 225 as well.
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 225);           // Greek beta typed for ß
  EXPECT_EQ(UnicodeToCp437(U'\u03BC'), 230);           // Greek mu typed for µ
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt);  // €
  EXPECT_EQ(UnicodeToCp437(U'\u00C0'), std::nullopt);  // À is not in the code page
  EXPECT_EQ(UnicodeToCp437(U'\U0001F600'), std::nullopt);
}

}  // namespace
}  // namespace vedadudu
