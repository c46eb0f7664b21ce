/*
 * Drives ReadField with scripted keystrokes and checks the returned text, the cells and colours of
 * the field, and the cursor. A test queues its keys on a fake console backend, calls ReadField,
 * then compares the screen copies taken before each key with the state expected at that step;
 * console.Model afterwards holds the final display. Because a copy is taken before a key is read,
 * seen[n + 1] shows the effect of key n, and the key that ends the field shows only in the final
 * display. The insert mode flag and the console are shared program state, so tests that call
 * ReadField repeatedly for independent cases reset both the program and the backend in between.
 */
#include "input/line_editor.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/console/screen.h"
#include "platform/dos/io_error.h"
#include "test_support.h"

namespace vedadudu {
namespace {

using test::ProgramTest;
using test::RowTrimmed;

// Keys for a field, keeping the screen as it stood before each key (an
// extended key counts as one key), so that a test can look at every step.
class StepKeys final : public ConsoleBackend {
 public:
  StepKeys& Key(int k) {
    queue_.push_back({static_cast<std::uint8_t>(k), true});
    return *this;
  }
  StepKeys& Type(std::string_view s) {
    for (const char c : s) Key(static_cast<std::uint8_t>(c));
    return *this;
  }
  StepKeys& Ext(std::uint8_t scan_code) {
    // An extended key arrives as two bytes, 0 and then the scan code. Only the 0 is marked as
    // starting a key, so the pair yields one screen copy and one key number.
    queue_.push_back({0, true});
    queue_.push_back({scan_code, false});
    return *this;
  }

  void Present(const Screen& /*screen*/) override {}
  int ReadKey(const Screen& screen) override {
    // A script that runs out reports the end of input instead of waiting for a key that will not
    // come.
    if (queue_.empty()) return kKeyInputEnded;
    const Pending next = queue_.front();
    queue_.pop_front();
    if (next.starts_key) {
      // The hook runs before the copy is taken, so what it changes is visible in this key's copy.
      // seen.size() is still the number of the key about to be read.
      if (before_key) before_key(seen.size());
      seen.push_back(screen);
    }
    return next.byte;
  }
  void Bell() override {}

  std::vector<Screen> seen;                         // the screen before key 0, 1, ...
  std::function<void(std::size_t key)> before_key;  // may change the screen first

 private:
  struct Pending {
    std::uint8_t byte;
    bool starts_key;
  };
  std::deque<Pending> queue_;
};

constexpr int kX = 10;
constexpr int kY = 5;
constexpr int kMax = 8;
constexpr std::uint8_t kFieldAttr = MakeAttribute(colour::kWhite, colour::kBlue, false);
constexpr std::uint8_t kGrey = MakeAttribute(colour::kLightGrey, colour::kBlack, false);

std::string Cells(const Screen& s, int x, int y, int width) {
  std::string out;
  for (int i = 0; i < width; ++i) out += static_cast<char>(s.CharAt(x + i, y));
  return out;
}

// The field's maxLen + 1 columns show `chars` (padded with blanks) in the field's colours.
void ExpectField(const Screen& s, std::string chars, int column) {
  // The ninth column is where the cursor stands after a full text of eight characters, so it
  // belongs to the field and is checked as a blank. `column` is a screen column, not an offset
  // into the text.
  chars.resize(kMax + 1, ' ');
  EXPECT_EQ(Cells(s, kX, kY, kMax + 1), chars);
  for (int i = 0; i <= kMax; ++i)
    EXPECT_EQ(s.AttrAt(kX + i, kY), kFieldAttr) << "column " << kX + i;
  EXPECT_EQ(s.column, column);
  EXPECT_EQ(s.row, kY);
}

class LineEditorTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The backend has to be in place before the first ReadField, which takes its keys from it.
    console.Backend = &steps;
    // Dots around the field show how far each drawing reaches.
    ConGoto(1, kY);
    ConWrite(std::string(kScreenColumns, '.'));
  }
  Text Read(const Text& initial) {
    return ReadField(kX, kY, kMax, colour::kBlue, colour::kWhite, initial);
  }
  StepKeys steps;
};

