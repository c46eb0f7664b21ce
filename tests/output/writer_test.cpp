#include "output/writer.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/headless_backend.h"
#include "platform/console/screen.h"
#include "platform/dos/io_error.h"
#include "test_support.h"

namespace vedadudu {
namespace {

using test::ProgramTest;
using test::RowTrimmed;

using WriterTest = ProgramTest;

// Texts in these tests write ESC as '^'.
std::string E(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c == '^') c = '\x1b';
  }
  return out;
}

constexpr std::uint8_t A(int fore, int back, bool blink = false) {
  return MakeAttribute(fore, back, blink);
}
constexpr std::uint8_t kGrey = A(7, 0);

struct CellAttr {
  int x;
  int y;
  std::uint8_t attr;
};

struct WriterCase {
  const char* name;
  std::string text;  // '^' is ESC
  int column;        // cursor afterwards
  int row;
  std::string row_text;  // RowTrimmed(text_row) afterwards
  int text_row = 1;
  std::vector<CellAttr> attrs = {};
};

void Check(const WriterCase& c) {
  SCOPED_TRACE(c.name);
  WriteCodes(Text(E(c.text)));
  EXPECT_EQ(ConColumn(), c.column);
  EXPECT_EQ(ConRow(), c.row);
  EXPECT_EQ(RowTrimmed(c.text_row), E(c.row_text));
  for (const CellAttr& a : c.attrs) {
    EXPECT_EQ(console.Model.AttrAt(a.x, a.y), a.attr) << "cell " << a.x << "," << a.y;
  }
}

TEST_F(WriterTest, ForegroundCodes) {
  const struct {
    char code;
    std::uint8_t attr;
  } cases[] = {
      {'1', A(1, 0)},  {'2', A(2, 0)},  {'3', A(3, 0)},  {'4', A(4, 0)},
      {'5', A(5, 0)},  {'6', A(6, 0)},  {'7', A(7, 0)},  {'8', A(8, 0)},
      {'9', A(9, 0)},  {'0', A(10, 0)}, {'!', A(11, 0)}, {'@', A(12, 0)},
      {'#', A(13, 0)}, {'$', A(14, 0)}, {'%', A(15, 0)}, {'b', A(4, 0, true)},
  };
  for (const auto& c : cases) {
    ResetProgramState();
    WriteCodes(Text(std::string("`") + c.code + "X"));
    EXPECT_EQ(RowTrimmed(1), "X") << c.code;
    EXPECT_EQ(console.Model.AttrAt(1, 1), c.attr) << c.code;
    EXPECT_EQ(ConColumn(), 2) << c.code;
  }
}

TEST_F(WriterTest, CodesAndControlCharacters) {
  const WriterCase cases[] = {
      {"empty text", "", 1, 1, ""},
      {"two backquotes", "``X", 2, 1, "X", 1, {{1, 1, kGrey}}},
      {"codes without an entry", "`xA`BB`RC`r9D", 5, 1, "ABCD", 1, {{4, 1, kGrey}}},
      {"final backquote", "A`", 2, 1, "A"},
      {"final background code", "A`r", 2, 1, "A", 1, {{1, 1, kGrey}}},
      {"blink ends with the next code",
       "`bX`2Y",
       3,
       1,
       "XY",
       1,
       {{1, 1, A(4, 0, true)}, {2, 1, A(2, 0)}}},
      {"backgrounds",
       "`r1`2X`r8Y`r7Z`r0W",
       5,
       1,
       "XYZW",
       1,
       {{1, 1, A(2, 1)}, {2, 1, A(2, 0)}, {3, 1, A(2, 7)}, {4, 1, A(2, 0)}}},
      {"`c clears in the background and goes to row 3",
       "AB`r1`cX",
       2,
       3,
       "X",
       3,
       {{1, 1, A(7, 1)}, {80, 25, A(7, 1)}}},
      {"`C as `c", "AB`CX", 2, 3, "X", 3},
      {"form feed clears to row 1", "AB`r1\fX", 2, 1, "X", 1, {{80, 25, A(7, 1)}}},
      {"control bytes take the console's effects", "ABC\bD\rE\nF", 3, 2, " F", 2},
      {"ESC not followed by [ shows only the ESC", "A^xB", 4, 1, "A^B"},
      {"ESC ESC [ is one sequence", "^^[31mX", 2, 1, "X", 1, {{1, 1, A(4, 0)}}},
  };
  for (const WriterCase& c : cases) {
    ResetProgramState();
    Check(c);
  }
}

