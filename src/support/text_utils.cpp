/*
 * Small helpers that build and reshape Text values, relying on its 255-byte limit: an append
 * beyond it is dropped, not reported.
 */
#include "support/text_utils.h"

#include <array>
#include <charconv>
#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace vedadudu {

Text NumberText(std::int32_t n) {
  Text digits;
  AppendNumber(digits, n);
  return digits;
}

void AppendNumber(Text& s, std::int32_t n) {
  // Eleven characters hold the longest 32-bit value, so to_chars cannot run out of room.
  std::array<char, 11> digits;  // "-2147483648"
  const char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
  s += std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

void PadRight(Text& s, std::int32_t width) {
  // The second test ends the loop for widths above 255, where appending no longer lengthens the
  // text.
  while (static_cast<std::int32_t>(s.size()) < width && s.size() < Text::kMaxLength) {
    s += static_cast<char>(ascii::kSpace);
  }
}

Text StripCodes(const Text& t) {
  Text result;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t.byte(i) == ascii::kBackquote) {
      // A backquote at the very end is dropped alone.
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
