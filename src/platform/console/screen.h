// The screen model: what the DOS program saw as text video memory. 80 x 25
// cells of a CP437 character byte and an attribute byte
// (blink << 7 | background << 4 | foreground), row by row from the top left,
// plus the cursor (1-based) and its shape. Everything the program draws lands
// here; the console back ends only show it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vedadudu {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr std::size_t kScreenBytes = std::size_t{kScreenColumns} * kScreenRows * 2;

// DOS colour numbers.
namespace colour {
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;
inline constexpr int kBlinkFlag = 16;  // ConSetColor(c) with c >= 16 blinks
}  // namespace colour

// The DOS colours 0-7 (1 blue, 4 red) and the ANSI colour indexes (1 red,
// 4 blue) differ in the order of red and blue only, so this one table turns
// either into the other: kAnsiDosColour[dos] is the ANSI index and
// kAnsiDosColour[ansi] the DOS colour. The bright DOS colours are 8 higher.
inline constexpr std::array<int, 8> kAnsiDosColour = {0, 4, 2, 6, 1, 5, 3, 7};

inline constexpr std::uint8_t kAttrBlink = 0x80;

constexpr std::uint8_t MakeAttribute(int fore, int back, bool blink) {
  return static_cast<std::uint8_t>((blink ? kAttrBlink : 0) | ((back & 7) << 4) | (fore & 15));
}
constexpr int AttrFore(std::uint8_t attr) { return attr & 15; }
constexpr int AttrBack(std::uint8_t attr) { return (attr >> 4) & 7; }
constexpr bool AttrBlink(std::uint8_t attr) { return (attr & kAttrBlink) != 0; }

// A space and byte 0 both show as a blank: only their background is seen.
constexpr bool IsBlank(std::uint8_t ch) { return ch == ' ' || ch == 0; }

enum class CursorShape : std::uint8_t { kHidden, kLine, kBlock };

struct Screen {
  // Light grey on black blanks: the attribute in force when a DOS program starts.
  static constexpr std::uint8_t kStartAttribute = MakeAttribute(colour::kLightGrey, 0, false);

  std::array<std::uint8_t, kScreenBytes> cells = BlankCells(kStartAttribute);
  int column = 1;  // 1..80
  int row = 1;     // 1..25
  std::uint8_t attribute = kStartAttribute;
  CursorShape shape = CursorShape::kLine;

  static constexpr std::array<std::uint8_t, kScreenBytes> BlankCells(std::uint8_t attr) {
    std::array<std::uint8_t, kScreenBytes> c{};
    for (std::size_t i = 0; i < kScreenBytes; i += 2) {
      c[i] = ' ';
      c[i + 1] = attr;
    }
    return c;
  }
  static constexpr std::size_t Offset(int x, int y) {
    return (static_cast<std::size_t>(y - 1) * kScreenColumns + static_cast<std::size_t>(x - 1)) * 2;
  }
  [[nodiscard]] std::uint8_t CharAt(int x, int y) const { return cells[Offset(x, y)]; }
  [[nodiscard]] std::uint8_t AttrAt(int x, int y) const { return cells[Offset(x, y) + 1]; }
  // The columns of row y up to its last non-blank cell: 0 for a blank row.
  [[nodiscard]] int RowLength(int y) const {
    int length = kScreenColumns;
    while (length > 0 && IsBlank(CharAt(length, y))) --length;
    return length;
  }

  friend bool operator==(const Screen&, const Screen&) = default;
};

}  // namespace vedadudu
