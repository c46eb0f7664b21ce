#include "platform/program_end.h"

#include <cstdint>

namespace vedadudu {

ProgramEndState program_end_state;

std::string EscapeControls(std::string_view line) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string out;
  out.reserve(line.size());
  for (const char c : line) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x20 || b == 0x7f) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace vedadudu
