#include "platform/console/padding.h"

#include <cstddef>

namespace vedadudu {

namespace {

constexpr int kBitsPerCharacter = 9;          // as tputs counts: 8 data bits and a stop bit
constexpr long long kLongestDelay = 100'000;  // ms; longer marks are cut to it

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string ApplyPadding(std::string_view s, const PaddingRules& rules) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '$' || i + 1 >= s.size() || s[i + 1] != '<') {
      out += s[i++];
      continue;
    }
    // $< digits [. digit] then * (proportional) and / (mandatory) in any order, then >.
    std::size_t j = i + 2;
    long long milliseconds = 0;
    bool has_digits = false;
    while (j < s.size() && IsDigit(s[j])) {
      if (milliseconds < kLongestDelay) milliseconds = milliseconds * 10 + (s[j] - '0');
      has_digits = true;
      ++j;
    }
    long long tenths = milliseconds * 10;
    if (j < s.size() && s[j] == '.') {
      ++j;
      if (j < s.size() && IsDigit(s[j])) {
        tenths += s[j] - '0';
        has_digits = true;
        ++j;
      }
      while (j < s.size() && IsDigit(s[j])) ++j;
    }
    bool mandatory = false;
    while (j < s.size() && (s[j] == '*' || s[j] == '/')) {
      if (s[j] == '/') mandatory = true;
      ++j;
    }
    if (!has_digits || j >= s.size() || s[j] != '>') {
      out += s[i++];  // not a delay mark: the "$" is text
      continue;
    }
    i = j + 1;
    const bool needed = mandatory || (!rules.has_xon_xoff && rules.padding_speed > 0 &&
                                      rules.line_speed >= rules.padding_speed);
    if (!needed || rules.cannot_pad) continue;
    // The characters that take `tenths` / 10 ms to send.
    const long long count = tenths * rules.line_speed / (kBitsPerCharacter * 10'000LL);
    out.append(static_cast<std::size_t>(count), rules.pad_byte);
  }
  return out;
}

}  // namespace vedadudu
