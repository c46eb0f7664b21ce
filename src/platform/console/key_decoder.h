// The key decoder: terminal input bytes in, the DOS key stream out. It does
// no I/O and reads no clock; the caller hands it bytes with the time they
// arrived, so that a lone Esc (which a terminal sends as the same byte that
// starts every escape sequence) is told apart by time alone and can be
// tested without waiting.
//
// The DOS stream is what ConReadKey returns: a character byte, or 0 and a
// scan code (platform/ascii.h) for a key without a character.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vedadudu {

// An ESC with nothing after it for this long is the Esc key. Escape sequences
// from a local or networked terminal arrive in one burst, far inside it.
inline constexpr std::chrono::milliseconds kLoneEscapeTimeout{25};

// One DOS key: a character, or (extended) 0 followed by a scan code.
struct DosKey {
  bool extended = false;
  std::uint8_t code = 0;
  friend bool operator==(const DosKey&, const DosKey&) = default;
};

// A key string the terminal sends, as terminfo names it (kcuu1 ...).
struct KeyString {
  std::string bytes;
  DosKey key;
};

// The terminfo capabilities worth asking for, and the DOS key of each.
struct TerminfoKey {
  const char* name;
  DosKey key;
};
[[nodiscard]] std::span<const TerminfoKey> TerminfoKeys();

class KeyDecoder {
 public:
  // `terminal_keys` are the terminal's own strings; they take precedence over
  // the usual xterm, vt220, rxvt and Linux console forms, which are always
  // understood. Only strings that begin with ESC are used: the single bytes
  // 0x7F and 0x08 are always Backspace.
  explicit KeyDecoder(const std::vector<KeyString>& terminal_keys = {});

  // Takes bytes that arrived at `now` (any clock, as long as it is steady).
  void Feed(std::string_view bytes, std::chrono::milliseconds now);

  // Lets time pass with no bytes: once kLoneEscapeTimeout has gone by since
  // the last byte, an unfinished sequence is settled (a lone ESC is Esc, an
  // unknown remainder is dropped).
  void Tick(std::chrono::milliseconds now);

  // When Tick must be called if no byte arrives first; none when nothing waits.
  [[nodiscard]] std::optional<std::chrono::milliseconds> Deadline() const;

  [[nodiscard]] bool HasKey() const { return !keys_.empty(); }
  // The next byte of the DOS key stream. REQUIRES: HasKey().
  std::uint8_t TakeKey();
  // Forgets the keys decoded and not taken, but for the scan code of a key
  // whose 0 was taken already; a sequence under way goes on.
  void DropKeys();

 private:
  enum class Mode : std::uint8_t {
    kGround,
    kEscape,     // collecting an escape sequence in pending_
    kString,     // inside an OSC, DCS, APC, PM or SOS string, dropped up to its end
                 // (pending_ holds the introducer until a byte of it arrives)
    kStringEsc,  // an ESC inside such a string: ST if a backslash follows
    kUtf8,       // collecting the continuation bytes of a UTF-8 character
  };

  void Byte(std::uint8_t b, std::chrono::milliseconds now);
  void Ground(std::uint8_t b, std::chrono::milliseconds now);
  void EscapeByte(std::uint8_t b, std::chrono::milliseconds now);
  void Utf8Byte(std::uint8_t b, std::chrono::milliseconds now);
  void StartUtf8(std::uint8_t lead);
  void Settle();
  void Finish(std::optional<DosKey> key);
  void Deliver(DosKey key);
  [[nodiscard]] std::optional<DosKey> Lookup(const std::string& sequence) const;
  [[nodiscard]] bool IsProperPrefix(const std::string& sequence) const;
  // The table of sequences, made when the first bytes arrive: the program
  // draws its first screen before it reads a key.
  void MakeSequences();

  std::vector<KeyString> terminal_keys_;  // until the table is made
  bool sequences_made_ = false;
  std::map<std::string, DosKey> sequences_;
  std::deque<std::uint8_t> keys_;
  bool took_nul_ = false;  // the last byte taken was 0: a scan code is due
  Mode mode_ = Mode::kGround;
  std::string pending_;   // the escape sequence so far, from its ESC
  bool from_c1_ = false;  // pending_ began as an 8-bit CSI or SS3, not as ESC
  char32_t utf8_value_ = 0;
  int utf8_needed_ = 0;
  int utf8_length_ = 0;
  std::chrono::milliseconds last_byte_{0};
  std::optional<std::chrono::milliseconds> carriage_return_at_;
};

}  // namespace vedadudu