TEST_F(LineEditorTest, EmptyInitialText) {
  // None of these keys has anything to move over or delete in an empty text. They are 12 bytes
  // with the Enter, but 7 keys, hence 7 copies.
  steps.Ext(scan::kHome).Ext(scan::kEnd).Ext(scan::kLeft).Ext(scan::kRight);
  steps.Key(ascii::kBackspace).Ext(scan::kDel).Key(ascii::kCarriageReturn);
  EXPECT_EQ(Read(""), "");
  ASSERT_EQ(steps.seen.size(), 7u);
  EXPECT_EQ(steps.seen[0].shape, CursorShape::kLine);
  for (std::size_t i = 0; i < steps.seen.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectField(steps.seen[i], "", kX);
  }
  // The final display blanks the field on background 0.
  EXPECT_EQ(Cells(console.Model, kX - 1, kY, kMax + 3), ".         .");
  for (int i = 0; i <= kMax; ++i) {
    EXPECT_EQ(console.Model.AttrAt(kX + i, kY), MakeAttribute(colour::kWhite, 0, false));
  }
  EXPECT_EQ(console.Model.AttrAt(kX + kMax + 1, kY), kGrey);
  EXPECT_EQ(ConColumn(), kX + kMax + 1);
  EXPECT_EQ(ConRow(), kY);
  EXPECT_EQ(console.Model.shape, CursorShape::kHidden);
}

TEST_F(LineEditorTest, LongerTextIsCutAndEnterReturnsTheCut) {
  steps.Ext(scan::kEnd).Key(ascii::kCarriageReturn);
  // The text has 10 characters and the field takes 8, so "IJ" is lost even though nothing was
  // edited. Compare Esc, which returns the text uncut.
  EXPECT_EQ(Read("ABCDEFGHIJ"), "ABCDEFGH");
  ExpectField(steps.seen[0], "ABCDEFGH", kX);
  ExpectField(steps.seen[1], "ABCDEFGH", kX + kMax);
  EXPECT_EQ(Cells(console.Model, kX, kY, kMax + 2), "ABCDEFGH .");
  EXPECT_EQ(ConColumn(), kX + kMax + 1);
}

TEST_F(LineEditorTest, EscReturnsTheWholeInitialTextAndShowsIt) {
  steps.Ext(scan::kDel).Type("xy").Key(ascii::kEscape);
  EXPECT_EQ(Read("ABCDEFGHIJ"), "ABCDEFGHIJ");
  // Del works on the cut text, so "IJ" does not move up into the field: "ABCDEFGH" becomes
  // "BCDEFGH". Inserting x fills it to 8 again, and inserting y pushes H off the end.
  ExpectField(steps.seen[1], "BCDEFGH", kX);
  ExpectField(steps.seen[3], "xyBCDEFG", kX + 2);
  // Written whole, with no spaces behind it.
  EXPECT_EQ(Cells(console.Model, kX, kY, 11), "ABCDEFGHIJ.");
  // Ten characters from column 10 end in column 19, one past the field, where they overwrite a
  // dot. The cursor is left in column 20.
  EXPECT_EQ(ConColumn(), kX + 10);
}

TEST_F(LineEditorTest, FirstCharacterReplacesTheText) {
  // Replacement happens only when a character is the very first key. Tests that want to type into
  // the initial text therefore send a cursor key first.
  steps.Type("D").Key(ascii::kCarriageReturn);
  EXPECT_EQ(Read("C:\\LORD\\"), "D");
  ExpectField(steps.seen[0], "C:\\LORD\\", kX);
  ExpectField(steps.seen[1], "D", kX + 1);
  EXPECT_EQ(Cells(console.Model, kX, kY, kMax + 2), "D        .");
}