TEST_F(WriterTest, TabStops) {
  const struct {
    int start_column;
    int start_row;
    int column;
    int row;
  } cases[] = {
      {1, 1, 8, 1}, {7, 1, 8, 1}, {8, 1, 16, 1}, {73, 1, 80, 1}, {79, 4, 80, 4}, {80, 4, 8, 5},
  };
  for (const auto& c : cases) {
    ResetProgramState();
    ConWrite(std::string(80 * 6, '.'));
    ConSetBack(colour::kBlue);
    ConGoto(c.start_column, c.start_row);
    WriteCodes("\t");
    SCOPED_TRACE(c.start_column);
    EXPECT_EQ(ConColumn(), c.column);
    EXPECT_EQ(ConRow(), c.row);
    // Every column from the start up to the stop is a space in the current colours.
    for (int x = c.start_column, y = c.start_row; !(x == c.column && y == c.row);) {
      EXPECT_EQ(console.Model.CharAt(x, y), ' ') << x << "," << y;
      EXPECT_EQ(console.Model.AttrAt(x, y), A(7, 1)) << x << "," << y;
      if (++x > kScreenColumns) {
        x = 1;
        ++y;
      }
    }
    EXPECT_EQ(console.Model.CharAt(c.column, c.row), '.');
  }
}

TEST_F(WriterTest, AttributeSequences) {
  const WriterCase cases[] = {
      {"0 resets to light grey on black", "`4`r1^[0mX", 2, 1, "X", 1, {{1, 1, kGrey}}},
      {"bold, foreground, background", "^[1;33;44mX", 2, 1, "X", 1, {{1, 1, A(14, 1)}}},
      {"bold before the foreground", "^[1;31mX", 2, 1, "X", 1, {{1, 1, A(12, 0)}}},
      {"bold after the foreground", "^[31;1mX", 2, 1, "X", 1, {{1, 1, A(4, 0)}}},
      {"bold lasts for the call",
       "^[1mX^[31mY",
       3,
       1,
       "XY",
       1,
       {{1, 1, A(8, 0)}, {2, 1, A(12, 0)}}},
      {"blink alone changes nothing", "`3^[5mX", 2, 1, "X", 1, {{1, 1, A(3, 0)}}},
      {"blink then foreground", "^[5;32mX", 2, 1, "X", 1, {{1, 1, A(2, 0, true)}}},
      {"100 is 10 then 0", "`4`r1^[100mX", 2, 1, "X", 1, {{1, 1, kGrey}}},
      {"two-digit parameters need no separator", "^[4432mX", 2, 1, "X", 1, {{1, 1, A(2, 1)}}},
      {"reset with a background", "`4^[0;44mX", 2, 1, "X", 1, {{1, 1, A(7, 1)}}},
      {"reset with a foreground", "`4`r1^[0;31mX", 2, 1, "X", 1, {{1, 1, A(4, 0)}}},
      {"reset then bold", "^[0;1mX", 2, 1, "X", 1, {{1, 1, A(15, 0)}}},
      {"reset then blink", "^[0;5mX", 2, 1, "X", 1, {{1, 1, A(7, 0, true)}}},
      // The closing bold step comes after the blink steps and sets white without blink.
      {"reset then bold and blink", "^[0;1;5mX", 2, 1, "X", 1, {{1, 1, A(15, 0)}}},
      {"reset ends an earlier bold", "^[1;0mX", 2, 1, "X", 1, {{1, 1, kGrey}}},
      {"reset, bold, foreground", "`r1^[0;1;32mX", 2, 1, "X", 1, {{1, 1, A(10, 0)}}},
      {"empty m gives the bright last foreground", "^[33m^[mX", 2, 1, "X", 1, {{1, 1, A(14, 0)}}},
      {"lone 1 gives the bright last foreground", "^[33m^[1mX", 2, 1, "X", 1, {{1, 1, A(14, 0)}}},
      {"lone 4 before any foreground: dark grey", "^[4mX", 2, 1, "X", 1, {{1, 1, A(8, 0)}}},
      {"J without 2 does not clear", "AB^[JX", 4, 1, "ABX", 1, {{3, 1, A(8, 0)}}},
      {"2J clears", "AB`r1^[2JX", 2, 1, "X", 1, {{80, 25, A(7, 1)}}},
      {"2m clears as well", "AB^[2mX", 2, 1, "X"},
      {"K clears to the end of the row",
       "ABCDEF`r1^[1;3H^[K",
       3,
       1,
       "AB",
       1,
       {{2, 1, kGrey}, {3, 1, A(7, 1)}, {80, 1, A(7, 1)}}},
      {"k as K", "ABCDEF^[1;3H^[5k", 3, 1, "AB"},
  };
  for (const WriterCase& c : cases) {
    ResetProgramState();
    Check(c);
  }
}

