// Code page 437, the character set of the DOS screen and keyboard. The screen
// model holds CP437 bytes; a terminal shows each one as its Unicode glyph, and
// a character typed on a terminal reaches the program as its CP437 byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vedadudu {

// The glyph shown for a CP437 byte. Every byte has one, so no screen cell can
// ever reach a terminal as a control byte: 0 is a blank, 1 to 31 and 127 are
// the PC's picture glyphs (☺ ... ▼, ⌂), 251 is the check mark √.
[[nodiscard]] char32_t Cp437ToUnicode(std::uint8_t byte);

// The same glyph as UTF-8 bytes (one to three of them).
[[nodiscard]] std::string_view Cp437Utf8(std::uint8_t byte);

// Every glyph as UTF-8, made when the program is compiled: the bytes of each
// and how many of them there are.
struct Cp437Utf8Table {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<std::uint8_t, 256> lengths{};
};
extern const Cp437Utf8Table kCp437Utf8;

// The CP437 byte whose glyph is `code_point`, or none when CP437 does not
// have it. ASCII maps to itself; a few look-alikes that keyboards produce
// (Greek beta and mu) map to the PC's ß and µ.
[[nodiscard]] std::optional<std::uint8_t> UnicodeToCp437(char32_t code_point);

}  // namespace vedadudu