TEST_F(LineEditorTest, FirstKeysThatKeepTheText) {
  const struct {
    int key;  // a scan code, or a byte when below 0x20
    const char* result;
  } cases[] = {
      {scan::kHome, "XABC"}, {scan::kEnd, "ABCX"},        {scan::kRight, "AXBC"},
      {scan::kLeft, "XABC"}, {scan::kDel, "XBC"},         {scan::kUp, "XABC"},
      {scan::kF1, "XABC"},   {ascii::kBackspace, "XABC"},
  };
  // Any first key listed here ends the chance of replacement, even one with no other effect, such
  // as Up, F1 or a Backspace at the start. The X that follows is then inserted at the cursor.
  for (const auto& c : cases) {
    ResetProgramState();
    // A fresh StepKeys also drops the old screen copies and the hook, so key numbers start at 0
    // again.
    steps = StepKeys();
    console.Backend = &steps;
    if (c.key < ascii::kSpace) {
      steps.Key(c.key);
    } else {
      steps.Ext(static_cast<std::uint8_t>(c.key));
    }
    steps.Type("X").Key(ascii::kCarriageReturn);
    EXPECT_EQ(Read("ABC"), c.result) << c.key;
  }
}

TEST_F(LineEditorTest, EditingKeys) {
  steps.Ext(scan::kEnd).Key(ascii::kBackspace);  // "AB|"
  steps.Ext(scan::kHome).Ext(scan::kDel);        // "|B"
  steps.Ext(scan::kRight).Ext(scan::kRight);     // "B|", the second does nothing
  steps.Ext(scan::kLeft).Ext(scan::kLeft);       // "|B", the second does nothing
  // With "B" in the field, PgDn goes to the end like End and PgUp to the start like Home.
  steps.Ext(scan::kPgDn).Ext(scan::kPgUp).Ext(scan::kEnd);
  steps.Key(ascii::kCarriageReturn);
  EXPECT_EQ(Read("ABC"), "B");
  const struct {
    const char* chars;
    int column;
  } after[] = {
      {"ABC", kX + 3}, {"AB", kX + 2}, {"AB", kX},    {"B", kX}, {"B", kX + 1}, {"B", kX + 1},
      {"B", kX},       {"B", kX},      {"B", kX + 1}, {"B", kX}, {"B", kX + 1},
  };
  ASSERT_EQ(steps.seen.size(), 12u);
  for (std::size_t i = 0; i < std::size(after); ++i) {
    SCOPED_TRACE(i);
    // Entry i is the state after key i, which the copy before key i + 1 shows. Enter is key 11 and
    // has no later copy, so 12 copies serve 11 entries.
    ExpectField(steps.seen[i + 1], after[i].chars, after[i].column);
  }
}

TEST_F(LineEditorTest, TypingIntoAFullTextInInsertMode) {
  steps.Ext(scan::kRight).Type("x");  // inserted; the last character falls off
  steps.Ext(scan::kEnd).Type("y");    // after the text: replaces the last character
  steps.Type("z").Key(ascii::kCarriageReturn);
  // Right and x turn "ABCDEFGH" into "AxBCDEFG". At the end of the full text y then replaces G,
  // and z replaces y, because the cursor stays in column 18 rather than moving on.
  EXPECT_EQ(Read("ABCDEFGH"), "AxBCDEFz");
  ExpectField(steps.seen[2], "AxBCDEFG", kX + 2);
  ExpectField(steps.seen[3], "AxBCDEFG", kX + kMax);
  ExpectField(steps.seen[4], "AxBCDEFy", kX + kMax);
  ExpectField(steps.seen[5], "AxBCDEFz", kX + kMax);
}

TEST_F(LineEditorTest, TypingInOverwriteMode) {
  // Set before the call, since the cursor shape is already checked at key 0: a block for
  // overwriting, a line for inserting.
  line_editor_state.InsertMode = false;
  steps.Ext(scan::kEnd).Type("z");    // after a full text: replaces the last character
  steps.Ext(scan::kHome).Type("qr");  // replaces in place
  steps.Key(ascii::kCarriageReturn);
  EXPECT_EQ(Read("ABCDEFGH"), "qrCDEFGz");
  EXPECT_EQ(steps.seen[0].shape, CursorShape::kBlock);
  ExpectField(steps.seen[2], "ABCDEFGz", kX + kMax);
  ExpectField(steps.seen[4], "qBCDEFGz", kX + 1);
  ExpectField(steps.seen[5], "qrCDEFGz", kX + 2);
}

TEST_F(LineEditorTest, OverwriteAppendsAfterAShortText) {
  line_editor_state.InsertMode = false;
  // The text has room left, so overwriting past its end makes it longer: 2 characters become 4.
  steps.Ext(scan::kEnd).Type("cd").Key(ascii::kCarriageReturn);
  EXPECT_EQ(Read("AB"), "ABcd");
  ExpectField(steps.seen[3], "ABcd", kX + 4);
}

