// The bytes a terminal is sent for each CP437 byte, in the character set of
// the operator's locale. Under UTF-8 every glyph goes out as it is. Under an
// 8-bit character set (LANG=C, ISO 8859-1 ...) a glyph that set has goes out
// as its byte and every other one as an ASCII look-alike, so that no cell can
// send a byte in 0x80-0x9F, which such a terminal takes as a C1 control.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vedadudu {

class GlyphSet {
 public:
  // UTF-8.
  GlyphSet();

  // The set for the character set `codeset` names (as nl_langinfo(CODESET)
  // gives it). UTF-8 in any spelling is UTF-8; a set the system cannot
  // convert to gets the ASCII look-alikes.
  [[nodiscard]] static GlyphSet ForCharset(std::string_view codeset);

  // The bytes for a CP437 byte: one to four of them.
  [[nodiscard]] std::string_view Of(std::uint8_t byte) const {
    return {glyphs_[byte].data(), lengths_[byte]};
  }

  [[nodiscard]] bool IsUtf8() const { return utf8_; }

 private:
  void Set(std::uint8_t byte, std::string_view bytes);

  std::array<std::array<char, 4>, 256> glyphs_{};
  std::array<std::uint8_t, 256> lengths_{};
  bool utf8_ = true;
};

// The character set of a locale, from its name alone where the name tells
// it: "UTF-8" for a name whose codeset is UTF-8 in any spelling (C.UTF-8,
// en_US.utf8), the C locale's "ANSI_X3.4-1968" for C, POSIX or no name.
// Nothing for any other name: its set is the locale's own to say.
[[nodiscard]] std::optional<std::string> CharsetOfLocaleName(std::string_view name);

// The character set of the locale the environment picks for characters
// (LC_ALL, then LC_CTYPE, then LANG, the first that is set and not empty).
// The locale's files are loaded only when the name does not tell the set:
// they cost more than the rest of the start together, and a UTF-8 name is
// the terminal's UTF-8 even where that locale is not installed.
[[nodiscard]] std::string LocaleCharset();

// The ASCII character that looks most like a CP437 byte's glyph: the letter
// without its accent, `v` for the check mark, `#` for the blocks, `+`, `-`
// and `|` for the box drawing. 0 and 255 are blanks.
[[nodiscard]] char Cp437Ascii(std::uint8_t byte);

}  // namespace vedadudu
