// The terminfo reader and the parameter expander on any bytes.
//
// Input: a mode byte. Even: the rest is a compiled entry, read as the
// program reads one. Odd: nine parameter bytes (signed numbers; the ninth's
// low bit makes the first parameter the text that follows the string
// instead), a length byte, that many bytes of a string to expand, and the
// rest as the text.
//
// Invariants:
//  - an entry is read or refused, never read beyond its bytes (the
//    sanitizers watch every access);
//  - a string read from an entry holds no NUL and lies within the entry's
//    bytes; numbers are -1 or more;
//  - an expansion is bounded: no code writes more than the widest field, a
//    number or the text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/console/key_decoder.h"
#include "platform/console/terminfo.h"

namespace vedadudu::fuzz {
namespace {

constexpr const char* kFlags[] = {"am", "xenl", "xon", "npc", "bce", "hc", "gn", "AX", "XT"};
constexpr const char* kNumbers[] = {"colors", "pb", "U8"};
constexpr const char* kStrings[] = {"cup",   "bold",  "rev",  "blink", "clear", "civis",
                                    "cnorm", "cvvis", "sgr0", "smcup", "rmcup", "smkx",
                                    "rmkx",  "bel",   "pad",  "Ss",    "Se",    "kUP5"};

void ReadEntry(std::string_view bytes) {
  const auto entry = TerminfoEntry::Parse(std::string(bytes));
  if (!entry) return;
  for (const char* name : kFlags) static_cast<void>(entry->Flag(name));
  for (const char* name : kNumbers) {
    FUZZ_REQUIRE(entry->Number(name) >= -1, std::string("number ") + name);
  }
  const auto check = [&](const char* name) {
    const auto s = entry->String(name);
    if (!s) return;
    FUZZ_REQUIRE(s->size() < bytes.size(),
                 std::string("string ") + name + " longer than the entry");
    FUZZ_REQUIRE(s->find('\0') == std::string_view::npos, std::string("NUL in ") + name);
  };
  for (const char* name : kStrings) check(name);
  for (const TerminfoKey& key : TerminfoKeys()) check(key.name);
}

void Expand(ByteReader& in) {
  std::array<TerminfoParameter, 9> parameters{};
  for (TerminfoParameter& p : parameters) p.number = static_cast<std::int8_t>(in.Byte());
  const bool text_first = (parameters[8].number & 1) != 0;
  const std::string_view s = in.Bytes(in.Byte());
  const std::string_view text = in.Rest();
  if (text_first) parameters[0].text = text;
  const std::string out = ExpandTerminfo(s, parameters);
  // Each byte of the string writes at most one field of 10000, a number's
  // digits and sign, or the text.
  constexpr std::size_t kWidestField = 10000 + 16;
  FUZZ_REQUIRE(out.size() <= s.size() * (kWidestField + text.size()),
               "expansion of " + Escaped(s) + " is " + std::to_string(out.size()) + " bytes");
}

}  // namespace
}  // namespace vedadudu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vedadudu::fuzz::ByteReader in(data, size);
  if ((in.Byte() & 1) == 0) {
    vedadudu::fuzz::ReadEntry(in.Rest());
  } else {
    vedadudu::fuzz::Expand(in);
  }
  return 0;
}