TEST_F(WriterTest, CursorSequences) {
  const WriterCase cases[] = {
      {"row and column", "^[12;40HX", 41, 12, std::string(39, ' ') + "X", 12},
      {"H alone goes home", "^[5;5H^[HX", 2, 1, "X"},
      {"column only", "^[;5HX", 6, 1, "    X"},
      {"row only", "^[5HX", 2, 5, "X", 5},
      {"0;0 leaves the cursor", "^[3;3H^[0;0HX", 4, 3, "  X", 3},
      {"off the screen leaves the cursor", "^[3;3H^[26;81H", 3, 3, ""},
      {"f as H", "^[2;7fX", 8, 2, "      X", 2},
      {"up", "^[5;5H^[2A", 5, 3, ""},
      {"up off the screen", "^[2;1H^[3A", 1, 2, ""},
      {"down by default 1", "^[5;5H^[B", 5, 6, ""},
      {"down off the screen", "^[25;5H^[B", 5, 25, ""},
      {"right to column 80", "^[79C", 80, 1, ""},
      {"right off the screen", "^[80C", 1, 1, ""},
      {"left to column 1", "^[5;5H^[4D", 1, 5, ""},
      {"left off the screen", "^[5;5H^[5D", 5, 5, ""},
      {"a move by 0", "^[5;5H^[0A", 5, 5, ""},
      {"only the first number of a move", "^[20;20H^[2;9A", 20, 18, ""},
      {"u before any s", "^[3;4H^[uX", 5, 3, "   X", 3},
      {"s and u", "^[3;4H^[s^[10;10H^[uX", 5, 3, "   X", 3},
  };
  for (const WriterCase& c : cases) {
    ResetProgramState();
    Check(c);
  }
}

TEST_F(WriterTest, SequenceCollecting) {
  const WriterCase cases[] = {
      {"n is no final", "A^[5nxyz", 2, 1, "A"},
      {"CR ends collecting unwritten", "A^[5nxy\rXY", 4, 1, "AXY"},
      {"line feeds are collected", "A^[\n31mX", 3, 1, "AX", 1, {{2, 1, A(4, 0)}}},
      {"control character 14 shows the sequence", "^[12\x0e", 1, 2, "[12\x0e"},
      {"a colour code acts inside and the sequence goes on",
       "^[3`42mX",
       2,
       1,
       "X",
       1,
       {{1, 1, A(2, 0)}}},
      {"`c abandons the sequence", "^[`c31mX", 5, 3, "31mX", 3},
      {"form feed inside a sequence", "AB^[3\f1mX", 2, 1, "X", 1, {{1, 1, A(4, 0)}}},
      {"TAB inside a sequence", "^[3\t1mX", 9, 1, "       X", 1, {{8, 1, A(4, 0)}}},
      {"a text ending inside a sequence shows nothing", "AB^[31;4", 3, 1, "AB"},
      {"ESC then not [ ends bold", "^[1m^x^[31mX", 3, 1, "^X", 1, {{2, 1, A(4, 0)}}},
      // After a CR the collected characters stay, and the next sequence of the
      // same call is read behind them: "[2\r[H" goes to row 2.
      {"CR keeps what was collected", "^[2\r^[HX", 2, 2, "X", 2},
  };
  for (const WriterCase& c : cases) {
    ResetProgramState();
    Check(c);
  }
}

