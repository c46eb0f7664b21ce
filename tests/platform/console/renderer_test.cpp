#include "platform/console/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "output/writer.h"
#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/console/terminal_session.h"
#include "test_support.h"

namespace vedadudu {
namespace {

constexpr std::uint8_t kGrey = Screen::kStartAttribute;  // light grey on black

void Put(Screen& s, int x, int y, std::uint8_t ch, std::uint8_t attr = kGrey) {
  s.cells[Screen::Offset(x, y)] = ch;
  s.cells[Screen::Offset(x, y) + 1] = attr;
}

Screen HiddenCursorScreen() {
  Screen s;
  s.shape = CursorShape::kHidden;
  return s;
}

// Fails for any byte that could act on the terminal other than the CSI
// sequences the renderer writes itself and the moves CR, LF and BS.
void ExpectOnlyOwnControls(const std::string& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b == 0x1B) {
      ASSERT_LT(i + 1, out.size());
      ASSERT_EQ(out[i + 1], '[') << "at " << i;
      std::size_t j = i + 2;
      while (j < out.size() && (out[j] < 0x40 || out[j] > 0x7E)) ++j;
      ASSERT_LT(j, out.size()) << "unfinished sequence at " << i;
      i = j;
    } else if (b < 0x20 || b == 0x7F) {
      ASSERT_TRUE(b == '\r' || b == '\n' || b == '\b') << "control byte " << int{b} << " at " << i;
    } else if (b >= 0x80) {
      // UTF-8: a lead byte, its continuation bytes, and no C1 control.
      const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
      ASSERT_GE(b, 0xC2) << "at " << i;
      ASSERT_LE(i + static_cast<std::size_t>(extra), out.size() - 1);
      for (int k = 1; k <= extra; ++k) {
        ASSERT_EQ(static_cast<unsigned char>(out[i + k]) & 0xC0, 0x80) << "at " << i;
      }
      ASSERT_FALSE(b == 0xC2 && static_cast<unsigned char>(out[i + 1]) < 0xA0) << "C1 at " << i;
      i += static_cast<std::size_t>(extra);
    }
  }
}

class RendererTest : public ::testing::Test {
 protected:
  // The frame of a blank screen with a hidden cursor, already on the terminal.
  TerminalFrame BlankShown() {
    return RenderScreen(std::nullopt, HiddenCursorScreen(), caps).frame;
  }
  TerminalCaps caps = XtermCaps();
};

TEST_F(RendererTest, FirstFrameClearsOnceWithTheMajorityBackground) {
  EXPECT_EQ(RenderScreen(std::nullopt, HiddenCursorScreen(), caps).bytes,
            "\x1b[?25l\x1b[0;37;40m\x1b[H\x1b[2J");
  Screen blue = HiddenCursorScreen();
  blue.cells = Screen::BlankCells(MakeAttribute(colour::kWhite, colour::kBlue, false));
  Put(blue, 1, 1, 'x');
  EXPECT_EQ(RenderScreen(std::nullopt, blue, caps).bytes,
            "\x1b[?25l\x1b[0;97;44m\x1b[H\x1b[2J\x1b[37;40mx");
}

TEST_F(RendererTest, OnlyChangedCellsAreSent) {
  const TerminalFrame shown = BlankShown();
  Screen s = HiddenCursorScreen();
  EXPECT_EQ(RenderScreen(shown, s, caps).bytes, "");
  Put(s, 10, 5, 'X');
  const Rendered one = RenderScreen(shown, s, caps);
  EXPECT_EQ(one.bytes, "\x1b[5;10HX");
  EXPECT_EQ(RenderScreen(one.frame, s, caps).bytes, "");
  Put(s, 10, 5, 'Y');
  EXPECT_EQ(RenderScreen(one.frame, s, caps).bytes, "\bY");
  // A blank that differs only in its foreground looks the same.
  Screen other_fore = HiddenCursorScreen();
  other_fore.cells = Screen::BlankCells(MakeAttribute(colour::kGreen, 0, true));
  EXPECT_EQ(RenderScreen(shown, other_fore, caps).bytes, "");
}

