#include "platform/console/key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ascii.h"

namespace vedadudu {
namespace {

using std::chrono::milliseconds;

std::vector<int> Drain(KeyDecoder& d) {
  std::vector<int> keys;
  while (d.HasKey()) keys.push_back(d.TakeKey());
  return keys;
}

// The DOS keys for `bytes` arriving in one burst, once the terminal has been
// quiet long enough to settle anything left open.
std::vector<int> Decode(std::string_view bytes, const std::vector<KeyString>& terminal = {}) {
  KeyDecoder d(terminal);
  d.Feed(bytes, milliseconds(0));
  d.Tick(milliseconds(1000));
  return Drain(d);
}

std::vector<int> Ext(std::uint8_t scan_code) { return {0, scan_code}; }

struct KeyCase {
  std::string_view bytes;
  std::vector<int> keys;
};

void ExpectAll(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    std::string shown;
    for (const char ch : c.bytes) shown += ch == '\x1b' ? std::string("ESC") : std::string(1, ch);
    EXPECT_EQ(Decode(c.bytes), c.keys) << shown;
  }
}

TEST(KeyDecoderTest, CursorAndEditingKeysInEveryUsualForm) {
  ExpectAll({
      {"\x1b[A", Ext(scan::kUp)},
      {"\x1bOA", Ext(scan::kUp)},
      {"\x1b[B", Ext(scan::kDown)},
      {"\x1bOB", Ext(scan::kDown)},
      {"\x1b[C", Ext(scan::kRight)},
      {"\x1bOC", Ext(scan::kRight)},
      {"\x1b[D", Ext(scan::kLeft)},
      {"\x1bOD", Ext(scan::kLeft)},
      {"\x1b[H", Ext(scan::kHome)},
      {"\x1bOH", Ext(scan::kHome)},
      {"\x1b[1~", Ext(scan::kHome)},
      {"\x1b[7~", Ext(scan::kHome)},
      {"\x1b[F", Ext(scan::kEnd)},
      {"\x1bOF", Ext(scan::kEnd)},
      {"\x1b[4~", Ext(scan::kEnd)},
      {"\x1b[8~", Ext(scan::kEnd)},
      {"\x1b[5~", Ext(scan::kPgUp)},
      {"\x1b[6~", Ext(scan::kPgDn)},
      {"\x1b[2~", Ext(scan::kIns)},
      {"\x1b[3~", Ext(scan::kDel)},
      {"\x1b[1;5A", Ext(scan::kUp)},
      {"\x1b[3;2~", Ext(scan::kDel)},  // modifiers ignored
      {"\x9b"
       "A",
       Ext(scan::kUp)},  // 8-bit CSI
  });
}

TEST(KeyDecoderTest, FunctionKeysOneToTen) {
  ExpectAll({
      {"\x1bOP", Ext(59)},   {"\x1bOQ", Ext(60)},   {"\x1bOR", Ext(61)},   {"\x1bOS", Ext(62)},
      {"\x1b[11~", Ext(59)}, {"\x1b[12~", Ext(60)}, {"\x1b[13~", Ext(61)}, {"\x1b[14~", Ext(62)},
      {"\x1b[15~", Ext(63)}, {"\x1b[17~", Ext(64)}, {"\x1b[18~", Ext(65)}, {"\x1b[19~", Ext(66)},
      {"\x1b[20~", Ext(67)}, {"\x1b[21~", Ext(68)}, {"\x1b[[A", Ext(59)},  {"\x1b[[B", Ext(60)},
      {"\x1b[[C", Ext(61)},  {"\x1b[[D", Ext(62)},  {"\x1b[[E", Ext(63)},
  });
}

TEST(KeyDecoderTest, CharactersAndControlKeys) {
  ExpectAll({
      {"q", {'q'}},
      {"\r", {13}},
      {"\n", {13}},
      {"\r\n", {13}},  // one Enter, as a telnet client sends it
      {"\r\r", {13, 13}},
      {"\x7f", {8}},
      {"\b", {8}},
      {"\x01\x1a\t", {1, 26, 9}},  // Ctrl-A, Ctrl-Z, Tab
      {std::string_view("\0", 1), {}},
      {"\xc3\xa9", {130}},                      // é
      {"\xc3\x87\xe2\x96\x91", {128, 176}},     // Ç ░
      {"\xe2\x82\xac", {}},                     // € is not in the code page
      {"\xe2\x98\xba\xe2\x99\xaa", {1, 13}},    // ☺ ♪: picture glyphs are their bytes too
      {"\xe2\x8c\x82\xe2\x96\xb2", {127, 30}},  // ⌂ ▲
      {"\xe2\x97\x99", {13}},                   // ◙ is byte 10, a line feed: Enter, as Ctrl-J is
      {"\xa9z", {'z'}},                         // a stray continuation byte
      {"\xc3z", {'z'}},                         // a broken character
  });
}

TEST(KeyDecoderTest, UnknownSequencesAreSwallowedWhole) {
  ExpectAll({
      {"a\x1b[99~b", {'a', 'b'}},
      {"\x1b[23~\x1b[24~", {}},  // F11, F12: no DOS key
      {"\x1b[?1;2c", {}},        // a device attributes report
      {"\x1b]0;title\a!", {'!'}},
      {"\x1b]52;c;Zm9v\x1b\\!", {'!'}},
      {"\x1bPq#0;2;0;0;0\x1b\\!", {'!'}},
      {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15X", {}},
      {"\x1b[[Z", {}},
  });
}

TEST(KeyDecoderTest, DroppedKeysKeepTheScanCodeOfAKeyHalfTaken) {
  KeyDecoder d;
  d.Feed("ab\x1b[A\x1b[", milliseconds(0));
  d.DropKeys();
  EXPECT_FALSE(d.HasKey());
  // The sequence under way is finished, and its key taken up to its 0.
  d.Feed("Ac", milliseconds(1));
  EXPECT_EQ(d.TakeKey(), 0);
  d.DropKeys();
  EXPECT_EQ(Drain(d), std::vector<int>{scan::kUp});
}

TEST(KeyDecoderTest, LoneEscapeIsDeliveredAfterTheTimeout) {
  KeyDecoder d;
  d.Feed("\x1b", milliseconds(1000));
  EXPECT_FALSE(d.HasKey());
  EXPECT_EQ(d.Deadline(), milliseconds(1000) + kLoneEscapeTimeout);
  d.Tick(milliseconds(1024));
  EXPECT_FALSE(d.HasKey());
  d.Tick(milliseconds(1025));
  EXPECT_EQ(Drain(d), std::vector<int>{27});
  EXPECT_EQ(d.Deadline(), std::nullopt);
}

TEST(KeyDecoderTest, EscapeFollowedWithinTheTimeoutStartsASequence) {
  KeyDecoder d;
  d.Feed("\x1b", milliseconds(0));
  d.Feed("[A", milliseconds(10));
  EXPECT_EQ(Drain(d), Ext(scan::kUp));

  // The same bytes after the timeout are Esc, then two typed characters.
  d.Feed("\x1b", milliseconds(100));
  d.Feed("[A", milliseconds(130));
  EXPECT_EQ(Drain(d), (std::vector<int>{27, '[', 'A'}));
}

TEST(KeyDecoderTest, SequencesSplitAcrossReads) {
  KeyDecoder d;
  d.Feed("\x1b[", milliseconds(0));
  d.Feed("1", milliseconds(5));
  EXPECT_FALSE(d.HasKey());
  d.Feed("5~x", milliseconds(10));
  EXPECT_EQ(Drain(d), (std::vector<int>{0, 63, 'x'}));

  d.Feed("\xc3", milliseconds(20));
  d.Feed("\xa9", milliseconds(21));
  EXPECT_EQ(Drain(d), std::vector<int>{130});
}

// A terminal sends Alt with a key as ESC and the key, in one burst.
TEST(KeyDecoderTest, AltWithAKeyIsThePlainKey) {
  ExpectAll({
      {"\x1bq", {'q'}},
      {"\x1bQ", {'Q'}},
      {"\x1b\r", {13}},
      {"\x1b\x7f", {8}},
      {"\x1b\x1b", {27}},
      {"\x1b\x1b[B", Ext(scan::kDown)},  // Alt-Down as rxvt sends it
      {"\x1b\xc3\xa9", {130}},           // Alt-é
      {"\x1b[", {'['}},                  // the introducers of longer sequences, alone
      {"\x1bO", {'O'}},
      {"\x1bP", {'P'}},
      {"\x1b]", {']'}},
      {"\x9b", {}},        // an 8-bit CSI alone is no key
      {"\x1b[1\r", {13}},  // a broken sequence is dropped
  });
}

TEST(KeyDecoderTest, TerminfoStringsTakePrecedence) {
  const std::vector<KeyString> terminal = {
      {"\x1b[5^", {true, scan::kPgUp}},  // not one of the usual forms
      {"\x1b[A", {true, scan::kDown}},   // overrides the usual meaning
      {"\x7f", {true, scan::kDel}},      // single bytes stay Backspace
  };
  EXPECT_EQ(Decode("\x1b[5^", terminal), Ext(scan::kPgUp));
  EXPECT_EQ(Decode("\x1b[A", terminal), Ext(scan::kDown));
  EXPECT_EQ(Decode("\x7f", terminal), std::vector<int>{8});
}

}  // namespace
}  // namespace vedadudu