TEST_F(WriterTest, WhatCarriesOverBetweenCalls) {
  // Bold lasts only for its call; colours and cursor stay.
  WriteCodes(Text(E("^[1m^[31mX")));
  WriteCodes(Text(E("^[31mY")));
  EXPECT_EQ(console.Model.AttrAt(1, 1), A(12, 0));
  EXPECT_EQ(console.Model.AttrAt(2, 1), A(4, 0));

  // The last foreground carries over.
  WriteCodes(Text(E("^[33m")));
  WriteCodes(Text(E("^[1mZ")));
  EXPECT_EQ(console.Model.AttrAt(3, 1), A(14, 0));

  // The saved position carries over.
  WriteCodes(Text(E("^[3;4H^[s")));
  WriteCodes(Text(E("^[10;10H")));
  WriteCodes(Text(E("^[uW")));
  EXPECT_EQ(console.Model.CharAt(4, 3), 'W');

  // A sequence never spans two calls; a code inside the open one has acted.
  WriteCodes(Text(E("^[5;1H^[`431")));
  WriteCodes("mV");
  EXPECT_EQ(RowTrimmed(5), "mV");
  EXPECT_EQ(console.Model.AttrAt(1, 5), A(4, 0));
}

// Texts of glyphs and colour codes alone that end before column 80 are drawn
// in one pass; a final ESC (a sequence left open, dropped without output)
// sends the same text down the character-by-character way. Both must leave
// the same screen, inside long work and outside it.
TEST_F(WriterTest, OnePassDrawingLeavesTheScreenOfTheFullWay) {
  struct Case {
    int column;
    std::string text;
  };
  const std::vector<Case> cases = {
      {1, "  `2(`0123`2) C:\\DOORS\\D00001.EXE *"},
      {1, "`r2green `r9 `r8black `%white `bblinking red `rx"},
      {1, "a final backquote`"},
      {1, "a final `r"},
      {1, "`zunknown `* codes do nothing"},
      {1, ""},
      {1, "`%"},
      {30, std::string("\x01\x02\x1a\xdb\xb0\x7f\x00 low and high glyphs", 27)},
      {1, std::string(79, 'a')},  // ends in column 79
      {2, std::string(79, 'b')},  // reaches column 80: wraps
      {70, "`2ten glyph`4s"},     // ends in column 79
      {71, "`2ten glyph`4s"},     // reaches column 80
      {1, "`2a`3b`4c`5d`6e`7f`8g`9h`0i`!j`@k`#l`$m`%n`bo`r2p"},
      {1, "clears: `c after"},
      {1, "\ttab, \abell, \bback"},
      // Codes whose characters the writer or the console would act on, and
      // texts read in words of eight bytes: ends and codes at their edges.
      {1, "`\rcode of a return, `r\tof a tab, ``2a backquote"},
      {1, "1234567"},
      {1, "1234567`2x"},
      {1, "12345678`"},
      {1, std::string("abcdefghijklmno\x01", 16)},
      {1, "abcdefghijklmno\n"},
  };
  for (const bool long_work : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text + (long_work ? " (long work)" : ""));
      ResetProgramState();
      for (int row = 0; row < 30; ++row) WriteCodesLn(Text("`3filler " + std::to_string(row)));
      ConSetColor(colour::kLightRed);
      ConGoto(c.column, 25);
      const Screen start = console.Model;
      const WriterState writer_before = writer_state;
      std::optional<ConLongWork> work;
      if (long_work) work.emplace();
      WriteCodesLn(Text(c.text));
      WriteCodes(Text(c.text));
      work.reset();
      const Screen one_pass = console.Model;

      console.Model = start;
      writer_state = writer_before;
      if (long_work) work.emplace();
      WriteCodesLn(Text(c.text + "\x1b"));
      WriteCodes(Text(c.text + "\x1b"));
      work.reset();
      EXPECT_EQ(console.Model, one_pass);
    }
  }
}

