#include "platform/console/renderer.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>

namespace vedadudu {

namespace {

constexpr std::string_view kCsi = "\x1b[";

constexpr int kSgrReset = 0;
constexpr int kSgrBold = 1;
constexpr int kSgrBlink = 5;
constexpr int kSgrReverse = 7;
constexpr int kSgrNormalIntensity = 22;
constexpr int kSgrBlinkOff = 25;
constexpr int kSgrForeground = 30;
constexpr int kSgrBackground = 40;
constexpr int kSgrBrightForeground = 90;
constexpr int kBrightColours = 16;  // terminals with this many colours have SGR 90-97
constexpr int kLeastColours = 8;    // fewer: attributes instead of colours

bool HasBright(const TerminalCaps& caps) { return caps.colours >= kBrightColours; }
bool Monochrome(const TerminalCaps& caps) { return caps.colours < kLeastColours; }

int ForegroundParameter(int fore, const TerminalCaps& caps) {
  const int base = (fore >= 8 && HasBright(caps)) ? kSgrBrightForeground : kSgrForeground;
  return base + kAnsiDosColour[fore & 7];
}

// Bright foregrounds become bold where the terminal has only 8 colours.
bool NeedsBold(std::uint8_t attr, const TerminalCaps& caps) {
  return !HasBright(caps) && AttrFore(attr) >= 8;
}

bool Blinks(std::uint8_t attr, const TerminalCaps& caps) {
  return caps.has_blink && AttrBlink(attr);
}

// On a terminal without colours, the attribute as it can be shown there:
// white for bold, a light grey background for reverse video, else light grey
// on black. The renderer draws such a terminal from these alone, so that two
// attributes that look the same there cost no change.
std::uint8_t MonochromeAttribute(std::uint8_t attr, const TerminalCaps& caps) {
  const bool bold = caps.has_bold && AttrFore(attr) >= 8;
  const bool reverse = caps.has_reverse && AttrBack(attr) != colour::kBlack;
  return MakeAttribute(bold ? colour::kWhite : colour::kLightGrey,
                       reverse ? colour::kLightGrey : colour::kBlack, Blinks(attr, caps));
}

Screen MonochromeScreen(const Screen& screen, const TerminalCaps& caps) {
  Screen shown = screen;
  for (std::size_t at = 1; at < kScreenBytes; at += 2) {
    shown.cells[at] = MonochromeAttribute(shown.cells[at], caps);
  }
  return shown;
}

void AppendNumber(std::string& out, int n) {
  std::array<char, 12> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
  out.append(digits.data(), end);
}

// The parameters of one SGR sequence: at most five.
class SgrParameters {
 public:
  void push_back(int p) { values_[size_++] = p; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] std::span<const int> view() const { return {values_.data(), size_}; }

