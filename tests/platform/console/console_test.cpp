/*
 * Drives the console's output, cursor, colour, error check and key functions, and reads the
 * results back from `console.Model` and the cursor position. The fixture supplies `keys`, a
 * backend that types prepared keys and counts bells and presented screens. Columns and rows count
 * from 1 on a screen of 80 by 25. Each call starts from the cursor and attribute the last one
 * left, so the order of the calls within a test matters.
 */
#include "platform/console/console.h"

#include "platform/ascii.h"
#include "platform/dos/io_error.h"
#include "platform/program_end.h"
#include "test_support.h"

namespace vedadudu {
namespace {

using test::RowTrimmed;
using ConsoleTest = test::ProgramTest;

TEST_F(ConsoleTest, WritesWrapAfterColumn80) {
  // The 80th character wraps at once: the cursor is in row 2 before the y arrives.
  ConWrite(std::string(80, 'x'));
  EXPECT_EQ(ConColumn(), 1);
  EXPECT_EQ(ConRow(), 2);
  ConWrite("y");
  EXPECT_EQ(RowTrimmed(2), "y");
}

TEST_F(ConsoleTest, ControlCharactersMoveTheCursor) {
  ConGoto(10, 5);
  ConWriteChar(ascii::kBackspace);
  EXPECT_EQ(ConColumn(), 9);
  ConWriteChar(ascii::kCarriageReturn);
  ConWriteChar(ascii::kBackspace);  // column 1: stays
  EXPECT_EQ(ConColumn(), 1);
  // From column 1, a and b take columns 1 and 2, the backspace returns to 2 and c lands there.
  // That leaves column 3, which the line feed keeps.
  ConWrite("ab\bc");  // backspace erases nothing, the c overwrites the b
  EXPECT_EQ(RowTrimmed(5), "ac");
  ConWriteChar(ascii::kLineFeed);
  EXPECT_EQ(ConRow(), 6);
  EXPECT_EQ(ConColumn(), 3);
  ConWriteChar(ascii::kBell);
  EXPECT_EQ(keys.bells(), 1);
  EXPECT_EQ(ConColumn(), 3);
}

TEST_F(ConsoleTest, LineFeedOnTheLastRowScrollsInTheCurrentAttribute) {
  ConWrite("top");
  ConGoto(1, 25);
  ConWrite("bottom");
  // Set after both texts are written, so blue in row 25 can only come from the row that scrolling
  // brings in.
  ConSetBack(colour::kBlue);
  ConWriteLn();
  EXPECT_EQ(ConRow(), 25);
  EXPECT_EQ(RowTrimmed(1), "");
  EXPECT_EQ(RowTrimmed(24), "bottom");
  EXPECT_EQ(AttrBack(console.Model.AttrAt(80, 25)), colour::kBlue);
  // A character in column 80 of row 25 scrolls as well.
  ConGoto(80, 25);
  // The wrap after column 80 scrolls too, so the z is found at the end of row 24.
  ConWrite("z");
  EXPECT_EQ(RowTrimmed(24).back(), 'z');
  EXPECT_EQ(ConColumn(), 1);
}

TEST_F(ConsoleTest, ATextDrawsAsItsCharactersOneByOne) {
  // Runs that end in column 80, at controls and at the end of the text, from
  // the middle of a row near the bottom, so that they wrap and scroll.
  std::string text;
  // The runs are 70 to 105 characters long. The first starts in column 40, so 41 of its characters
  // fill that row and 29 go to the next.
  for (int i = 0; i < 6; ++i) text += std::string(70 + i * 7, static_cast<char>('a' + i)) + "\r\n";
  text += "xy\bz\a\r" + std::string(200, 'q') + "\n\x01\x1a\xdb";
  ConGoto(40, 23);
  ConSetColor(colour::kYellow);
  ConWrite(text);
  const Screen at_once = console.Model;
  EXPECT_EQ(keys.bells(), 1);

  // Both drawings must start alike, so the new state gets its backend, cursor and colour again
  // before the second one.
  console = ConsoleState();
  console.Backend = &keys;
  ConGoto(40, 23);
  ConSetColor(colour::kYellow);
  for (const char c : text) ConWriteChar(static_cast<std::uint8_t>(c));
  EXPECT_EQ(console.Model, at_once);
}

TEST_F(ConsoleTest, GotoIgnoresPositionsOffTheScreen) {
  ConGoto(5, 6);
  // Clamping would fail here: (81, 1) would give column 80 of row 1, but the cursor has to stay at
  // (5, 6).
  for (const auto& [x, y] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-3, -3}}) {
    ConGoto(x, y);
    EXPECT_EQ(ConColumn(), 5);
    EXPECT_EQ(ConRow(), 6);
  }
  ConGoto(80, 25);
  EXPECT_EQ(ConColumn(), 80);
}