// Keeps every line a line feed ends, as the transcript makes it, and counts
// those handed over as the writer's characters rather than the whole row.
class LineKeeper final : public ConsoleBackend {
 public:
  void Present(const Screen& /*screen*/) override {}
  int ReadKey(const Screen& /*screen*/) override { return kKeyInputEnded; }
  void Bell() override {}
  void LineEnded(std::string_view row) override {
    if (row.size() < static_cast<std::size_t>(kScreenColumns)) ++given;
    lines.emplace_back();
    AppendRowText(lines.back(), row);
  }
  [[nodiscard]] bool TakesLineEnds() const override { return true; }
  std::vector<std::string> lines;
  int given = 0;
};

// A line of glyphs and colour codes written from column 1 reaches a back end
// that takes line ends as the characters the writer drew; a sequence in
// front that only saves the cursor sends the same text the full way, its row
// read back. Both must give the same lines and leave the same screen, inside
// long work and outside it.
TEST_F(WriterTest, ALineGivenAsItsGlyphsIsTheRowReadBack) {
  struct Case {
    int column;
    int row;
    std::string text;
    bool given;  // handed over as the writer's characters
  };
  const std::vector<Case> cases = {
      {1, 25, "  `2(`0123`2) C:\\DOORS\\D00001.EXE *", true},
      {1, 25, "`r2green `r9 `r8black `%white `bblinking red `rx", true},
      {1, 25, "a final backquote`", true},
      {1, 25, "a final `r", true},
      {1, 25, "`zunknown `* codes do nothing, `r\tnor a tab's", true},
      {1, 25, "", true},
      {1, 25, "`%", true},
      {1, 25, "trailing blanks   ", true},
      {1, 25, std::string("\x01\x02\x1a\xdb\xb0\x7f\x00 low and high glyphs \x00", 29), true},
      {1, 25, std::string(79, 'a'), true},   // ends in column 79
      {1, 25, std::string(80, 'b'), false},  // reaches column 80: wraps
      {1, 25, std::string(200, 'c'), false},
      {1, 25, "`2a`3b`4c`5d`6e`7f`8g`9h`0i`!j`@k`#l`$m`%n`bo`r2p", true},
      {1, 10, "over", false},               // the row's old text stays behind it
      {1, 10, std::string(60, 'o'), true},  // ... or is all written over
      {5, 25, "not from column 1", false},
      {1, 25, "clears: `c after", false},
      {1, 25, "\ttab, \abell, \bback", false},
      {1, 25, "a return\r and a line feed\n", false},
  };
  for (const bool long_work : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text + (long_work ? " (long work)" : ""));
      ResetProgramState();
      LineKeeper keeper;
      console.Backend = &keeper;
      for (int row = 0; row < 30; ++row) WriteCodesLn(Text("`3filler " + std::to_string(row)));
      ConSetColor(colour::kLightRed);
      ConGoto(c.column, c.row);
      const Screen start = console.Model;
      const WriterState writer_before = writer_state;
      keeper.lines.clear();
      keeper.given = 0;
      std::optional<ConLongWork> work;
      if (long_work) work.emplace();
      WriteCodesLn(Text(c.text));
      work.reset();
      const Screen given = console.Model;
      const std::vector<std::string> given_lines = keeper.lines;
      EXPECT_EQ(keeper.given > 0, c.given);

      console.Model = start;
      writer_state = writer_before;
      keeper.lines.clear();
      keeper.given = 0;
      if (long_work) work.emplace();
      WriteCodesLn(Text(E("^[s") + c.text));
      work.reset();
      EXPECT_EQ(keeper.given, 0);
      EXPECT_EQ(console.Model, given);
      EXPECT_EQ(keeper.lines, given_lines);
      console.Backend = nullptr;
    }
  }
}