TEST_F(RendererTest, CursorMovesAreTheCheapest) {
  struct Case {
    int x1, y1, x2, y2;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {10, 5, 13, 5, "\x1b[5;10HA  B"},        // rewriting two blanks beats a move
      {10, 5, 21, 5, "\x1b[5;10HA\x1b[10CB"},  // cursor right
      {10, 5, 1, 6, "\x1b[5;10HA\r\nB"},       // start of the next row
      {10, 5, 11, 7, "\x1b[5;10HA\n\nB"},      // straight down
      {10, 5, 4, 5, "\x1b[5;10HA\x1b[7DB"},    // back on the same row
      {80, 5, 2, 6, "\x1b[5;80HA\x1b[6;2HB"},  // after column 80 the position is unknown
      {1, 1, 2, 1, "AB"},
  };
  for (const Case& c : cases) {
    Screen s = HiddenCursorScreen();
    Put(s, c.x1, c.y1, 'A');
    Put(s, c.x2, c.y2, 'B');
    if (c.x2 < c.x1 && c.y2 == c.y1) {
      // Drawn in screen order B comes first; move A's test to two renders.
      Screen first = HiddenCursorScreen();
      Put(first, c.x1, c.y1, 'A');
      const Rendered a = RenderScreen(BlankShown(), first, caps);
      EXPECT_EQ(a.bytes + RenderScreen(a.frame, s, caps).bytes, c.bytes);
      continue;
    }
    EXPECT_EQ(RenderScreen(BlankShown(), s, caps).bytes, c.bytes) << c.x1 << "," << c.y1;
  }
}

TEST_F(RendererTest, ColourIsSentOnlyWhenTheAttributeChanges) {
  Screen s = HiddenCursorScreen();
  const std::uint8_t red_on_blue = MakeAttribute(colour::kRed, colour::kBlue, false);
  const std::uint8_t yellow_on_blue = MakeAttribute(colour::kYellow, colour::kBlue, false);
  int x = 1;
  for (const char c : std::string("abcd"))
    Put(s, x++, 2, static_cast<std::uint8_t>(c), red_on_blue);
  Put(s, x++, 2, 'e', yellow_on_blue);
  Put(s, x++, 2, ' ', red_on_blue);  // a blank needs only its background
  Put(s, x++, 2, 'f', MakeAttribute(colour::kYellow, colour::kBlue, true));
  EXPECT_EQ(RenderScreen(BlankShown(), s, caps).bytes, "\n\x1b[31;44mabcd\x1b[93me \x1b[5mf");
}

TEST_F(RendererTest, DosColoursInAnsiOrder) {
  struct Case {
    int fore, back;
    bool blink;
    std::string with_16, with_8;
  };
  const std::vector<Case> cases = {
      {colour::kBlack, colour::kBlack, false, "\x1b[0;30;40m", "\x1b[0;30;40m"},
      {colour::kBlue, colour::kRed, false, "\x1b[0;34;41m", "\x1b[0;34;41m"},
      {colour::kRed, colour::kBlue, false, "\x1b[0;31;44m", "\x1b[0;31;44m"},
      {colour::kCyan, colour::kBrown, false, "\x1b[0;36;43m", "\x1b[0;36;43m"},
      {colour::kBrown, colour::kCyan, false, "\x1b[0;33;46m", "\x1b[0;33;46m"},
      {colour::kLightGrey, colour::kMagenta, true, "\x1b[0;5;37;45m", "\x1b[0;5;37;45m"},
      {colour::kDarkGrey, colour::kGreen, false, "\x1b[0;90;42m", "\x1b[0;1;30;42m"},
      {colour::kLightBlue, colour::kBlack, false, "\x1b[0;94;40m", "\x1b[0;1;34;40m"},
      {colour::kLightRed, colour::kBlack, false, "\x1b[0;91;40m", "\x1b[0;1;31;40m"},
      {colour::kYellow, colour::kBlack, true, "\x1b[0;5;93;40m", "\x1b[0;1;5;33;40m"},
      {colour::kWhite, colour::kLightGrey, false, "\x1b[0;97;47m", "\x1b[0;1;37;47m"},
  };
  TerminalCaps eight = caps;
  eight.colours = 8;
  for (const Case& c : cases) {
    const std::uint8_t attr = MakeAttribute(c.fore, c.back, c.blink);
    EXPECT_EQ(SgrChange(std::nullopt, attr, caps), c.with_16) << c.fore << "/" << c.back;
    EXPECT_EQ(SgrChange(std::nullopt, attr, eight), c.with_8) << c.fore << "/" << c.back;
  }
  const std::uint8_t brown = MakeAttribute(colour::kBrown, 0, false);
  const std::uint8_t yellow = MakeAttribute(colour::kYellow, 0, false);
  EXPECT_EQ(SgrChange(brown, yellow, eight), "\x1b[1m");
  EXPECT_EQ(SgrChange(yellow, brown, eight), "\x1b[22m");
  EXPECT_EQ(SgrChange(brown, yellow, caps), "\x1b[93m");
  EXPECT_EQ(SgrChange(MakeAttribute(colour::kBrown, 0, true), brown, caps), "\x1b[25m");
  EXPECT_EQ(SgrChange(brown, brown, caps), "");
}

