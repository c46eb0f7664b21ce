/*
 * Makes text fit to show on a terminal. EscapeControls takes one whole printable character at a
 * time from the front of the line; a byte that starts none becomes four characters of hex, and the
 * scan resumes at the next byte.
 */
#include "platform/program_end.h"

#include <cstdint>

#include "platform/utf8.h"

namespace vedadudu {

ProgramEndState program_end_state;

namespace {

// The length of the valid UTF-8 sequence of a printable character at the
// start of `bytes`, or 0.
std::size_t PrintableSequence(std::string_view bytes) {
  // `bytes` must not be empty, since byte(0) is read unchecked; the loop in EscapeControls ensures
  // it.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(0);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  const Utf8Lead decoded = DecodeUtf8Lead(lead);
  if (decoded.length < 2) return 0;
  const auto length = static_cast<std::size_t>(decoded.length);
  std::uint32_t code = decoded.bits;
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  // Indexed by length, the smallest code point that needs that many bytes: E0 80 AF decodes to
  // 0x2F, below 0x800, and is refused as overlong.
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (code < 0xA0) return 0;  // C1 controls
  return length;
}

}  // namespace

std::string EscapeControls(std::string_view line) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(line.size());
  while (!line.empty()) {
    const std::size_t n = PrintableSequence(line);
    if (n > 0) {
      out.append(line.substr(0, n));
      line.remove_prefix(n);
      continue;
    }
    const auto c = static_cast<std::uint8_t>(line.front());
    out += "\\x";
    // High half first: 0x1B gives '1', then 'b'.
    out += kHex[c >> 4];
    out += kHex[c & 15];
    line.remove_prefix(1);
  }
  return out;
}

std::string StandardErrorLine(std::string_view message) {
  return "vedadudu: " + EscapeControls(message) + "\n";
}

}  // namespace vedadudu