// A run of numbered lines reaches a back end that takes line ends (here
// through the default that hands each line over) and the screen as the lines
// written one by one do, across the wrap of the numbers, in long work and
// outside it, with short runs and long ones.
TEST_F(WriterTest, NumberedLinesAreTheLinesWrittenOneByOne) {
  const Text before("  `2(`0");
  const Text after("`2) ");
  for (const bool long_work : {false, true}) {
    for (const std::size_t count :
         {std::size_t{3}, std::size_t{25}, std::size_t{26}, std::size_t{300}}) {
      SCOPED_TRACE(std::to_string(count) + (long_work ? " (long work)" : ""));
      const std::int16_t first = 32'700;
      ResetProgramState();
      LineKeeper run;
      console.Backend = &run;
      for (int row = 0; row < 30; ++row) WriteCodesLn(Text("`3filler " + std::to_string(row)));
      std::optional<ConLongWork> work;
      if (long_work) work.emplace();
      NumberedLines(before, after).WriteEmptyLn(first, count);
      work.reset();
      const Screen screen = console.Model;

      ResetProgramState();
      LineKeeper by_line;
      console.Backend = &by_line;
      for (int row = 0; row < 30; ++row) WriteCodesLn(Text("`3filler " + std::to_string(row)));
      if (long_work) work.emplace();
      for (std::size_t i = 0; i < count; ++i) {
        const auto number = static_cast<std::int16_t>(first + static_cast<int>(i));
        WriteCodesLn(Text("  `2(`0" + std::to_string(number) + "`2) "));
      }
      work.reset();
      EXPECT_EQ(run.lines, by_line.lines);
      EXPECT_TRUE(screen.cells == console.Model.cells);
      EXPECT_EQ(screen.attribute, console.Model.attribute);
      EXPECT_EQ(screen.row, console.Model.row);
      console.Backend = nullptr;
    }
  }
}

// A numbered line reaches the screen and a back end that takes line ends as
// WriteCodesLn of the whole text does: the same cells, the same lines and
// the attribute left, across the numbers' wrap and their carries, with the
// attribute at the start changing from line to line, and for texts the one
// pass does not take, that a row does not hold, or that the 255 of a Text
// cut.
TEST_F(WriterTest, NumberedLinesAreTheWholeTextsWritten) {
  struct Case {
    std::string before;
    std::string after;
    int column;  // where the cursor stands at the first line
  };
  const std::vector<Case> cases = {
      {"  `2(`0", "`2) ", 1},  // a listed line of 3RDPARTY.DAT
      {"  `2(`0", "`2) ", 9},
      {"`r1", "`", 1},  // ends inside a code: "`" takes the text's first character
      {"`", "x", 1},
      {"(`r", ")", 1},
      {"\t(", ")", 1},  // a control: the full way
      {std::string(120, 'b'), std::string(130, 'a'), 1},
  };
  // The lines in order: the screen at the end shows those after the clear
  // and the lines of more than a row.
  std::vector<std::pair<std::int16_t, std::string>> lines = {
      {5, "clears: `c after"},
      {6, std::string(73, 'w')},  // "  (6) " and it reach column 79 of 80
      {7, std::string(74, 'v')},  // ... and column 80: it wraps
      {7, std::string(300, 'x') + "`4"},
  };
  const std::vector<std::string> texts = {
      "C:\\DOORS\\D00001\\D00001.EXE *",
      "`2Door `0%00001 `2of this BBS `%(1)",
      "",
      "`r4on red `r0 and back",
      "a final backquote`",
      std::string("\x01\x02 low and high glyphs \xdb\xb0", 25),
      "a tab\there",
  };
  const std::vector<std::int16_t> numbers = {
      8, 9, 10, 11, 99, 100, 32'766, 32'767, -32'768, -32'767, -11, -10, -9, -1, 0, 1, 1, 2};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    lines.emplace_back(numbers[i], texts[i % texts.size()]);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + "|" + c.after);
    ResetProgramState();
    LineKeeper numbered;
    console.Backend = &numbered;
    ConGoto(c.column, 25);
    {
      NumberedLines numbered_lines{Text(c.before), Text(c.after)};
      ConLongWork work;
      for (const auto& [number, text] : lines) numbered_lines.WriteLn(number, text);
    }
    const Screen screen = console.Model;

    ResetProgramState();
    LineKeeper whole;
    console.Backend = &whole;
    ConGoto(c.column, 25);
    {
      ConLongWork work;
      for (const auto& [number, text] : lines) {
        WriteCodesLn(Text(c.before + std::to_string(number) + c.after + text));
      }
    }
    EXPECT_EQ(numbered.lines, whole.lines);
    EXPECT_EQ(screen, console.Model);
    console.Backend = nullptr;
  }
}