TEST_F(RendererTest, CursorVisibilityAndShape) {
  Screen s;
  s.column = 3;
  s.row = 4;
  Rendered r = RenderScreen(std::nullopt, s, caps);
  EXPECT_EQ(r.bytes, "\x1b[0;37;40m\x1b[H\x1b[2J\x1b[4;3H\x1b[?12l\x1b[?25h\x1b[3 q");
  struct Step {
    CursorShape shape;
    std::string bytes;
  };
  const std::vector<Step> steps = {
      {CursorShape::kBlock, "\x1b[1 q"},
      {CursorShape::kBlock, ""},
      {CursorShape::kHidden, "\x1b[?25l"},
      {CursorShape::kLine, "\x1b[?12l\x1b[?25h\x1b[3 q"},  // showing may reset the shape
  };
  for (const Step& step : steps) {
    s.shape = step.shape;
    r = RenderScreen(r.frame, s, caps);
    EXPECT_EQ(r.bytes, step.bytes) << static_cast<int>(step.shape);
  }
  s.column = 1;
  s.row = 1;
  EXPECT_EQ(RenderScreen(r.frame, s, caps).bytes, "\x1b[H");
}

TEST_F(RendererTest, CursorShapeWithoutDecscusr) {
  TerminalCaps linux_console = caps;
  linux_console.colours = 8;
  linux_console.line_cursor.clear();
  linux_console.block_cursor.clear();
  linux_console.show_cursor = "\x1b[?25h\x1b[?0c";
  linux_console.very_visible_cursor = "\x1b[?25h\x1b[?8c";
  Screen s;
  Rendered r = RenderScreen(std::nullopt, s, linux_console);
  EXPECT_EQ(r.bytes, "\x1b[0;37;40m\x1b[H\x1b[2J\x1b[?25h\x1b[?0c");
  s.shape = CursorShape::kBlock;
  r = RenderScreen(r.frame, s, linux_console);
  EXPECT_EQ(r.bytes, "\x1b[?25h\x1b[?8c");
}

TEST_F(RendererTest, ControlBytesInCellsAreShownAsGlyphs) {
  Screen s = HiddenCursorScreen();
  const std::uint8_t cells[] = {27, 7, 0x9B, 0, 13, 10, 8, 'A'};
  int x = 1;
  for (const std::uint8_t c : cells) Put(s, x++, 1, c);
  const std::string out = RenderScreen(BlankShown(), s, caps).bytes;
  EXPECT_EQ(out, "←•¢ ♪◙◘A");

  // Every byte in every attribute, on both kinds of terminal.
  Screen all = HiddenCursorScreen();
  for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
    all.cells[static_cast<std::size_t>(i) * 2] = static_cast<std::uint8_t>(i);
    all.cells[static_cast<std::size_t>(i) * 2 + 1] = static_cast<std::uint8_t>(i * 7);
  }
  TerminalCaps eight = caps;
  eight.colours = 8;
  ExpectOnlyOwnControls(RenderScreen(std::nullopt, all, caps).bytes);
  ExpectOnlyOwnControls(RenderScreen(std::nullopt, all, eight).bytes);
  ExpectOnlyOwnControls(RenderScreen(BlankShown(), all, caps).bytes);
}

