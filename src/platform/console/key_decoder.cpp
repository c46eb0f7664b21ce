#include "platform/console/key_decoder.h"

#include <array>

#include "platform/ascii.h"
#include "platform/console/cp437.h"
#include "platform/utf8.h"

namespace vedadudu {

namespace {

constexpr std::uint8_t kDelete = 0x7F;
constexpr std::uint8_t kC1Csi = 0x9B;  // the 8-bit forms of "ESC [" and "ESC O"
constexpr std::uint8_t kC1Ss3 = 0x8F;
constexpr std::size_t kLongestSequence = 32;

constexpr DosKey Extended(std::uint8_t scan_code) { return {true, scan_code}; }
constexpr DosKey Character(std::uint8_t ch) { return {false, ch}; }
constexpr DosKey FunctionKey(int n) {
  return Extended(static_cast<std::uint8_t>(scan::kF1 + n - 1));
}

constexpr std::array<TerminfoKey, 21> kTerminfoKeys = {{
    {"kcuu1", Extended(scan::kUp)},
    {"kcud1", Extended(scan::kDown)},
    {"kcub1", Extended(scan::kLeft)},
    {"kcuf1", Extended(scan::kRight)},
    {"khome", Extended(scan::kHome)},
    {"kend", Extended(scan::kEnd)},
    {"kpp", Extended(scan::kPgUp)},
    {"knp", Extended(scan::kPgDn)},
    {"kich1", Extended(scan::kIns)},
    {"kdch1", Extended(scan::kDel)},
    {"kf1", FunctionKey(1)},
    {"kf2", FunctionKey(2)},
    {"kf3", FunctionKey(3)},
    {"kf4", FunctionKey(4)},
    {"kf5", FunctionKey(5)},
    {"kf6", FunctionKey(6)},
    {"kf7", FunctionKey(7)},
    {"kf8", FunctionKey(8)},
    {"kf9", FunctionKey(9)},
    {"kf10", FunctionKey(10)},
    {"kbs", Character(ascii::kBackspace)},
}};

// The forms that xterm, vt220, rxvt, screen/tmux and the Linux console send,
// in both cursor-key modes.
std::map<std::string, DosKey> UsualSequences() {
  std::map<std::string, DosKey> m;
  const std::string csi = "\x1b[";
  const std::string ss3 = "\x1bO";
  const std::array<std::pair<char, std::uint8_t>, 6> letters = {{{'A', scan::kUp},
                                                                 {'B', scan::kDown},
                                                                 {'C', scan::kRight},
                                                                 {'D', scan::kLeft},
                                                                 {'H', scan::kHome},
                                                                 {'F', scan::kEnd}}};
  for (const auto& [letter, scan_code] : letters) {
    m[csi + letter] = Extended(scan_code);
    m[ss3 + letter] = Extended(scan_code);
  }
  const std::array<std::pair<int, std::uint8_t>, 8> tilde = {{{1, scan::kHome},
                                                              {2, scan::kIns},
                                                              {3, scan::kDel},
                                                              {4, scan::kEnd},
                                                              {5, scan::kPgUp},
                                                              {6, scan::kPgDn},
                                                              {7, scan::kHome},
                                                              {8, scan::kEnd}}};
  for (const auto& [number, scan_code] : tilde) {
    m[csi + std::to_string(number) + '~'] = Extended(scan_code);
  }
  // F1-F10 as vt220/xterm number them (16 and 22 are skipped).
  const std::array<int, 10> function_numbers = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21};
  for (int f = 1; f <= 10; ++f) {
    m[csi + std::to_string(function_numbers[f - 1]) + '~'] = FunctionKey(f);
  }
  for (int f = 1; f <= 4; ++f) m[ss3 + static_cast<char>('P' + f - 1)] = FunctionKey(f);
  for (int f = 1; f <= 5; ++f) m[csi + '[' + static_cast<char>('A' + f - 1)] = FunctionKey(f);
  // The keypad in application mode.
  m[ss3 + 'M'] = Character(ascii::kCarriageReturn);
  m[ss3 + 'X'] = Character('=');
  const std::string_view keypad = "*+,-./0123456789";
  for (std::size_t i = 0; i < keypad.size(); ++i) {
    m[ss3 + static_cast<char>('j' + i)] = Character(static_cast<std::uint8_t>(keypad[i]));
  }
  return m;
}

bool IsFinalByte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// Whether an escape sequence is complete by its own grammar.
bool IsComplete(const std::string& s) {
  if (s.size() < 2) return false;
  const auto kind = static_cast<std::uint8_t>(s[1]);
  const auto last = static_cast<std::uint8_t>(s.back());
  if (kind == '[') {
    if (s.size() == 2) return false;
    if (s[2] == '[') return s.size() >= 4;  // the Linux console's F1-F5
    return IsFinalByte(last);
  }
  if (kind == 'O') return s.size() > 2 && IsFinalByte(last);
  return true;  // ESC and one character (Alt with a key)
}

// The sequence with its modifier parameters removed, so that Shift-Up is Up
// and Ctrl-Home is Home: "ESC [1;5A" -> "ESC [A", "ESC [3;2~" -> "ESC [3~".
std::string WithoutModifiers(const std::string& s) {
  if (s.size() < 3 || (s[1] != '[' && s[1] != 'O')) return s;
  std::string body = s.substr(2, s.size() - 3);
  const char final_byte = s.back();
  if (s[1] == 'O') return s.substr(0, 2) + final_byte;
  const std::size_t semicolon = body.find(';');
  if (semicolon != std::string::npos) body.erase(semicolon);
  if (final_byte != '~' && body == "1") body.clear();
  return s.substr(0, 2) + body + final_byte;
}

// Strings that an ESC followed by one of these introduces run to BEL or ST.
bool StartsString(std::uint8_t b) {
  return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X';
}

}  // namespace