TEST_F(WriterTest, WriteCodesLnEndsTheLineAlsoInsideASequence) {
  WriteCodesLn("");
  EXPECT_EQ(ConRow(), 2);
  EXPECT_EQ(ConColumn(), 1);
  EXPECT_EQ(RowTrimmed(1), "");
  WriteCodesLn(Text(E("AB^[31")));
  EXPECT_EQ(RowTrimmed(2), "AB");
  EXPECT_EQ(ConRow(), 3);
  EXPECT_EQ(ConColumn(), 1);
}

// Texts from the host's files reach the writer unchecked: whatever bytes they
// hold, the writer ends and the cursor stays on the screen.
TEST_F(WriterTest, HostileTextsEndWithTheCursorOnTheScreen) {
  const std::string fixed[] = {
      E("^]0;title\x07 after"),
      E("^[?25h^[6n^[>c^[=^[[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20"),
      E("^[99;99H^[99A^[99B^[99C^[99D^[0;0f^[u"),
      std::string("\x00\x01\x07\x08\x0a\x0b\x0d\x7f\xff", 9),
      std::string(255, '\t'),
      std::string(255, '\x1b'),
      std::string(255, '`'),
      E(std::string(254, '^') + "["),
  };
  for (const std::string& text : fixed) {
    WriteCodes(Text(text));
    EXPECT_GE(ConColumn(), 1);
    EXPECT_LE(ConColumn(), kScreenColumns);
    EXPECT_GE(ConRow(), 1);
    EXPECT_LE(ConRow(), kScreenRows);
  }

  // Random texts weighted towards the markup.
  const std::string markup = E("^^^[[[;;0123456789mJHfABCDKksun`r`c\t\f\r\n\x0e\x08");
  std::mt19937 random(20261222);
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 256, ' ');
    for (char& c : text) {
      c = random() % 4 == 0 ? static_cast<char>(random() % 256) : markup[random() % markup.size()];
    }
    WriteCodes(Text(text));
    ASSERT_GE(ConColumn(), 1) << round;
    ASSERT_LE(ConColumn(), kScreenColumns) << round;
    ASSERT_GE(ConRow(), 1) << round;
    ASSERT_LE(ConRow(), kScreenRows) << round;
  }
}

TEST_F(WriterTest, TabEndsWhileOutputIsSuppressed) {
  ConGoto(3, 1);
  {
    IoCheckOff off;
    SetIoError(DosError::kDiskWrite, "test");
    WriteCodes("\tA\t");
    EXPECT_EQ(TakeIoResult(), DosError::kDiskWrite);
  }
  EXPECT_EQ(ConColumn(), 3);
  EXPECT_EQ(RowTrimmed(1), "");
}

}  // namespace
}  // namespace vedadudu
