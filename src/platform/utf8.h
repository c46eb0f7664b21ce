// The lead byte of a UTF-8 character: how many bytes the character takes and
// the code point bits the lead byte carries. Overlong two-byte leads (C0, C1)
// and leads beyond U+10FFFF (F5 to FF) start no character.
#pragma once

#include <cstdint>

namespace vedadudu {

struct Utf8Lead {
  int length = 0;          // bytes in the character, the lead included; 0: not a lead byte
  std::uint32_t bits = 0;  // the code point bits of the lead byte
};

constexpr Utf8Lead DecodeUtf8Lead(std::uint8_t lead) {
  if (lead < 0x80) return {1, lead};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, lead & 0x1Fu};
  if (lead >= 0xE0 && lead <= 0xEF) return {3, lead & 0x0Fu};
  if (lead >= 0xF0 && lead <= 0xF4) return {4, lead & 0x07u};
  return {};
}

}  // namespace vedadudu
