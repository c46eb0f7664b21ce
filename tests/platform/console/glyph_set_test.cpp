/*
 * Checks what a terminal is sent for each CP437 byte, and how its character set is found from a
 * locale name or the environment. UTF-8 gets the glyph itself. Another set gets its own byte for
 * the glyph if it has one outside the control ranges, and otherwise an ASCII look-alike, which is
 * also what an unknown set name gets. The environment test changes variables of the whole process,
 * so it saves them first and puts them back at the end.
 */
#include "platform/console/glyph_set.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "platform/console/cp437.h"

namespace vedadudu {
namespace {

// No byte that an 8-bit terminal takes as a control: C0, DEL or C1.
void ExpectOnlyGraphicBytes(const GlyphSet& set, std::string_view codeset) {
  for (int b = 0; b < 256; ++b) {
    const std::string_view bytes = set.Of(static_cast<std::uint8_t>(b));
    // An empty string would pass the loop below with nothing checked. ASSERT leaves only this
    // helper, not the test that called it.
    ASSERT_FALSE(bytes.empty()) << codeset << " " << b;
    for (const char c : bytes) {
      // Where char is signed, 0xE9 would be negative and fail the comparison with 0x20, hence the
      // cast.
      const auto sent = static_cast<std::uint8_t>(c);
      EXPECT_TRUE(sent >= 0x20 && sent != 0x7F && (sent < 0x80 || sent > 0x9F))
          << codeset << ": CP437 byte " << b << " sends " << int{sent};
    }
  }
}

TEST(GlyphSetTest, Utf8SendsEveryGlyphAsItIs) {
  for (const char* name : {"UTF-8", "utf8", "utf-8"}) {
    const GlyphSet set = GlyphSet::ForCharset(name);
    EXPECT_TRUE(set.IsUtf8()) << name;
    for (int b = 0; b < 256; ++b) {
      EXPECT_EQ(set.Of(static_cast<std::uint8_t>(b)), Cp437Utf8(static_cast<std::uint8_t>(b)));
    }
  }
}

TEST(GlyphSetTest, EightBitSetsGetTheirOwnGlyphsAndAsciiForTheRest) {
  struct Case {
    const char* codeset;
    std::uint8_t byte;
    std::string_view sent;
  };
  // The same byte can differ by set: 130 is sent as 0xE9 in ISO-8859-1, but as a plain e in
  // IBM437, whose own byte 0x82 falls in the C1 range.
  const Case cases[] = {
      {"ANSI_X3.4-1968", 'A', "A"},  // the C locale's ASCII
      {"ANSI_X3.4-1968", 251, "v"},  // the check mark
      {"ANSI_X3.4-1968", 219, "#"},  // █
      {"ANSI_X3.4-1968", 130, "e"},  // é
      {"ANSI_X3.4-1968", 205, "="},  // ═
      {"ANSI_X3.4-1968", 1, "o"},    // ☺
      {"ANSI_X3.4-1968", 0, " "},
      {"ISO-8859-1", 130, "\xe9"},  // é is Latin-1's
      {"ISO-8859-1", 248, "\xb0"},  // °
      {"ISO-8859-1", 255, "\xa0"},  // no-break space
      {"ISO-8859-1", 251, "v"},
      {"ISO-8859-1", 196, "-"},  // ─
      {"KOI8-R", 205, "\xa0"},   // KOI8-R has ═ at 0xA0
      {"KOI8-R", 196, "-"},      // ... and ─ at 0x80, which is a C1 control to the terminal
      {"KOI8-R", 176, "#"},      // ░ at 0x90 likewise
      // A BBS terminal's code page 437 (a locale made with localedef -f
      // IBM437): the glyphs of 0xA0 to 0xFF as themselves, those of 0x80 to
      // 0x9F, the picture glyphs and 0x7F as look-alikes.
      {"IBM437", 251, "\xfb"},
      {"IBM437", 196, "\xc4"},
      {"IBM437", 176, "\xb0"},
      {"IBM437", 130, "e"},
      {"IBM437", 1, "o"},
      {"IBM437", 127, "^"},
      {"NO-SUCH-CHARSET", 130, "e"},
  };
  for (const Case& c : cases) {
    const GlyphSet set = GlyphSet::ForCharset(c.codeset);
    EXPECT_FALSE(set.IsUtf8());
    EXPECT_EQ(set.Of(c.byte), c.sent) << c.codeset << " " << int{c.byte};
  }
  // The list includes multi-byte sets. ISO-2022-JP switches between character sets with escape
  // sequences, and an ESC among the bytes sent would fail the check.
  for (const char* codeset : {"ANSI_X3.4-1968", "ISO-8859-1", "ISO-8859-15", "KOI8-R", "CP1252",
                              "IBM437", "EUC-JP", "ISO-2022-JP", "NO-SUCH-CHARSET"}) {
    ExpectOnlyGraphicBytes(GlyphSet::ForCharset(codeset), codeset);
  }
}

TEST(GlyphSetTest, TheCLocalesSetIsAsIconvMakesAscii) {
  const GlyphSet c_locale = GlyphSet::ForCharset("ANSI_X3.4-1968");
  const GlyphSet ascii = GlyphSet::ForCharset("US-ASCII");  // the same set through iconv
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(c_locale.Of(static_cast<std::uint8_t>(b)), ascii.Of(static_cast<std::uint8_t>(b)))
        << b;
  }
}

TEST(GlyphSetTest, ALocaleNameTellsItsSetOnlyWhereItSaysUtf8OrIsC) {
  // nullopt means that the name alone does not settle the set. What follows the dot decides and an
  // @ modifier is passed over, so sr_RS.UTF-8@latin gives UTF-8 while de_DE@euro gives no answer.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"", "ANSI_X3.4-1968"},
      {"C", "ANSI_X3.4-1968"},
      {"POSIX", "ANSI_X3.4-1968"},
      {"C.UTF-8", "UTF-8"},
      {"en_US.UTF-8", "UTF-8"},
      {"de_DE.utf8", "UTF-8"},
      {"sr_RS.UTF-8@latin", "UTF-8"},
      {"en_US", std::nullopt},  // ISO 8859-1 where it is installed
      {"en_US.ISO-8859-1", std::nullopt},
      {"ru_RU.KOI8-R", std::nullopt},
      {"de_DE@euro", std::nullopt},
      {"C.UTF-16", std::nullopt},
  };
  for (const auto& [name, charset] : cases) EXPECT_EQ(CharsetOfLocaleName(name), charset) << name;
}

