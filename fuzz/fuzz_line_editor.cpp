// The line editor fed any keys: ReadField on a field placed as the caller
// must place it (maxLen >= 1, x + maxLen <= 80, <= 79 on row 25), with any
// initial text, colours, starting mode and key script.
//
// Input: a flags byte (bit 0: start in overwrite mode; bit 1: end with Esc,
// else Enter; bit 2: keys from the table of editing keys below, else the
// bytes are the DOS key stream itself; bit 3: the field begins at the
// cursor, x = y = 0), then x, y, maxLen, back, fore, the initial text's
// length and the initial text, then the keys. Two of the ending key are
// typed after the script, so that one of them ends the field even when the
// script stops after a 0 that takes the next byte as a scan code.
//
// Invariants:
//  - before every key: the cursor is on the screen; until a line feed has
//    been typed as a character (it moves the cursor down, as on DOS), it is
//    on the field's row between x and x + maxLen; its shape shows the mode;
//  - the field ends on the Enter or Esc after the script;
//  - Enter returns at most maxLen characters; Esc returns the initial text
//    exactly as passed;
//  - afterwards the cursor is hidden, and a plain result of at most maxLen
//    characters stands in the field's columns on background 0, blanks
//    after it, with the cursor just after the field.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "fuzz_support.h"
#include "input/line_editor.h"
#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/console/screen.h"
#include "platform/program_end.h"
#include "program_state.h"

namespace vedadudu::fuzz {
namespace {

struct FieldPlace {
  int x = 1;
  int y = 1;
  int max_len = 1;
};

// The editing keys with something to act on, for scripts that stay inside
// the field: characters (a colour code's backquote, a control byte that
// does not move the cursor, a CP437 block) and every extended key.
constexpr std::array<std::array<std::uint8_t, 2>, 22> kEditingKeys = {{
    {'a', 0},          {'Z', 0},          {ascii::kBackquote, 0},
    {'2', 0},          {' ', 0},          {0xDB, 0},
    {ascii::kTab, 0},  {ascii::kBell, 0}, {ascii::kBackspace, 0},
    {0, scan::kHome},  {0, scan::kEnd},   {0, scan::kLeft},
    {0, scan::kRight}, {0, scan::kDel},   {0, scan::kIns},
    {0, scan::kPgUp},  {0, scan::kPgDn},  {0, scan::kUp},
    {0, scan::kDown},  {0, scan::kF1},    {'~', 0},
    {0xFF, 0},
}};

// Hands out the script and checks the field before each key.
class CheckingConsole final : public ConsoleBackend {
 public:
  CheckingConsole(std::deque<std::uint8_t> keys, FieldPlace place)
      : keys_(std::move(keys)), place_(place) {}

  void Present(const Screen& /*screen*/) override {}
  void Bell() override {}
  int ReadKey(const Screen& screen) override {
    CheckCursor(screen);
    if (keys_.empty()) return kKeyInputEnded;
    const std::uint8_t key = keys_.front();
    keys_.pop_front();
    // A 0 makes the next byte a scan code; any other byte is a key of its own.
    if (!scan_code_next_ && key == ascii::kLineFeed) line_feed_typed_ = true;
    last_key_ = scan_code_next_ ? ascii::kNul : key;  // a scan code is no key of its own
    scan_code_next_ = !scan_code_next_ && key == ascii::kNul;
    return key;
  }
  // The last key that was not a scan code.
  [[nodiscard]] std::uint8_t last_key() const { return last_key_; }

 private:
  void CheckCursor(const Screen& screen) const {
    FUZZ_REQUIRE(screen.column >= 1 && screen.column <= kScreenColumns && screen.row >= 1 &&
                     screen.row <= kScreenRows,
                 "the cursor left the screen");
    if (scan_code_next_) return;  // between a 0 and its scan code nothing moves
    const CursorShape mode_shape =
        line_editor_state.InsertMode ? CursorShape::kLine : CursorShape::kBlock;
    FUZZ_REQUIRE(screen.shape == mode_shape, "the cursor shape does not show the mode");
    if (line_feed_typed_) return;
    FUZZ_REQUIRE(screen.row == place_.y, "the cursor left the field's row");
    FUZZ_REQUIRE(screen.column >= place_.x && screen.column <= place_.x + place_.max_len,
                 "the cursor left the field's columns: column " + std::to_string(screen.column) +
                     ", field " + std::to_string(place_.x) + " to " +
                     std::to_string(place_.x + place_.max_len));
  }