 private:
  std::array<int, 5> values_{};
  std::size_t size_ = 0;
};

std::string SgrOf(const SgrParameters& parameters) {
  std::string s(kCsi);
  bool first = true;
  for (const int p : parameters.view()) {
    if (!first) s += ';';
    first = false;
    AppendNumber(s, p);
  }
  s += 'm';
  return s;
}

// A monochrome attribute (MonochromeAttribute) as attributes only, from a
// reset: the one form every such terminal knows (a VT100 has no SGR 22 or 27).
std::string SgrMonochrome(std::uint8_t to) {
  SgrParameters p;
  p.push_back(kSgrReset);
  if (AttrFore(to) >= 8) p.push_back(kSgrBold);
  if (AttrBlink(to)) p.push_back(kSgrBlink);
  if (AttrBack(to) != colour::kBlack) p.push_back(kSgrReverse);
  return SgrOf(p);
}

std::string SgrFull(std::uint8_t to, const TerminalCaps& caps) {
  SgrParameters p;
  p.push_back(kSgrReset);
  if (NeedsBold(to, caps)) p.push_back(kSgrBold);
  if (Blinks(to, caps)) p.push_back(kSgrBlink);
  p.push_back(ForegroundParameter(AttrFore(to), caps));
  p.push_back(kSgrBackground + kAnsiDosColour[AttrBack(to)]);
  return SgrOf(p);
}

std::string SgrDelta(std::uint8_t from, std::uint8_t to, const TerminalCaps& caps) {
  SgrParameters p;
  if (NeedsBold(from, caps) != NeedsBold(to, caps)) {
    p.push_back(NeedsBold(to, caps) ? kSgrBold : kSgrNormalIntensity);
  }
  if (Blinks(from, caps) != Blinks(to, caps)) {
    p.push_back(Blinks(to, caps) ? kSgrBlink : kSgrBlinkOff);
  }
  const int fore_from = ForegroundParameter(AttrFore(from), caps);
  const int fore_to = ForegroundParameter(AttrFore(to), caps);
  if (fore_from != fore_to) p.push_back(fore_to);
  if (AttrBack(from) != AttrBack(to)) p.push_back(kSgrBackground + kAnsiDosColour[AttrBack(to)]);
  if (p.empty()) return {};
  return SgrOf(p);
}

bool SameLook(std::uint8_t ch_a, std::uint8_t attr_a, std::uint8_t ch_b, std::uint8_t attr_b) {
  if (IsBlank(ch_a) && IsBlank(ch_b)) return AttrBack(attr_a) == AttrBack(attr_b);
  return ch_a == ch_b && attr_a == attr_b;
}

// Whether a cell can be drawn with the SGR in force without changing it.
bool DrawableWith(std::optional<std::uint8_t> sgr, std::uint8_t ch, std::uint8_t attr) {
  if (!sgr) return false;
  if (IsBlank(ch)) return AttrBack(*sgr) == AttrBack(attr);
  return *sgr == attr;
}

int Digits(int n) {
  int digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

// CSI n and a final byte; n is left out where it is 1.
std::size_t CsiCountSize(int n) { return kCsi.size() + 1 + (n != 1 ? Digits(n) : 0); }

void AppendCsiCount(std::string& out, int n, char final_byte) {
  out += kCsi;
  if (n != 1) AppendNumber(out, n);
  out += final_byte;
}

// A way to move the cursor within its row or its column: a CSI count, a run
// of one byte (BS or LF), or CR and then a CSI count forward.
struct Step {
  enum class Kind : std::uint8_t { kNone, kCsiCount, kRun, kReturnThenForward };
  Kind kind = Kind::kNone;
  int count = 0;
  char byte = 0;  // the CSI final byte, or the byte of the run

  [[nodiscard]] std::size_t Size() const {
    switch (kind) {
      case Kind::kNone:
        return 0;
      case Kind::kCsiCount:
        return CsiCountSize(count);
      case Kind::kRun:
        return static_cast<std::size_t>(count);
      case Kind::kReturnThenForward:
        return 1 + (count > 0 ? CsiCountSize(count) : 0);
    }
    return 0;
  }
  void AppendTo(std::string& out) const {
    switch (kind) {
      case Kind::kNone:
        break;
      case Kind::kCsiCount:
        AppendCsiCount(out, count, byte);
        break;
      case Kind::kRun:
        out.append(static_cast<std::size_t>(count), byte);
        break;
      case Kind::kReturnThenForward:
        out += '\r';
        if (count > 0) AppendCsiCount(out, count, 'C');
        break;
    }
  }
};

// The shortest of `candidates`, the first of them on a tie.
Step Shortest(std::initializer_list<Step> candidates) {
  const Step* best = nullptr;
  for (const Step& c : candidates) {
    if (best == nullptr || c.Size() < best->Size()) best = &c;
  }
  return *best;
}

Step HorizontalMove(int from, int to) {
  if (from == to) return {};
  const Step cr_then{Step::Kind::kReturnThenForward, to - 1, 0};
  if (to > from) return Shortest({{Step::Kind::kCsiCount, to - from, 'C'}, cr_then});
  return Shortest(
      {{Step::Kind::kCsiCount, from - to, 'D'}, {Step::Kind::kRun, from - to, '\b'}, cr_then});
}

// The cursor's move to (x, y): CUP, or a step along the row and one along
// the column.
class CursorMove {
 public:
  // The cheapest way from a known cursor position to (x, y). Line feeds keep
  // the column, as the session turns output post-processing off.
  CursorMove(int from_x, int from_y, int x, int y) : x_(x), y_(y) {
    const std::size_t address_size =
        kCsi.size() + 1 + (x != 1 || y != 1 ? Digits(y) : 0) + (x != 1 ? 1 + Digits(x) : 0);
    size_ = address_size;
    if (from_x == 0 || from_y == 0) return;
    Step vertical;
    if (y > from_y) {
      vertical = Shortest(
          {{Step::Kind::kRun, y - from_y, '\n'}, {Step::Kind::kCsiCount, y - from_y, 'B'}});
    } else if (y < from_y) {
      vertical = {Step::Kind::kCsiCount, from_y - y, 'A'};
    }
    const Step horizontal = HorizontalMove(from_x, x);
    const std::size_t steps_size = horizontal.Size() + vertical.Size();
    if (steps_size < address_size) {
      by_steps_ = true;
      horizontal_ = horizontal;
      vertical_ = vertical;
      size_ = steps_size;
    }
  }

  [[nodiscard]] std::size_t Size() const { return size_; }

  void AppendTo(std::string& out) const {
    if (by_steps_) {
      horizontal_.AppendTo(out);
      vertical_.AppendTo(out);
      return;
    }
    out += kCsi;
    if (x_ != 1 || y_ != 1) AppendNumber(out, y_);
    if (x_ != 1) {
      out += ';';
      AppendNumber(out, x_);
    }
    out += 'H';
  }

 private:
  int x_;
  int y_;
  bool by_steps_ = false;
  Step horizontal_;
  Step vertical_;
  std::size_t size_ = 0;
};

// Paints into `result`: its bytes grow and its frame follows them. The
// result is the caller's own, so that no copy of a frame is made on the way.
class Painter {
 public:
  // `next` is drawn from its row 1 down to row `rows`, the terminal's last.
  Painter(const TerminalCaps& caps, const Screen& next, int rows, Rendered& result)
      : caps_(caps),
        next_(next),
        rows_(rows),
        cells_(kScreenColumns * rows),
        frame_(result.frame),
        out_(result.bytes) {}

  void SetAttribute(std::uint8_t attr) {
    out_ += SgrChange(frame_.attribute, attr, caps_);
    frame_.attribute = attr;
  }

  // Clears the terminal in `attr`; every cell then shows a blank of its background.
  void Clear(std::uint8_t attr) {
    SetAttribute(attr);
    out_ += caps_.clear_screen;
    for (std::size_t at = 0; at < kScreenBytes; at += 2) {
      frame_.cells[at] = ' ';
      frame_.cells[at + 1] = attr;
    }
    frame_.column = 1;
    frame_.row = 1;
  }

  // Draws every cell whose look differs from the frame (all cells when
  // `everything`), in screen order.
  void DrawChanges(bool everything) {
    for (int i = 0; i < cells_; ++i) {
      if (!everything) i = FirstDifferentCell(i);
      if (i == cells_) break;
      const std::size_t at = static_cast<std::size_t>(i) * 2;
      const std::uint8_t ch = next_.cells[at];
      const std::uint8_t attr = next_.cells[at + 1];
      if (!everything && SameLook(frame_.cells[at], frame_.cells[at + 1], ch, attr)) continue;
      const int x = i % kScreenColumns + 1;
      const int y = i / kScreenColumns + 1;
      if (caps_.last_cell_scrolls && x == kScreenColumns && y == rows_) {
        // Writing there would scroll the terminal; the cell is left as it is.
        frame_.cells[at] = ch;
        frame_.cells[at + 1] = attr;
        continue;
      }
      MoveTo(x, y);
      if (!DrawableWith(frame_.attribute, ch, attr)) SetAttribute(attr);
      Put(x, y);
    }
  }

  // Leaves the cursor as the model has it: hidden, or at its place in its shape.
  void ShowCursor() {
    const CursorShape shape = next_.shape;
    if (shape == CursorShape::kHidden) {
      HideCursor();
      return;
    }
    MoveTo(next_.column, next_.row);
    if (frame_.cursor == shape) return;
    const bool has_shapes = !caps_.line_cursor.empty() && !caps_.block_cursor.empty();
    if (has_shapes) {
      if (frame_.cursor != CursorShape::kLine && frame_.cursor != CursorShape::kBlock) {
        out_ += caps_.show_cursor;
        frame_.shape_sent.reset();  // showing may reset the shape's blinking
      }
      if (frame_.shape_sent != shape) {
        out_ += shape == CursorShape::kBlock ? caps_.block_cursor : caps_.line_cursor;
        frame_.shape_sent = shape;
      }
    } else if (shape == CursorShape::kBlock && !caps_.very_visible_cursor.empty()) {
      out_ += caps_.very_visible_cursor;
    } else {
      out_ += caps_.show_cursor;
    }
    frame_.cursor = shape;
  }

  void HideCursor() {
    if (next_.shape != CursorShape::kHidden || frame_.cursor == CursorShape::kHidden) return;
    out_ += caps_.hide_cursor;
    frame_.cursor = CursorShape::kHidden;
  }

 private:
  void MoveTo(int x, int y) {
    if (frame_.column == x && frame_.row == y) return;
    const CursorMove move(frame_.column, frame_.row, x, y);
    // Rewriting the unchanged cells in between can be cheaper than a move.
    if (frame_.row == y && frame_.column != 0 && frame_.column < x) {
      std::size_t fill = 0;
      bool drawable = true;
      for (int c = frame_.column; c < x && drawable && fill < move.Size(); ++c) {
        const std::size_t at = Screen::Offset(c, y);
        drawable = DrawableWith(frame_.attribute, next_.cells[at], next_.cells[at + 1]);
        fill += caps_.glyphs.Of(next_.cells[at]).size();
      }
      if (drawable && fill < move.Size()) {
        for (int c = frame_.column; c < x; ++c) Put(c, y);
        return;
      }
    }
    move.AppendTo(out_);
    frame_.column = x;
    frame_.row = y;
  }

  // The first cell from `i` on whose bytes differ between the frame and the
  // model (cells_ when none does), a block of cells at a time.
  [[nodiscard]] int FirstDifferentCell(int i) const {
    constexpr int kBlockCells = 16;
    constexpr std::size_t kBlockBytes = std::size_t{kBlockCells} * 2;
    while (i + kBlockCells <= cells_) {
      const std::size_t at = static_cast<std::size_t>(i) * 2;
      if (std::memcmp(frame_.cells.data() + at, next_.cells.data() + at, kBlockBytes) != 0) break;
      i += kBlockCells;
    }
    for (; i < cells_; ++i) {
      const std::size_t at = static_cast<std::size_t>(i) * 2;
      if (frame_.cells[at] != next_.cells[at] || frame_.cells[at + 1] != next_.cells[at + 1]) break;
    }
    return i;
  }

  // Writes the model's cell at the cursor, which stands at (x, y).
  void Put(int x, int y) {
    const std::size_t at = Screen::Offset(x, y);
    out_ += caps_.glyphs.Of(next_.cells[at]);
    frame_.cells[at] = next_.cells[at];
    frame_.cells[at + 1] = next_.cells[at + 1];
    if (x < kScreenColumns) {
      frame_.column = x + 1;
    } else {
      frame_.column = 0;  // a write in the last column leaves the cursor undefined
      frame_.row = 0;
    }
  }

  const TerminalCaps& caps_;
  const Screen& next_;
  int rows_;   // the terminal's rows that show the model
  int cells_;  // the cells of those rows
  TerminalFrame& frame_;
  std::string& out_;
};

// The attribute to clear with: the most frequent attribute among the blank
// cells of the first `rows` rows, so that most of them need not be drawn.
std::uint8_t ClearAttribute(const Screen& screen, int rows) {
  std::array<int, 256> count{};
  // A run of blanks of one attribute is counted at its end, which spares a
  // store and a load of the same counter for every cell.
  std::uint8_t run_attribute = 0;
  int run = 0;
  const std::size_t bytes = static_cast<std::size_t>(rows) * kScreenColumns * 2;
  for (std::size_t at = 0; at < bytes; at += 2) {
    if (!IsBlank(screen.cells[at])) continue;
    const std::uint8_t attr = screen.cells[at + 1];
    if (attr != run_attribute) {
      count[run_attribute] += run;
      run_attribute = attr;
      run = 0;
    }
    ++run;
  }
  count[run_attribute] += run;
  int best = Screen::kStartAttribute;
  for (int a = 0; a < 256; ++a) {
    if (count[a] > count[best]) best = a;
  }
  return static_cast<std::uint8_t>(best);
}

// From `start`, or from an unknown screen where there is none.
Rendered RenderByClearing(const TerminalFrame* start, const Screen& next, int rows,
                          const TerminalCaps& caps) {
  Rendered r;
  if (start != nullptr) r.frame = *start;
  Painter p(caps, next, rows, r);
  p.HideCursor();
  const std::uint8_t clear_attribute = ClearAttribute(next, rows);
  p.Clear(clear_attribute);
  // Without bce the clear shows the terminal's own background, not a DOS
  // colour; on a terminal without colours that is what a plain blank shows.
  const bool cleared_as_drawn =
      caps.back_colour_erase || (Monochrome(caps) && AttrBack(clear_attribute) == colour::kBlack);
  p.DrawChanges(!cleared_as_drawn);
  p.ShowCursor();
  return r;
}

Rendered RenderChanges(const TerminalFrame& last, const Screen& next, int rows,
                       const TerminalCaps& caps) {
  Rendered r{{}, last};
  Painter p(caps, next, rows, r);
  p.HideCursor();
  p.DrawChanges(false);
  p.ShowCursor();
  return r;
}

Rendered RenderAsShown(const std::optional<TerminalFrame>& last, const Screen& next, int rows,
                       const TerminalCaps& caps) {
  if (!last) return RenderByClearing(nullptr, next, rows, caps);
  Rendered changes = RenderChanges(*last, next, rows, caps);
  if (changes.bytes.empty()) return changes;
  Rendered cleared = RenderByClearing(&*last, next, rows, caps);
  return cleared.bytes.size() < changes.bytes.size() ? cleared : changes;
}

// Whether row 25 shows anything of its own: a character, or a blank whose
// background differs from the cell above it (a bar or a field drawn there).
bool LastRowDrawn(const Screen& screen) {
  for (int x = 1; x <= kScreenColumns; ++x) {
    const std::uint8_t ch = screen.CharAt(x, kScreenRows);
    if (!IsBlank(ch)) return true;
    if (AttrBack(screen.AttrAt(x, kScreenRows)) != AttrBack(screen.AttrAt(x, kScreenRows - 1))) {
      return true;
    }
  }
  return false;
}

// The window's rows of `screen` moved to the top, the cursor with them (hidden
// outside the window). The rows below the window are left as they were: the
// renderer never looks at them.
Screen WindowRows(const Screen& screen, ScreenWindow window) {
  Screen view = screen;
  const std::size_t row_bytes = std::size_t{kScreenColumns} * 2;
  const auto first = static_cast<std::ptrdiff_t>(Screen::Offset(1, window.first_row));
  std::copy(screen.cells.begin() + first,
            screen.cells.begin() + first + static_cast<std::ptrdiff_t>(row_bytes) * window.rows,
            view.cells.begin());
  view.row = screen.row - window.first_row + 1;
  if (view.row < 1 || view.row > window.rows) {
    view.row = 1;
    view.shape = CursorShape::kHidden;
  }
  return view;
}

}  // namespace

TerminalCaps XtermCaps() {
  TerminalCaps caps;
  caps.colours = 256;
  caps.back_colour_erase = true;
  caps.last_cell_scrolls = false;
  caps.clear_screen = "\x1b[H\x1b[2J";
  caps.hide_cursor = "\x1b[?25l";
  caps.show_cursor = "\x1b[?12l\x1b[?25h";
  caps.very_visible_cursor = "\x1b[?12;25h";
  caps.line_cursor = "\x1b[3 q";
  caps.block_cursor = "\x1b[1 q";
  caps.reset_cursor_shape = "\x1b[2 q";
  caps.reset_attributes = "\x1b(B\x1b[m";
  return caps;
}

std::string SgrChange(std::optional<std::uint8_t> from, std::uint8_t to, const TerminalCaps& caps) {
  if (Monochrome(caps)) {
    const std::uint8_t shown = MonochromeAttribute(to, caps);
    if (from && MonochromeAttribute(*from, caps) == shown) return {};
    return SgrMonochrome(shown);
  }
  if (!from) return SgrFull(to, caps);
  if (*from == to) return {};
  std::string delta = SgrDelta(*from, to, caps);
  std::string full = SgrFull(to, caps);
  return delta.size() <= full.size() ? delta : full;
}

ScreenWindow WindowOnto(const Screen& screen, int terminal_rows) {
  if (terminal_rows >= kScreenRows) return {};
  const bool at_bottom = screen.row == kScreenRows || (screen.row > 1 && LastRowDrawn(screen));
  return {at_bottom ? 2 : 1, kLeastWindowRows};
}

Rendered RenderScreen(const std::optional<TerminalFrame>& last, const Screen& next,
                      const TerminalCaps& caps, ScreenWindow window) {
  if (window != ScreenWindow{}) {
    const Screen view = WindowRows(next, window);
    if (Monochrome(caps)) {
      return RenderAsShown(last, MonochromeScreen(view, caps), window.rows, caps);
    }
    return RenderAsShown(last, view, window.rows, caps);
  }
  if (Monochrome(caps)) return RenderAsShown(last, MonochromeScreen(next, caps), kScreenRows, caps);
  return RenderAsShown(last, next, kScreenRows, caps);
}

std::string RenderLastScreen(const Screen& model, const TerminalCaps& caps) {
  const Screen screen = Monochrome(caps) ? MonochromeScreen(model, caps) : model;
  int rows = kScreenRows;
  while (rows > 0 && screen.RowLength(rows) == 0) --rows;
  std::string out;
  for (int y = 1; y <= rows; ++y) {
    const int length = screen.RowLength(y);
    std::optional<std::uint8_t> sgr;
    for (int x = 1; x <= length; ++x) {
      const std::uint8_t ch = screen.CharAt(x, y);
      const std::uint8_t attr = screen.AttrAt(x, y);
      if (!DrawableWith(sgr, ch, attr)) {
        out += SgrChange(sgr, attr, caps);
        sgr = attr;
      }
      out += caps.glyphs.Of(ch);
    }
    if (sgr) out += caps.reset_attributes;
    out += "\r\n";
  }
  return out;
}

}  // namespace vedadudu