// Overwriting draws the one character; inserting draws the whole field again.
TEST_F(LineEditorTest, OnlyInsertionRedrawsTheField) {
  const int poisoned = kX + 5;
  steps.before_key = [&](std::size_t key) {
    // Key 2 is the q. The mark is put straight into the model, behind the editor's back, on the
    // cell that shows F, and survives only if that cell is not drawn again.
    if (key == 2) console.Model.cells[Screen::Offset(poisoned, kY)] = '#';
  };
  line_editor_state.InsertMode = false;
  steps.Ext(scan::kHome).Ext(scan::kRight).Type("q").Key(ascii::kCarriageReturn);
  // The mark does not get into the result, so the text is not read back from the screen.
  EXPECT_EQ(Read("ABCDEFGH"), "AqCDEFGH");
  EXPECT_EQ(steps.seen[3].CharAt(poisoned, kY), '#');

  ResetProgramState();
  steps = StepKeys();
  console.Backend = &steps;
  steps.before_key = [&](std::size_t key) {
    if (key == 2) console.Model.cells[Screen::Offset(poisoned, kY)] = '#';
  };
  steps.Ext(scan::kHome).Ext(scan::kRight).Type("q").Key(ascii::kCarriageReturn);
  EXPECT_EQ(Read("ABCDEFGH"), "AqBCDEFG");
  // Inserting q moves E from the fifth to the sixth position, which is the marked cell, so the
  // redraw replaces the mark with E.
  EXPECT_EQ(steps.seen[3].CharAt(poisoned, kY), 'E');
}

TEST_F(LineEditorTest, InsertModeOutlivesTheCall) {
  steps.Ext(scan::kIns).Key(ascii::kCarriageReturn);
  EXPECT_EQ(Read("AB"), "AB");
  EXPECT_EQ(steps.seen[0].shape, CursorShape::kLine);
  EXPECT_EQ(steps.seen[1].shape, CursorShape::kBlock);
  ExpectField(steps.seen[1], "AB", kX);
  EXPECT_FALSE(line_editor_state.InsertMode);

  // The backend is not renewed here, so copies continue from the first call: Home is key 2, x is
  // 3, Ins is 4 and y is 5. Home comes first so that x overwrites the A instead of replacing the
  // whole text.
  steps.Ext(scan::kHome).Type("x").Ext(scan::kIns).Type("y").Key(ascii::kCarriageReturn);
  EXPECT_EQ(Read("AB"), "xyB");  // x overwrote, y was inserted
  EXPECT_EQ(steps.seen[2].shape, CursorShape::kBlock);
  EXPECT_EQ(steps.seen[5].shape, CursorShape::kLine);
  EXPECT_TRUE(line_editor_state.InsertMode);
  EXPECT_EQ(console.Model.shape, CursorShape::kHidden);
}

TEST_F(LineEditorTest, ColourCodesShowRawWhileEditingAndTakeEffectAfterEnter) {
  steps.Ext(scan::kEnd).Key(ascii::kCarriageReturn);
  // The codes are part of the text: they count towards its length, 7 here, and are returned
  // unchanged.
  EXPECT_EQ(Read("`4RED`7"), "`4RED`7");
  ExpectField(steps.seen[1], "`4RED`7", kX + 7);
  // Three visible characters, then spaces counted without the codes: the
  // blanked area still ends in the field's last column.
  EXPECT_EQ(Cells(console.Model, kX, kY, kMax + 2), "RED      .");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(console.Model.AttrAt(kX + i, kY), MakeAttribute(colour::kRed, 0, false));
  }
  // The trailing code sets light grey before the blanks are written, so the 6 blanks that fill the
  // 9 columns are grey and not red.
  for (int i = 3; i <= kMax; ++i) EXPECT_EQ(console.Model.AttrAt(kX + i, kY), kGrey);
  EXPECT_EQ(ConColumn(), kX + kMax + 1);
}

