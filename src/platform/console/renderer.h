// The renderer: from the frame the terminal shows to the bytes that make it
// show the screen model. It is a pure function so that every byte it sends
// can be read in a test; only the terminal back end writes the result.
//
// Every cell byte goes out as its CP437 glyph in the terminal's character set
// (platform/console/glyph_set.h), so whatever a cell holds (ESC, BEL, a C1
// byte) can never act on the real terminal: the only control sequences that
// reach it are the renderer's own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/console/glyph_set.h"
#include "platform/console/screen.h"

namespace vedadudu {

// What a terminal offers for drawing the model, as terminfo describes it.
// Cursor moves and colours are the ANSI (ECMA-48) sequences that every
// terminal of this kind understands; the strings below are those that differ
// between terminals. An empty string means the terminal lacks the feature.
// Every string is without terminfo's delay marks (tputs takes them out).
//
// A terminal with fewer than 8 colours draws with the attributes it has
// instead: a bright foreground as bold, a coloured background (the edit
// field's blue) as reverse video, blink as blink; everything else plain.
struct TerminalCaps {
  int colours = 8;                  // terminfo colors: 16 or more gives bright colours 8-15
  bool has_bold = true;             // bold
  bool has_reverse = true;          // rev
  bool has_blink = true;            // blink
  bool back_colour_erase = true;    // bce: a clear fills with the current background
  bool last_cell_scrolls = false;   // am without xenl: writing row 25 column 80 scrolls
  std::string clear_screen;         // clear (cursor home, whole screen erased)
  std::string hide_cursor;          // civis
  std::string show_cursor;          // cnorm
  std::string very_visible_cursor;  // cvvis: the block for terminals without DECSCUSR
  std::string line_cursor;          // DECSCUSR underline (terminfo Ss with 3)
  std::string block_cursor;         // DECSCUSR block (Ss with 1)
  std::string reset_cursor_shape;   // Se, the terminal's own cursor shape
  std::string reset_attributes;     // sgr0
  GlyphSet glyphs;                  // the cells' glyphs in the locale's character set
};

// The fixed description of xterm-256color used where no terminfo is read.
[[nodiscard]] TerminalCaps XtermCaps();

// What the terminal shows after a render: its cells as the model had them
// (on a terminal without colours, with the attributes as drawn there),
// where its cursor stands and the state the renderer left it in. Unknown
// parts (0 or none) are never assumed.
struct TerminalFrame {
  std::array<std::uint8_t, kScreenBytes> cells{};
  int column = 0;  // 1-based; 0 when unknown (after a write in column 80)
  int row = 0;
  std::optional<std::uint8_t> attribute;  // the DOS attribute of the SGR in force
  std::optional<CursorShape> cursor;      // the cursor as shown (kHidden: invisible)
  std::optional<CursorShape> shape_sent;  // the last DECSCUSR shape sent
};

struct Rendered {
  std::string bytes;
  TerminalFrame frame;  // the terminal once `bytes` are written
};

// The rows of the model a terminal shows, from its top row down: `rows` rows
// from model row `first_row` on. A terminal of 25 rows or more shows the
// whole model at its top left; one of 24 rows shows rows 1 to 24 or 2 to 25.
struct ScreenWindow {
  int first_row = 1;
  int rows = kScreenRows;
  friend bool operator==(const ScreenWindow&, const ScreenWindow&) = default;
};

// The fewest rows a terminal may have to show the model through a window.
inline constexpr int kLeastWindowRows = kScreenRows - 1;

// The window a terminal of `terminal_rows` rows (at least kLeastWindowRows)
// shows `screen` through. On 24 rows it follows the cursor, as the DOS
// screen's own scrolling would: rows 2 to 25 while the cursor stands on row
// 25, or row 25 holds drawn text and the cursor is below row 1 (a listing
// that scrolled, a prompt at the bottom); rows 1 to 24 otherwise, so a
// cleared screen starts at its top again.
[[nodiscard]] ScreenWindow WindowOnto(const Screen& screen, int terminal_rows);

// The bytes that take the terminal from `last` (none: an unknown screen, as at
// the start, after a resize or a move of the window) to the rows of `next`
// in `window`. Only cells that look different are sent; an unknown screen is
// cleared first with the background most of its blank cells have, and blank
// cells of that background are skipped. When clearing costs fewer bytes than
// the changes, the screen is cleared anyway. A cursor outside the window is
// hidden. The frame holds the terminal's rows: row 1 is the window's first.
[[nodiscard]] Rendered RenderScreen(const std::optional<TerminalFrame>& last, const Screen& next,
                                    const TerminalCaps& caps, ScreenWindow window = {});

// The SGR sequence that changes the terminal's colours from `from` (none:
// unknown) to the DOS attribute `to`; empty when nothing changes.
[[nodiscard]] std::string SgrChange(std::optional<std::uint8_t> from, std::uint8_t to,
                                    const TerminalCaps& caps);

// The screen printed as lines of coloured text for the terminal's normal
// screen, so that it stays readable after the program has ended: trailing
// blanks of each row and trailing blank rows are left out, and each line ends
// with the attributes reset and CR LF.
[[nodiscard]] std::string RenderLastScreen(const Screen& screen, const TerminalCaps& caps);

}  // namespace vedadudu