std::span<const TerminfoKey> TerminfoKeys() { return kTerminfoKeys; }

KeyDecoder::KeyDecoder(const std::vector<KeyString>& terminal_keys) {
  terminal_keys_.reserve(terminal_keys.size());
  for (const KeyString& k : terminal_keys) {
    if (k.bytes.size() >= 2 && static_cast<std::uint8_t>(k.bytes[0]) == ascii::kEscape) {
      terminal_keys_.push_back(k);
    }
  }
}

void KeyDecoder::MakeSequences() {
  sequences_ = UsualSequences();
  for (KeyString& k : terminal_keys_) sequences_[std::move(k.bytes)] = k.key;
  terminal_keys_ = {};
  sequences_made_ = true;
}

void KeyDecoder::Feed(std::string_view bytes, std::chrono::milliseconds now) {
  if (!sequences_made_) MakeSequences();
  Tick(now);
  for (const char c : bytes) Byte(static_cast<std::uint8_t>(c), now);
}

void KeyDecoder::Tick(std::chrono::milliseconds now) {
  const auto deadline = Deadline();
  if (deadline && now >= *deadline) Settle();
}

std::optional<std::chrono::milliseconds> KeyDecoder::Deadline() const {
  if (mode_ == Mode::kGround) return std::nullopt;
  return last_byte_ + kLoneEscapeTimeout;
}

std::uint8_t KeyDecoder::TakeKey() {
  const std::uint8_t k = keys_.front();
  keys_.pop_front();
  took_nul_ = !took_nul_ && k == ascii::kNul;
  return k;
}

void KeyDecoder::DropKeys() {
  const std::size_t kept = took_nul_ && !keys_.empty() ? 1 : 0;
  keys_.resize(kept);
}

void KeyDecoder::Byte(std::uint8_t b, std::chrono::milliseconds now) {
  switch (mode_) {
    case Mode::kGround:
      Ground(b, now);
      break;
    case Mode::kEscape:
      EscapeByte(b, now);
      break;
    case Mode::kUtf8:
      Utf8Byte(b, now);
      break;
    case Mode::kString:
      pending_.clear();
      if (b == ascii::kBell) mode_ = Mode::kGround;
      if (b == ascii::kEscape) mode_ = Mode::kStringEsc;
      break;
    case Mode::kStringEsc:
      if (b == '\\') {
        mode_ = Mode::kGround;
      } else if (b != ascii::kEscape) {
        mode_ = Mode::kString;
      }
      break;
  }
  last_byte_ = now;
}

void KeyDecoder::Ground(std::uint8_t b, std::chrono::milliseconds now) {
  const bool after_carriage_return =
      carriage_return_at_ && now - *carriage_return_at_ <= kLoneEscapeTimeout;
  if (b != ascii::kNul) carriage_return_at_.reset();
  switch (b) {
    case ascii::kNul:
      return;  // Ctrl-@ and the NUL a telnet client sends after CR
    case ascii::kCarriageReturn:
      carriage_return_at_ = now;
      Deliver(Character(ascii::kCarriageReturn));
      return;
    case ascii::kLineFeed:
      // Enter, unless it is the LF of a CR LF pair.
      if (!after_carriage_return) Deliver(Character(ascii::kCarriageReturn));
      return;
    case kDelete:
    case ascii::kBackspace:
      Deliver(Character(ascii::kBackspace));
      return;
    case ascii::kEscape:
      mode_ = Mode::kEscape;
      pending_.assign(1, static_cast<char>(ascii::kEscape));
      from_c1_ = false;
      return;
    case kC1Csi:
    case kC1Ss3:
      mode_ = Mode::kEscape;
      pending_ = b == kC1Csi ? "\x1b[" : "\x1bO";
      from_c1_ = true;
      return;
    default:
      break;
  }
  if (b < 0x80) {
    Deliver(Character(b));
  } else {
    StartUtf8(b);
  }
}

