#include "support/text_utils.h"

#include <string>

#include "platform/ascii.h"

namespace vedadudu {

Text NumberText(std::int32_t n) { return Text(std::to_string(n)); }

void PadRight(Text& s, std::int32_t width) {
  while (static_cast<std::int32_t>(s.size()) < width && s.size() < Text::kMaxLength) {
    s += static_cast<char>(ascii::kSpace);
  }
}

Text StripCodes(const Text& t) {
  Text result;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t.at(i) == ascii::kBackquote) {
      ++i;  // the code character goes with its backquote
      continue;
    }
    result += t[i];
  }
  return result;
}

Text UpperText(const Text& t) {
  Text upper = t;
  for (std::size_t i = 0; i < upper.size(); ++i) {
    const char c = upper[i];
    if (c >= 'a' && c <= 'z') upper.Set(i, static_cast<char>(c - ('a' - 'A')));
  }
  return upper;
}

}  // namespace vedadudu