TEST_F(LineEditorTest, NoBackgroundUsesTheColoursInForce) {
  ConSetColor(colour::kRed);
  ConSetBack(colour::kGreen);
  steps.Key(ascii::kCarriageReturn);
  // With background 0 the white passed as foreground is ignored as well, and editing shows red on
  // green. The final display keeps the red but goes to background 0.
  EXPECT_EQ(ReadField(kX, kY, kMax, 0, colour::kWhite, "AB"), "AB");
  EXPECT_EQ(steps.seen[0].AttrAt(kX, kY), MakeAttribute(colour::kRed, colour::kGreen, false));
  EXPECT_EQ(steps.seen[0].AttrAt(kX + kMax, kY),
            MakeAttribute(colour::kRed, colour::kGreen, false));
  EXPECT_EQ(console.Model.AttrAt(kX, kY), MakeAttribute(colour::kRed, 0, false));
}

TEST_F(LineEditorTest, FieldBeginsAtTheCursorUnlessPlaced) {
  const struct {
    int x;
    int y;
    int column;
    int row;
  } cases[] = {
      {0, 0, 20, 7}, {30, 0, 20, 7}, {-1, 3, 20, 7}, {90, 3, 20, 7}, {30, 3, 30, 3},
  };
  // One coordinate off the screen discards both: {30, 0} starts at column 20, row 7, not at column
  // 30. Columns and rows count from 1, so 0 is off the screen too.
  for (const auto& c : cases) {
    ResetProgramState();
    steps = StepKeys();
    console.Backend = &steps;
    ConGoto(20, 7);
    steps.Key(ascii::kCarriageReturn);
    EXPECT_EQ(ReadField(c.x, c.y, 4, colour::kBlue, colour::kWhite, "ab"), "ab");
    EXPECT_EQ(steps.seen[0].column, c.column) << c.x << "," << c.y;
    EXPECT_EQ(steps.seen[0].row, c.row) << c.x << "," << c.y;
    EXPECT_EQ(RowTrimmed(c.row), std::string(c.column - 1, ' ') + "ab") << c.x << "," << c.y;
  }
}

TEST_F(LineEditorTest, ControlCharactersAreStoredRaw) {
  // Byte 1 and Tab are neither commands nor expanded. Each takes one place in the text and one
  // column on the screen.
  steps.Key(1).Key(ascii::kTab).Key(ascii::kCarriageReturn);
  EXPECT_EQ(Read(""), "\x01\t");
  ExpectField(steps.seen[2], "\x01\t", kX + 2);
}

// Fields placed against the rule (wider than their row, no width) and fields
// whose output is suppressed must still end.
TEST_F(LineEditorTest, MisplacedFieldsStillEnd) {
  const struct {
    // A field needs max_len + 1 columns, so even {80, 1} runs past column 80.
    int x;
    int max_len;
  } cases[] = {{75, 10}, {10, 0}, {10, -3}, {1, 300}, {80, 1}};
  for (const auto& c : cases) {
    ResetProgramState();
    steps = StepKeys();
    console.Backend = &steps;
    steps.Type("ab").Ext(scan::kHome).Key(ascii::kBackspace).Ext(scan::kDel).Type("cd");
    steps.Ext(scan::kEnd).Key(ascii::kEscape);
    // Esc returns the initial text whatever the width did to the edits; beyond that, only a cursor
    // still on the screen is required.
    EXPECT_EQ(ReadField(c.x, 3, c.max_len, colour::kBlue, colour::kWhite, "xyz"), "xyz");
    EXPECT_GE(ConColumn(), 1);
    EXPECT_LE(ConColumn(), kScreenColumns);
    EXPECT_GE(ConRow(), 1);
    EXPECT_LE(ConRow(), kScreenRows);
  }

  ResetProgramState();
  steps = StepKeys();
  console.Backend = &steps;
  steps.Type("ab").Key(ascii::kCarriageReturn);
  // With checking off, the pending error stays set during the call. Keys are still read and
  // edited, and the error is there to be taken afterwards.
  IoCheckOff off;
  SetIoError(DosError::kDiskWrite, "test");
  EXPECT_EQ(ReadField(kX, kY, kMax, colour::kBlue, colour::kWhite, "xyz"), "ab");
  EXPECT_EQ(TakeIoResult(), DosError::kDiskWrite);
}

}  // namespace
}  // namespace vedadudu