TEST(GlyphSetTest, TheLocaleComesFromLcAllThenLcCtypeThenLang) {
  struct Case {
    // A null pointer stands for a variable that is not set, as distinct from one set to an empty
    // string.
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    const char* charset;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "ANSI_X3.4-1968"},
      {nullptr, nullptr, "en_US.UTF-8", "UTF-8"},
      {nullptr, "C", "en_US.UTF-8", "ANSI_X3.4-1968"},
      {"C.UTF-8", "C", "C", "UTF-8"},
      {"", "", "C.UTF-8", "UTF-8"},                              // an empty variable is not set
      {"xx_NOT_INSTALLED", nullptr, nullptr, "ANSI_X3.4-1968"},  // the C locale stays
  };
  // The optional keeps an unset variable apart from an empty one. The value is copied into a
  // string because later setenv calls may invalidate the pointer from getenv.
  std::optional<std::string> saved[3];
  const char* const variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (int i = 0; i < 3; ++i) {
    if (const char* value = std::getenv(variables[i])) saved[i] = value;
  }
  const auto put = [](const char* variable, const char* value) {
    // setenv needs a string, so a null value removes the variable instead.
    if (value == nullptr) {
      unsetenv(variable);
    } else {
      setenv(variable, value, 1);
    }
  };
  for (const Case& c : cases) {
    // All three are written for every case, so nothing from the caller's environment or the case
    // before can decide the result.
    put("LC_ALL", c.lc_all);
    put("LC_CTYPE", c.lc_ctype);
    put("LANG", c.lang);
    EXPECT_EQ(LocaleCharset(), c.charset)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
  // A failed EXPECT does not leave the function, so the variables are restored after a mismatch
  // too.
  for (int i = 0; i < 3; ++i) put(variables[i], saved[i] ? saved[i]->c_str() : nullptr);
  std::setlocale(LC_CTYPE, "C");
}

TEST(GlyphSetTest, AsciiLookAlikesArePrintableAscii) {
  for (int b = 0; b < 256; ++b) {
    const char c = Cp437Ascii(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(c >= ' ' && c <= '~') << b;
    // Bytes 32 to 126 must stay themselves. 127 is left out because its glyph is a picture and
    // gets a look-alike.
    if (b >= ' ' && b < 0x7F) {
      EXPECT_EQ(c, static_cast<char>(b));
    }
  }
}

}  // namespace
}  // namespace vedadudu
