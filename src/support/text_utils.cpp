#include "support/text_utils.h"

#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "platform/ascii.h"
#include "platform/sixteen_bytes.h"

namespace vedadudu {

Text NumberText(std::int32_t n) {
  Text digits;
  AppendNumber(digits, n);
  return digits;
}

void AppendNumber(Text& s, std::int32_t n) {
  // Two digits a step from the right: a listed line of a long list is
  // numbered with this.
  static constexpr std::string_view kPairs =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  std::array<char, 11> digits;  // "-2147483648"
  char* const end = digits.data() + digits.size();
  char* at = end;
  std::uint32_t u = n < 0 ? 0U - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  while (u >= 100) {
    at -= 2;
    std::memcpy(at, kPairs.data() + std::size_t{2} * (u % 100), 2);
    u /= 100;
  }
  if (u >= 10) {
    at -= 2;
    std::memcpy(at, kPairs.data() + std::size_t{2} * u, 2);
  } else {
    *--at = static_cast<char>('0' + u);
  }
  if (n < 0) *--at = '-';
  s += std::string_view(at, static_cast<std::size_t>(end - at));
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

std::size_t FindBlankOrTab(std::string_view s) {
  constexpr std::size_t kStep = SixteenBytes::kCount;
  const auto hits_at = [&](std::size_t at) {
    const SixteenBytes sixteen(s.data() + at);
    return sixteen.Equal(ascii::kSpace) | sixteen.Equal(ascii::kTab);
  };
  std::size_t i = 0;
  for (; s.size() - i >= kStep; i += kStep) {
    if (const std::uint32_t hits = hits_at(i); hits != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(hits));
    }
  }
  if (i != s.size() && s.size() >= kStep) {
    // The 16 bytes that end s, those before i shifted out.
    const std::uint32_t hits = hits_at(s.size() - kStep) >> (kStep - (s.size() - i));
    return hits != 0 ? i + static_cast<std::size_t>(std::countr_zero(hits)) : s.size();
  }
  for (; i < s.size(); ++i) {
    if (s[i] == ascii::kSpace || s[i] == ascii::kTab) return i;
  }
  return s.size();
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