// A terminal with fewer than 8 colours (vt100, vt220) gets attributes: bright
// as bold, a coloured background as reverse video, blink; the rest plain.
TEST_F(RendererTest, WithoutColoursAttributesStandInForThem) {
  TerminalCaps mono = caps;
  mono.colours = 0;
  Screen s = HiddenCursorScreen();
  Put(s, 1, 1, 'a');
  Put(s, 2, 1, 'B', MakeAttribute(colour::kWhite, colour::kBlack, false));
  Put(s, 3, 1, 'C', MakeAttribute(colour::kWhite, colour::kBlue, false));  // the edit field
  Put(s, 4, 1, 'd', MakeAttribute(colour::kGreen, colour::kBlack, false));
  Put(s, 5, 1, 'e', MakeAttribute(colour::kRed, colour::kBlack, true));
  Put(s, 6, 1, ' ', MakeAttribute(colour::kWhite, colour::kBlue, false));
  const Rendered first = RenderScreen(std::nullopt, s, mono);
  EXPECT_EQ(first.bytes,
            "\x1b[?25l\x1b[0m\x1b[H\x1b[2Ja\x1b[0;1mB\x1b[0;1;7mC\x1b[0md\x1b[0;5me\x1b[0;1;7m ");

  // The clear leaves the plain blanks right, with or without bce.
  TerminalCaps mono_without_bce = mono;
  mono_without_bce.back_colour_erase = false;
  EXPECT_EQ(RenderScreen(std::nullopt, s, mono_without_bce).bytes, first.bytes);

  // Green and grey look the same there: changing one to the other costs nothing.
  Screen grey = s;
  Put(grey, 4, 1, 'd');
  EXPECT_EQ(RenderScreen(first.frame, grey, mono).bytes, "");

  // What the terminal lacks is left out.
  mono.has_reverse = false;
  mono.has_blink = false;
  EXPECT_EQ(RenderScreen(std::nullopt, s, mono).bytes,
            "\x1b[?25l\x1b[0m\x1b[H\x1b[2Ja\x1b[0;1mBC\x1b[0mde");
  EXPECT_EQ(RenderLastScreen(s, mono),
            "\x1b[0ma\x1b[0;1mBC\x1b[0mde" + mono.reset_attributes + "\r\n");
}

// Under an 8-bit character set, a glyph the set lacks goes out as an ASCII
// look-alike, and no byte in 0x80-0x9F is ever sent: a terminal of that set
// takes it as a C1 control (0x9B "6n" would ask for the cursor position).
TEST_F(RendererTest, AnEightBitCharacterSetNeverGetsAC1Byte) {
  Screen s = HiddenCursorScreen();
  const std::uint8_t cells[] = {251, 219, 130, 0xBE, '6', 'n', 27};
  int x = 1;
  for (const std::uint8_t c : cells) Put(s, x++, 1, c);
  TerminalCaps latin1 = caps;
  latin1.glyphs = GlyphSet::ForCharset("ISO-8859-1");
  EXPECT_EQ(RenderScreen(BlankShown(), s, latin1).bytes, "v#\xe9+6n<");

  Screen all = HiddenCursorScreen();
  for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
    all.cells[static_cast<std::size_t>(i) * 2] = static_cast<std::uint8_t>(i);
    all.cells[static_cast<std::size_t>(i) * 2 + 1] = static_cast<std::uint8_t>(i * 7);
  }
  for (const char* codeset : {"ANSI_X3.4-1968", "ISO-8859-1", "KOI8-R"}) {
    TerminalCaps eight_bit = caps;
    eight_bit.glyphs = GlyphSet::ForCharset(codeset);
    for (const std::string& out :
         {RenderScreen(std::nullopt, all, eight_bit).bytes, RenderLastScreen(all, eight_bit)}) {
      for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(out[i]);
        ASSERT_FALSE(b >= 0x80 && b <= 0x9F) << codeset << ": byte " << int{b} << " at " << i;
      }
    }
  }
}