TEST_F(ConsoleTest, ColoursAndBlink) {
  ConSetBack(9);    // mod 8: blue
  ConSetColor(20);  // 20 mod 16 = red, blinking
  EXPECT_EQ(console.Model.attribute, MakeAttribute(colour::kRed, colour::kBlue, true));
  ConSetColor(2);  // clears blink, keeps the background
  EXPECT_EQ(console.Model.attribute, MakeAttribute(colour::kGreen, colour::kBlue, false));
  ConClear();
  EXPECT_EQ(console.Model.AttrAt(40, 12), console.Model.attribute);
  EXPECT_EQ(ConColumn(), 1);
  ConGoto(70, 3);
  ConSetBack(0);
  // Clears columns 70 to 80 in the new background. Column 69 and row 4 keep the blue from
  // ConClear, and the cursor stays.
  ConClearEol();
  EXPECT_EQ(AttrBack(console.Model.AttrAt(69, 3)), colour::kBlue);
  EXPECT_EQ(AttrBack(console.Model.AttrAt(70, 3)), 0);
  EXPECT_EQ(AttrBack(console.Model.AttrAt(80, 3)), 0);
  EXPECT_EQ(AttrBack(console.Model.AttrAt(1, 4)), colour::kBlue);
  EXPECT_EQ(ConColumn(), 70);
}

TEST_F(ConsoleTest, APendingErrorStopsOutputAndEndsTheProgram) {
  {
    // While the guard lives, a write under a pending error does nothing. Once the block ends the
    // error is still pending, so the next write throws.
    IoCheckOff off;
    SetIoError(DosError::kAccessDenied, "erase C:\\LORD\\bar.txt");
    ConWrite("not shown");
    EXPECT_EQ(RowTrimmed(1), "");
  }
  try {
    ConWrite("Ok!");
    FAIL() << "the check did not end the program";
  } catch (const ProgramEnd& end) {
    ConWriteEndReport(end);
    EXPECT_EQ(end.exit_code, 5);
    EXPECT_EQ(end.kind, EndKind::kLastScreen);
    EXPECT_EQ(end.message, "Runtime error 5 at erase C:\\LORD\\bar.txt (exit code 5)");
  }
  EXPECT_EQ(RowTrimmed(1), "Runtime error 5 at erase C:\\LORD\\bar.txt.");
  EXPECT_EQ(ConRow(), 2);
}

TEST_F(ConsoleTest, ReadKeyShowsTheScreenAndEndsWhenInputRunsOut) {
  keys.Type("a");
  EXPECT_EQ(ConReadKey(), 'a');
  EXPECT_EQ(keys.presents(), 1);
  EXPECT_THROW(
      {
        try {
          (void)ConReadKey();
        } catch (const ProgramEnd& end) {
          EXPECT_EQ(end.kind, EndKind::kInputEnded);
          EXPECT_NE(end.exit_code, 0);
          // Rethrown so that EXPECT_THROW still sees the exception after its fields are checked.
          throw;
        }
      },
      ProgramEnd);
}

}  // namespace
}  // namespace vedadudu
