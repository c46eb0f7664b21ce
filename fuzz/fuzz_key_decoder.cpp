// The terminal back end's key decoding: any bytes, arriving in any chunks at
// any times, through a decoder that may also know terminal key strings of
// its own.
//
// Input: a flags byte, then (bit 2) one terminal key string (a length, the
// bytes after its ESC, and which terminfo key it is), then records. The low
// two bits choose how the records are read:
//  0  a record is a gap in milliseconds since the last chunk, a length and
//     that many bytes: any bytes at any times;
//  1  the same, all inside one burst (less than the lone-Esc timeout);
//  2  each byte picks a key from a table of keys as terminals send them.
//
// Invariants:
//  - the DOS key stream is well formed: every 0 is followed by the scan code
//    of a key the decoder knows, no character key is LF, and no pair is
//    left half delivered;
//  - the decoder never waits past its deadline: Deadline() is within the
//    lone-Esc timeout of the last byte, and once Tick passes it nothing
//    waits any more;
//  - a burst gives the same keys however it is cut into reads (mode 1 fed
//    chunk by chunk against all at once);
//  - keys typed as terminals send them decode to their DOS keys (mode 2).
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/ascii.h"
#include "platform/console/key_decoder.h"

namespace vedadudu::fuzz {
namespace {

using std::chrono::milliseconds;

std::set<std::uint8_t> KnownScanCodes() {
  std::set<std::uint8_t> codes;
  for (const TerminfoKey& k : TerminfoKeys()) {
    if (k.key.extended) codes.insert(k.key.code);
  }
  return codes;
}

// Takes the keys the decoder holds, checking the stream as it goes.
class StreamChecker {
 public:
  void Drain(KeyDecoder& decoder) {
    static const std::set<std::uint8_t> known = KnownScanCodes();
    while (decoder.HasKey()) {
      const std::uint8_t b = decoder.TakeKey();
      keys_.push_back(b);
      if (scan_code_next_) {
        FUZZ_REQUIRE(known.contains(b),
                     "a 0 followed by the unknown scan code " + std::to_string(b));
        scan_code_next_ = false;
        continue;
      }
      if (b == ascii::kNul) {
        scan_code_next_ = true;
        continue;
      }
      // LF is Enter (13) on the DOS keyboard. 127 may come: it is the
      // character of the CP437 glyph typed as U+2302, never the DEL byte.
      FUZZ_REQUIRE(b != ascii::kLineFeed, "a line feed reached the program as a key");
    }
    FUZZ_REQUIRE(!scan_code_next_, "a 0 was delivered without its scan code");
  }
  [[nodiscard]] const std::string& keys() const { return keys_; }