  std::deque<std::uint8_t> keys_;
  FieldPlace place_;
  bool scan_code_next_ = false;
  bool line_feed_typed_ = false;
  std::uint8_t last_key_ = ascii::kNul;
};

bool IsPlain(const Text& text) {
  return std::all_of(text.view().begin(), text.view().end(), [](char c) {
    const auto b = static_cast<std::uint8_t>(c);
    return b >= ascii::kSpace && b != ascii::kBackquote;
  });
}

void CheckFinalDisplay(const Text& result, const FieldPlace& place) {
  const Screen& s = console.Model;
  FUZZ_REQUIRE(s.shape == CursorShape::kHidden, "the cursor is not hidden after the field");
  if (!IsPlain(result) || result.size() > static_cast<std::size_t>(place.max_len)) return;
  for (int c = place.x; c <= place.x + place.max_len; ++c) {
    const std::size_t i = static_cast<std::size_t>(c - place.x);
    const std::uint8_t want = i < result.size() ? result.byte(i) : ascii::kSpace;
    FUZZ_REQUIRE(s.CharAt(c, place.y) == want, "the final display differs in column " +
                                                   std::to_string(c) + " from \"" +
                                                   Escaped(result) + "\"");
    FUZZ_REQUIRE(AttrBack(s.AttrAt(c, place.y)) == colour::kBlack,
                 "the field's background stays in column " + std::to_string(c));
  }
  const int end = place.x + place.max_len + 1;
  const bool wrapped = end > kScreenColumns;
  FUZZ_REQUIRE(s.column == (wrapped ? 1 : end) && s.row == (wrapped ? place.y + 1 : place.y),
               "the cursor is not just after the field");
  FUZZ_REQUIRE(AttrBack(s.attribute) == colour::kBlack, "the background is not 0 after the field");
}

}  // namespace
}  // namespace vedadudu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vedadudu;
  using namespace vedadudu::fuzz;
  ResetProgramState();
  ByteReader in(data, size);
  const std::uint8_t flags = in.Byte();
  const bool overwrite = (flags & 1) != 0;
  const bool end_with_esc = (flags & 2) != 0;
  const bool editing_keys = (flags & 4) != 0;
  const bool at_cursor = (flags & 8) != 0;

  FieldPlace place;
  const std::uint8_t x_byte = in.Byte();
  place.y = in.Byte() % kScreenRows + 1;
  const int last_column = place.y == kScreenRows ? kScreenColumns - 1 : kScreenColumns;
  place.x = x_byte % (last_column - 1) + 1;
  place.max_len = in.Byte() % (last_column - place.x) + 1;
  const int back = in.Byte() % 8;
  const int fore = in.Byte() % 32;
  const Text initial(in.Bytes(in.Byte()));

  std::deque<std::uint8_t> keys;
  for (const char c : in.Rest()) {
    const auto b = static_cast<std::uint8_t>(c);
    if (!editing_keys) {
      keys.push_back(b);
      continue;
    }
    const auto& key = kEditingKeys[b % kEditingKeys.size()];
    keys.push_back(key[0]);
    if (key[0] == ascii::kNul) keys.push_back(key[1]);
  }
  const std::uint8_t ending = end_with_esc ? ascii::kEscape : ascii::kCarriageReturn;
  keys.insert(keys.end(), 2, ending);

  CheckingConsole backend(std::move(keys), place);
  console.Backend = &backend;
  line_editor_state.InsertMode = !overwrite;
  Text result;
  try {
    if (at_cursor) {
      ConGoto(place.x, place.y);
      result = ReadField(0, 0, place.max_len, back, fore, initial);
    } else {
      result = ReadField(place.x, place.y, place.max_len, back, fore, initial);
    }
  } catch (const ProgramEnd&) {
    InvariantBroken("the field did not end on the Enter or Esc after the script");
  }
  console.Backend = nullptr;
  if (backend.last_key() == ascii::kEscape) {
    FUZZ_REQUIRE(result == initial, "Esc did not return the initial text as passed");
  } else {
    FUZZ_REQUIRE(backend.last_key() == ascii::kCarriageReturn,
                 "the field ended on a key other than Enter or Esc");
    FUZZ_REQUIRE(result.size() <= static_cast<std::size_t>(place.max_len),
                 "Enter returned more than maxLen characters: \"" + Escaped(result) + "\"");
  }
  CheckFinalDisplay(result, place);
  return 0;
}
