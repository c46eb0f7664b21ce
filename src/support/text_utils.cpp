#include "support/text_utils.h"

#include <array>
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

Text UpperText(const Text& t) {
  std::array<char, Text::kMaxLength> bytes;
  const std::size_t n = t.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = t[i];
    bytes[i] = ascii::UpCase(c);
  }
  return Text(std::string_view(bytes.data(), n));
}

}  // namespace vedadudu
