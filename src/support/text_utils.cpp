#include "support/text_utils.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <string>

#include "platform/ascii.h"

namespace vedadudu {

Text NumberText(std::int32_t n) {
  Text digits;
  AppendNumber(digits, n);
  return digits;
}

void AppendNumber(Text& s, std::int32_t n) {
  std::array<char, 11> digits;  // "-2147483648"
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
  s += std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

void PadRight(Text& s, std::int32_t width) {
  while (static_cast<std::int32_t>(s.size()) < width && s.size() < Text::kMaxLength) {
    s += static_cast<char>(ascii::kSpace);
  }
}

Text StripCodes(const Text& t) {
  Text result;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t.byte(i) == ascii::kBackquote) {
      ++i;  // the code character goes with its backquote
      continue;
    }
    result += t[i];
  }
  return result;
}

Text UpperText(const Text& t) {
  std::array<char, Text::kMaxLength> bytes;
  const std::size_t n = t.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = t[i];
    bytes[i] = ascii::UpCase(c);
  }
  return {std::string_view(bytes.data(), n)};
}

}  // namespace vedadudu

namespace vedadudu {

namespace {

// The first index from i where the byte might be `first` once upper-cased:
// for a letter, a byte that equals its lower case with bit 5 set (only the
// two cases of the letter do), eight bytes at a time; n when there is none.
std::size_t NextCandidate(std::string_view text, std::size_t i, std::size_t n, char first) {
  const bool letter = first >= 'A' && first <= 'Z';
  if constexpr (std::endian::native == std::endian::little) {
    if (letter) {
      constexpr std::uint64_t kOnes = 0x0101010101010101U;
      constexpr std::uint64_t kHighs = 0x8080808080808080U;
      const std::uint64_t lower = kOnes * static_cast<std::uint8_t>(first | 0x20);
      for (; i + 8 <= n; i += 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, text.data() + i, sizeof eight);
        eight = (eight | (kOnes * 0x20)) ^ lower;
        const std::uint64_t zero = (eight - kOnes) & ~eight & kHighs;  // lowest bit exact
        if (zero != 0) return i + static_cast<std::size_t>(std::countr_zero(zero)) / 8;
      }
    }
  }
  while (i < n && ascii::UpCase(text[i]) != first) ++i;
  return i;
}

}  // namespace

bool ContainsUpper(const Text& t, std::string_view needle) {
  if (needle.empty()) return true;
  if (needle.size() > t.size()) return false;
  const std::string_view text = t.view();
  const std::size_t starts = text.size() - needle.size() + 1;
  for (std::size_t i = NextCandidate(text, 0, starts, needle[0]); i < starts;
       i = NextCandidate(text, i + 1, starts, needle[0])) {
    std::size_t k = 0;
    while (k < needle.size() && ascii::UpCase(text[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

}  // namespace vedadudu
