/*
 * Prints a message and aborts, and makes raw bytes printable for such messages.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

namespace vedadudu::fuzz {

void InvariantBroken(std::string_view what) {
  // A view need not end in NUL, so its size bounds the print.
  std::fprintf(stderr, "invariant broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // A backslash is escaped too, keeping the output unambiguous.
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += c;
    } else {
      // Backslash, x, two digits and NUL.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

}  // namespace vedadudu::fuzz