// A line from a host file may hold terminal sequences of its own: an OSC
// title, a clipboard write, a cursor report request. Through the writer and
// the renderer they reach the terminal only as glyphs.
TEST_F(RendererTest, HostileHostLinesReachTheTerminalAsGlyphs) {
  ResetProgramState();
  WriteCodesLn("\x1b]0;owned\x07\x1b]52;c;ZWNobyBvd25lZA==\x07");
  WriteCodesLn(
      "\x1bP$q\x1b\\ \x9b"
      "6n \x1b[6n\x1b[?1049l\x1b[5nDone");
  WriteCodesLn(Text(std::string("\x00\x05\x0e\x0f\x18\x1a\x7f", 7)));
  const std::string out = RenderScreen(std::nullopt, console.Model, caps).bytes;
  ExpectOnlyOwnControls(out);
  for (const char* sequence : {"\x1b]", "\x1bP", "\x1b[6n", "\x1b[?1049l"}) {
    EXPECT_EQ(out.find(sequence), std::string::npos) << ::testing::PrintToString(sequence);
  }
  EXPECT_NE(out.find("←0;owned"), std::string::npos);
  ResetProgramState();
}

TEST_F(RendererTest, WithoutBackColourEraseEveryCellIsDrawn) {
  caps.back_colour_erase = false;
  const std::string out = RenderScreen(std::nullopt, HiddenCursorScreen(), caps).bytes;
  EXPECT_GE(std::count(out.begin(), out.end(), ' '), kScreenColumns * kScreenRows);
}

TEST_F(RendererTest, LastCellIsLeftAloneWhereWritingItScrolls) {
  caps.last_cell_scrolls = true;
  Screen s = HiddenCursorScreen();
  Put(s, 79, 25, 'a');
  Put(s, 80, 25, 'b');
  EXPECT_EQ(RenderScreen(BlankShown(), s, caps).bytes, "\x1b[25;79Ha");
}

TEST(ScreenWindowTest, TwentyFourRowsFollowTheCursor) {
  const std::uint8_t blue = MakeAttribute(colour::kWhite, colour::kBlue, false);
  struct Case {
    const char* what;
    int cursor_row;
    std::uint8_t row_25_char;  // 0: nothing drawn there
    std::uint8_t row_25_attr;
    int first_row;
  };
  const Case cases[] = {
      {"a cleared screen", 1, 0, kGrey, 1},
      {"text down to row 24", 24, 0, kGrey, 1},
      {"the cursor on row 25", 25, 0, kGrey, 2},
      {"text on row 25, the cursor above", 10, 'x', kGrey, 2},
      {"a blank field on row 25", 10, ' ', blue, 2},
      {"text on row 25, the cursor on row 1", 1, 'x', kGrey, 1},
  };
  for (const Case& c : cases) {
    Screen s;
    s.row = c.cursor_row;
    if (c.row_25_char != 0) Put(s, 5, 25, c.row_25_char, c.row_25_attr);
    EXPECT_EQ(WindowOnto(s, 24), (ScreenWindow{c.first_row, 24})) << c.what;
    EXPECT_EQ(WindowOnto(s, 25), ScreenWindow{}) << c.what;
    EXPECT_EQ(WindowOnto(s, 60), ScreenWindow{}) << c.what;
  }
}

TEST_F(RendererTest, AWindowDrawsItsRowsFromTheTerminalsTop) {
  Screen s;
  Put(s, 1, 1, 'T');
  Put(s, 1, 2, 'a');
  Put(s, 80, 25, 'z');
  s.row = 25;
  s.column = 3;
  caps.last_cell_scrolls = true;
  const Rendered r = RenderScreen(std::nullopt, s, caps, {2, 24});
  // Row 2 on the top row, row 25 on the 24th (its last cell left alone, as
  // writing it would scroll), nothing addressed below, the cursor on row 24.
  EXPECT_EQ(r.bytes.find('T'), std::string::npos) << r.bytes;
  EXPECT_EQ(r.bytes.find('z'), std::string::npos) << r.bytes;
  EXPECT_EQ(r.frame.cells[Screen::Offset(1, 1)], 'a');
  EXPECT_EQ(r.bytes.find("\x1b[25"), std::string::npos) << r.bytes;
  EXPECT_EQ(r.frame.row, 24);
  EXPECT_EQ(r.frame.column, 3);
  ExpectOnlyOwnControls(r.bytes);
  // Unchanged, the window costs nothing; a change lands on its row.
  EXPECT_EQ(RenderScreen(r.frame, s, caps, {2, 24}).bytes, "");
  Put(s, 1, 25, 'y');
  EXPECT_EQ(RenderScreen(r.frame, s, caps, {2, 24}).bytes, "\ry ");
  // The cursor outside the window is hidden.
  s.row = 1;
  const Rendered above = RenderScreen(r.frame, s, caps, {2, 24});
  EXPECT_NE(above.bytes.find(caps.hide_cursor), std::string::npos) << above.bytes;
}