void KeyDecoder::EscapeByte(std::uint8_t b, std::chrono::milliseconds now) {
  const bool alt_prefix = pending_.size() == 1;  // only the ESC so far
  if (b < ascii::kSpace || b >= kDelete) {
    if (alt_prefix) {
      // Alt with Enter, Backspace, Esc or a typed non-ASCII character: the
      // plain key. A second ESC may start an escape sequence of its own (Alt
      // with an arrow), so it counts anew.
      mode_ = Mode::kGround;
      pending_.clear();
      Ground(b, now);
      return;
    }
    // A control byte or a non-ASCII byte cannot continue a sequence: what was
    // collected is settled as if time had run out, and the byte counts anew.
    Settle();
    Ground(b, now);
    return;
  }
  // A sequence longer than any key is noise: its middle is not kept, but it
  // is still swallowed up to its final byte.
  if (pending_.size() < kLongestSequence) {
    pending_ += static_cast<char>(b);
  } else {
    pending_.back() = static_cast<char>(b);
  }
  if (pending_.size() == 2 && StartsString(b) && !IsProperPrefix(pending_)) {
    // The string's introducer is kept until a byte of the string follows:
    // alone, it is Alt with that letter.
    pending_.erase(0, 1);
    mode_ = Mode::kString;
    return;
  }
  const bool known = sequences_.contains(pending_);
  if (IsProperPrefix(pending_)) return;  // a terminal's longer key string may follow
  if (known || IsComplete(pending_)) {
    std::optional<DosKey> key = Lookup(pending_);
    if (!key && alt_prefix) key = Character(b);  // Alt with a key: the plain key
    Finish(key);
  }
}

void KeyDecoder::StartUtf8(std::uint8_t lead) {
  const Utf8Lead decoded = DecodeUtf8Lead(lead);
  if (decoded.length < 2) return;  // not a UTF-8 lead byte: dropped
  utf8_needed_ = decoded.length - 1;
  utf8_value_ = decoded.bits;
  utf8_length_ = decoded.length;
  mode_ = Mode::kUtf8;
}

void KeyDecoder::Utf8Byte(std::uint8_t b, std::chrono::milliseconds now) {
  if ((b & 0xC0) != 0x80) {
    mode_ = Mode::kGround;  // a broken character is dropped; the byte counts anew
    Ground(b, now);
    return;
  }
  utf8_value_ = (utf8_value_ << 6) | (b & 0x3Fu);
  if (--utf8_needed_ > 0) return;
  mode_ = Mode::kGround;
  constexpr std::array<char32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
  const char32_t cp = utf8_value_;
  if (cp < kSmallest[static_cast<std::size_t>(utf8_length_)] || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return;
  }
  // The picture glyphs too: a typed ☺ is byte 1, as the PC's Alt+1 on the
  // keypad gives it. Only ◙, byte 10, is Enter, as every LF from the
  // keyboard is: the DOS key stream holds no LF.
  if (const auto byte = UnicodeToCp437(cp)) {
    Deliver(Character(*byte == ascii::kLineFeed ? ascii::kCarriageReturn : *byte));
  }
}

void KeyDecoder::Settle() {
  switch (mode_) {
    case Mode::kEscape:
      if (pending_.size() == 1) {
        Finish(Character(ascii::kEscape));
      } else if (const auto it = sequences_.find(pending_); it != sequences_.end()) {
        Finish(it->second);
      } else if (pending_.size() == 2 && !from_c1_) {
        Finish(Character(static_cast<std::uint8_t>(pending_[1])));  // Alt-[ or Alt-O
      } else {
        Finish(std::nullopt);
      }
      break;
    case Mode::kString:
      // Only the introducer arrived: Alt with that letter (Alt-P, Alt-]).
      if (pending_.size() == 1) Deliver(Character(static_cast<std::uint8_t>(pending_[0])));
      pending_.clear();
      mode_ = Mode::kGround;
      break;
    case Mode::kGround:
      break;
    default:
      mode_ = Mode::kGround;  // an unfinished string or character is dropped
      break;
  }
}

void KeyDecoder::Finish(std::optional<DosKey> key) {
  pending_.clear();
  mode_ = Mode::kGround;
  if (key) Deliver(*key);
}

void KeyDecoder::Deliver(DosKey key) {
  if (key.extended) keys_.push_back(ascii::kNul);
  keys_.push_back(key.code);
}

std::optional<DosKey> KeyDecoder::Lookup(const std::string& sequence) const {
  if (const auto it = sequences_.find(sequence); it != sequences_.end()) return it->second;
  if (const auto it = sequences_.find(WithoutModifiers(sequence)); it != sequences_.end()) {
    return it->second;
  }
  return std::nullopt;
}

bool KeyDecoder::IsProperPrefix(const std::string& sequence) const {
  const auto it = sequences_.upper_bound(sequence);
  return it != sequences_.end() && it->first.size() > sequence.size() &&
         it->first.compare(0, sequence.size(), sequence) == 0;
}

}  // namespace vedadudu