 private:
  std::string keys_;
  bool scan_code_next_ = false;
};

void CheckDeadline(const KeyDecoder& decoder, milliseconds last_byte) {
  const auto deadline = decoder.Deadline();
  FUZZ_REQUIRE(!deadline || *deadline <= last_byte + kLoneEscapeTimeout,
               "the deadline lies beyond the lone-Esc timeout");
}

void Settle(KeyDecoder& decoder, StreamChecker& stream, milliseconds now) {
  if (const auto deadline = decoder.Deadline()) {
    decoder.Tick(std::max(now, *deadline));
    FUZZ_REQUIRE(!decoder.Deadline(), "the decoder still waits after its deadline");
  }
  stream.Drain(decoder);
}

struct Chunk {
  milliseconds at;
  std::string_view bytes;
};

std::vector<Chunk> ReadChunks(ByteReader& in, bool one_burst) {
  std::vector<Chunk> chunks;
  milliseconds now{0};
  const milliseconds burst_end = kLoneEscapeTimeout - milliseconds(1);
  while (!in.empty()) {
    const int gap = in.Byte();
    now += milliseconds(one_burst ? gap % 4 : gap);
    if (one_burst) now = std::min(now, burst_end);
    chunks.push_back({now, in.Bytes(in.Byte())});
  }
  return chunks;
}

void FeedChunks(const std::vector<KeyString>& terminal_keys, ByteReader& in, bool one_burst) {
  const std::vector<Chunk> chunks = ReadChunks(in, one_burst);
  KeyDecoder decoder(terminal_keys);
  StreamChecker stream;
  milliseconds now{0};
  std::string all;
  for (const Chunk& c : chunks) {
    now = c.at;
    decoder.Feed(c.bytes, now);
    CheckDeadline(decoder, now);
    stream.Drain(decoder);
    all += c.bytes;
  }
  Settle(decoder, stream, now);
  if (!one_burst) return;

  KeyDecoder whole(terminal_keys);
  StreamChecker whole_stream;
  whole.Feed(all, milliseconds(0));
  Settle(whole, whole_stream, milliseconds(0));
  FUZZ_REQUIRE(stream.keys() == whole_stream.keys(),
               "a burst cut into reads decodes differently: \"" + Escaped(all) + "\" gives \"" +
                   Escaped(stream.keys()) + "\" in pieces, \"" + Escaped(whole_stream.keys()) +
                   "\" at once");
}

// A key as a terminal sends it, the DOS keys it must give, and whether the
// terminal must then be quiet for a while (a lone Esc, or a CR that a LF
// must not pair with).
struct TypedKey {
  std::string_view bytes;
  std::string_view dos;
  bool quiet_after;
};
constexpr std::string_view kUp = std::string_view("\0H", 2);
constexpr std::string_view kDown = std::string_view("\0P", 2);
constexpr std::string_view kRight = std::string_view("\0M", 2);
constexpr std::string_view kLeft = std::string_view("\0K", 2);
constexpr std::string_view kHome = std::string_view("\0G", 2);
constexpr std::string_view kEnd = std::string_view("\0O", 2);
constexpr std::string_view kIns = std::string_view("\0R", 2);
constexpr std::string_view kDel = std::string_view("\0S", 2);
constexpr std::string_view kPgUp = std::string_view("\0I", 2);
constexpr std::string_view kPgDn = std::string_view("\0Q", 2);
const std::vector<TypedKey>& TypedKeys() {
  static const std::vector<TypedKey> keys = {
      {"a", "a", false},
      {"Z", "Z", false},
      {"[", "[", false},
      {"~", "~", false},
      {"O", "O", false},
      {"1", "1", false},
      {";", ";", false},
      {" ", " ", false},
      {"\x01", "\x01", false},  // Ctrl-A
      {"\x1a", "\x1a", false},  // Ctrl-Z
      {"\t", "\t", false},
      {"\x7f", "\b", false},  // Backspace as most terminals send it
      {"\b", "\b", false},
      {"\r", "\r", true},
      {"\n", "\r", false},     // Enter from a terminal that sends LF
      {"\r\n", "\r", false},   // one Enter
      {"\x1b", "\x1b", true},  // Esc
      {"\x1b[A", kUp, false},
      {"\x1bOA", kUp, false},
      {"\x1b[1;5A", kUp, false},  // Ctrl-Up
      {"\x9b"
       "B",
       kDown, false},  // 8-bit CSI
      {"\x1b[C", kRight, false},
      {"\x1b[D", kLeft, false},
      {"\x1b[H", kHome, false},
      {"\x1b[1~", kHome, false},
      {"\x1bOF", kEnd, false},
      {"\x1b[4~", kEnd, false},
      {"\x1b[2~", kIns, false},
      {"\x1b[3~", kDel, false},
      {"\x1b[3;2~", kDel, false},  // Shift-Del
      {"\x1b[5~", kPgUp, false},
      {"\x1b[6~", kPgDn, false},
      {"\x1bOP", std::string_view("\0;", 2), false},    // F1
      {"\x1b[[A", std::string_view("\0;", 2), false},   // F1 on the Linux console
      {"\x1b[21~", std::string_view("\0D", 2), false},  // F10
      {"\x1bOM", "\r", false},                          // keypad Enter
      {"\x1bOk", "+", false},                           // keypad +
      {"\xc3\xa9", "\x82", false},                      // é
      {"\xe2\x88\x9a", "\xfb", false},                  // √
      {"\xe2\x96\x88", "\xdb", false},                  // █
      {"\xe2\x98\xba", "\x01", false},  // ☺ is CP437 1, as the PC's Alt+1 on the keypad
      {"\xe2\x97\x99", "\r", false},    // ◙ is CP437 10, a line feed: Enter
      {"\x1bq", "q", false},            // Alt-q
      {"\x1b\r", "\r", true},           // Alt-Enter
      {"\xe2\x82\xac", "", false},      // € is not in CP437
      {"\xe2\x8c\x82", "\x7f", false},  // ⌂ is CP437 127, a character like any other
      {"\x1b]0;title\x07", "", false},  // a window title reply
      {"\x1b]11;rgb:0/0/0\x1b\\", "", false},
  };
  return keys;
}

void TypeKeys(ByteReader& in) {
  KeyDecoder decoder;
  StreamChecker stream;
  std::string expected;
  std::string typed;
  milliseconds now{0};
  while (!in.empty()) {
    const TypedKey& key = TypedKeys()[in.Byte() % TypedKeys().size()];
    decoder.Feed(key.bytes, now);
    typed += key.bytes;
    expected += key.dos;
    now += key.quiet_after ? kLoneEscapeTimeout + milliseconds(1) : milliseconds(1);
    if (key.quiet_after) typed += "<quiet>";
    stream.Drain(decoder);
  }
  Settle(decoder, stream, now);
  FUZZ_REQUIRE(stream.keys() == expected, "\"" + Escaped(typed) + "\" gives \"" +
                                              Escaped(stream.keys()) + "\", not \"" +
                                              Escaped(expected) + "\"");
}

}  // namespace
}  // namespace vedadudu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vedadudu;
  using namespace vedadudu::fuzz;
  ByteReader in(data, size);
  const std::uint8_t flags = in.Byte();
  std::vector<KeyString> terminal_keys;
  if ((flags & 4) != 0) {
    KeyString k;
    k.bytes = "\x1b";
    k.bytes += in.Bytes(in.Byte() % 8);
    k.key = TerminfoKeys()[in.Byte() % TerminfoKeys().size()].key;
    terminal_keys.push_back(k);
  }
  switch (flags & 3) {
    case 0:
      FeedChunks(terminal_keys, in, false);
      break;
    case 1:
      FeedChunks(terminal_keys, in, true);
      break;
    default:
      TypeKeys(in);
      break;
  }
  return 0;
}