TEST_F(RendererTest, LastScreenAsColouredLines) {
  Screen s;
  const std::uint8_t green = MakeAttribute(colour::kGreen, 0, false);
  Put(s, 1, 1, 'H', green);
  Put(s, 2, 1, 'i', green);
  Put(s, 4, 1, '!');
  Put(s, 2, 3, ascii::kCheckMark, green);
  EXPECT_EQ(RenderLastScreen(s, caps),
            "\x1b[0;32;40mHi \x1b[37m!\x1b(B\x1b[m\r\n"
            "\r\n"
            "\x1b[0;37;40m \x1b[32m\xe2\x88\x9a\x1b(B\x1b[m\r\n");
  EXPECT_EQ(RenderLastScreen(Screen{}, caps), "");
}

class RendererMenuTest : public test::ProgramTest {};

void Coloured(int c, std::string_view text) {
  ConSetColor(c);
  ConWrite(text);
}

// The installer's menu as the program draws it, in its colours.
void DrawMenu() {
  ConSetBack(0);
  ConSetColor(colour::kGreen);
  ConClear();
  ConGoto(1, 3);
  ConWrite("              ");
  Coloured(colour::kGreen, "-=-=-=-=");
  for (const auto& [first, rest] : {std::pair{"Z", "ORBO "}, {"P", "LUM'S "}, {"C", "ONFIG "}}) {
    Coloured(colour::kLightGreen, first);
    Coloured(colour::kGreen, rest);
  }
  Coloured(colour::kWhite, "V1.0");
  Coloured(colour::kGreen, "=-=-=-=-");
  const std::pair<const char*, const char*> items[] = {
      {"I", ")nstall Zorbo Plum's Hoopalay to LORD's I G M Section"},
      {"U", ")ninstall Zorbo Plum's Hoopalay from LORD's I G M Section"},
      {"Q", ")uit To Dos"}};
  int row = 5;
  for (const auto& [key, rest] : items) {
    ConGoto(1, row++);
    Coloured(colour::kGreen, "  (");
    Coloured(colour::kLightGreen, key);
    Coloured(colour::kGreen, rest);
  }
  ConGoto(1, 9);
  Coloured(colour::kLightGreen, "  Current Directory is ");
  Coloured(colour::kWhite, "/opt/hoopalay/");
  Coloured(colour::kLightGreen, ".");
  ConGoto(1, 10);
  console.Model.shape = CursorShape::kHidden;
}

TEST_F(RendererMenuTest, FirstMenuCostsWellUnderEightHundredBytes) {
  DrawMenu();
  const TerminalCaps caps = XtermCaps();
  const Rendered menu = RenderScreen(std::nullopt, console.Model, caps);
  const TerminalDescription xterm = XtermDescription();
  const std::size_t total =
      xterm.enter_full_screen.size() + xterm.keypad_on.size() + menu.bytes.size();
  RecordProperty("menu_bytes", static_cast<int>(total));
  EXPECT_LT(total, 800u);
  ExpectOnlyOwnControls(menu.bytes);

  // The chooser's check mark costs a move, a colour and the glyph.
  ConGoto(1, 5);
  ConWriteChar(ascii::kCheckMark);
  const Rendered mark = RenderScreen(menu.frame, console.Model, caps);
  EXPECT_EQ(mark.bytes, "\x1b[5H\xe2\x88\x9a");

  // Drawing the same menu again sends nothing.
  DrawMenu();
  ConGoto(1, 5);
  ConWriteChar(ascii::kCheckMark);
  EXPECT_EQ(RenderScreen(mark.frame, console.Model, caps).bytes, "");

  // Clearing the screen is cheaper than blanking every cell.
  ConSetBack(colour::kBlue);
  ConClear();
  const std::string cleared = RenderScreen(mark.frame, console.Model, caps).bytes;
  EXPECT_NE(cleared.find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_LT(cleared.size(), 30u);
}

}  // namespace
}  // namespace vedadudu
