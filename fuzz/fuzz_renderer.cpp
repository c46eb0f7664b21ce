// The renderer: random screens, drawn one after the other as the terminal
// back end draws them (each from the frame the last one left), on terminals
// with none, 8, 16 or 256 colours, with and without bce, DECSCUSR and a last cell
// that scrolls. The bytes go into libvterm, a terminal emulator of its own,
// which then must show the model.
//
// Input: a flags byte (bits 0-1: xterm-256color, xterm with 16 colours,
// xterm with 8, the Linux console; bit 2: no bce; bit 3: the last cell
// scrolls; bit 4: no DECSCUSR; bit 5: no colours at all, as a vt100; bit 6:
// a terminal of 24 rows, which shows the window WindowOnto picks), then
// paint records of four bytes and a run: column, row, attribute, n and n
// character bytes written from there on. A record with n = 0 ends a screen:
// its column and row are the cursor's, bits 0-1 of its attribute the cursor
// shape (hidden, line, block), bit 2 a screen of unknown contents before it
// (as after a resize). Screens build on each other.
//
// Invariants, for every render:
//  - the bytes hold no control byte but CR, LF, BS (cursor moves) and the
//    ESC of well-formed CSI sequences and the character set designation of
//    sgr0; everything else is UTF-8 of CP437 glyphs, no C1 code point;
//  - the emulator then shows every cell's glyph of the window's rows, from
//    its top row, in the cell's colours
//    (blanks: the background), one column wide, except the last cell on a
//    terminal where writing it would scroll; without colours, in no colour
//    but reverse video for a coloured background, bold for a bright
//    foreground and blink;
//  - the cursor is hidden when the model hides it, else visible at the
//    model's place and, with DECSCUSR, in the model's shape;
//  - RenderLastScreen of the last screen reads back as the screen's rows,
//    trailing blanks left out, under the same rules for its bytes.
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "platform/console/cp437.h"
#include "platform/console/renderer.h"
#include "platform/console/screen.h"

namespace vedadudu::fuzz {
namespace {

constexpr std::array<int, 8> kAnsiFromDos = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::uint8_t kEsc = 0x1B;

TerminalCaps CapsFor(std::uint8_t flags) {
  TerminalCaps caps = XtermCaps();
  switch (flags & 3) {
    case 1:
      caps.colours = 16;
      break;
    case 2:
      caps.colours = 8;
      break;
    case 3:  // the Linux console's terminfo
      caps.colours = 8;
      caps.clear_screen = "\x1b[H\x1b[J";
      caps.hide_cursor = "\x1b[?25l\x1b[?1c";
      caps.show_cursor = "\x1b[?25h\x1b[?0c";
      caps.very_visible_cursor = "\x1b[?25h\x1b[?8c";
      caps.line_cursor.clear();
      caps.block_cursor.clear();
      caps.reset_cursor_shape.clear();
      caps.reset_attributes = "\x1b[m";
      break;
    default:
      break;
  }
  if ((flags & 4) != 0) caps.back_colour_erase = false;
  if ((flags & 8) != 0) caps.last_cell_scrolls = true;
  if ((flags & 16) != 0) {
    caps.line_cursor.clear();
    caps.block_cursor.clear();
  }
  if ((flags & 32) != 0) caps.colours = 0;  // a vt100: attributes instead of colours
  return caps;
}

const std::set<char32_t>& Glyphs() {
  static const std::set<char32_t> glyphs = [] {
    std::set<char32_t> g;
    for (int b = 0; b < 256; ++b) g.insert(Cp437ToUnicode(static_cast<std::uint8_t>(b)));
    return g;
  }();
  return glyphs;
}

// Checks the bytes byte by byte: the renderer's own sequences and cursor
// moves, and glyphs.
void CheckBytes(const std::string& bytes) {
  const auto at = [&bytes](std::size_t i) {
    return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : std::uint8_t{0};
  };
  const auto shown = [&bytes] { return " in \"" + Escaped(bytes.substr(0, 2000)) + "\""; };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t b = at(i);
    if (b == '\r' || b == '\n' || b == '\b') {
      ++i;
    } else if (b == kEsc && at(i + 1) == '[') {
      i += 2;
      while (at(i) >= 0x30 && at(i) <= 0x3F) ++i;  // parameters
      while (at(i) >= 0x20 && at(i) <= 0x2F) ++i;  // intermediates
      FUZZ_REQUIRE(at(i) >= 0x40 && at(i) <= 0x7E, "a CSI sequence without its final" + shown());
      ++i;
    } else if (b == kEsc && at(i + 1) == '(') {
      FUZZ_REQUIRE(at(i + 2) >= 0x30 && at(i + 2) <= 0x7E,
                   "a broken character set designation" + shown());
      i += 3;
    } else {
      FUZZ_REQUIRE(b >= 0x20 && b != 0x7F && b != kEsc,
                   "the control byte " + std::to_string(b) + " was sent" + shown());
      // One UTF-8 character, shortest form.
      int extra = 0;
      char32_t cp = b;
      if (b >= 0xF0 && b <= 0xF4) {
        extra = 3;
        cp = b & 0x07u;
      } else if (b >= 0xE0 && b <= 0xEF) {
        extra = 2;
        cp = b & 0x0Fu;
      } else if (b >= 0xC2 && b <= 0xDF) {
        extra = 1;
        cp = b & 0x1Fu;
      } else {
        FUZZ_REQUIRE(b < 0x80, "a byte that starts no UTF-8 character" + shown());
      }
      for (int k = 1; k <= extra; ++k) {
        const std::uint8_t c = at(i + static_cast<std::size_t>(k));
        FUZZ_REQUIRE((c & 0xC0) == 0x80, "a broken UTF-8 character" + shown());
        cp = (cp << 6) | (c & 0x3Fu);
      }
      FUZZ_REQUIRE(!(cp >= 0x80 && cp <= 0x9F), "a C1 control was sent" + shown());
      FUZZ_REQUIRE(Glyphs().contains(cp),
                   "U+" + std::to_string(cp) + " is no CP437 glyph" + shown());
      i += 1 + static_cast<std::size_t>(extra);
    }
  }
}

// libvterm 0.1 acts only on the first mode of a DEC private mode sequence
// ("ESC [?12;25h", xterm's cvvis, would not show the cursor), where a real
// terminal acts on each: such sequences go to it one mode at a time.
std::string OneModePerSequence(const std::string& bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t start = bytes.find("\x1b[?", i);
    if (start == std::string::npos) break;
    out.append(bytes, i, start - i);
    std::size_t end = start + 3;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
      ++end;
    }
    if (end < bytes.size() && (bytes[end] == 'h' || bytes[end] == 'l')) {
      const std::string modes = bytes.substr(start + 3, end - start - 3);
      std::size_t from = 0;
      while (from <= modes.size()) {
        const std::size_t semicolon = std::min(modes.find(';', from), modes.size());
        out += "\x1b[?" + modes.substr(from, semicolon - from) + bytes[end];
        from = semicolon + 1;
      }
      i = end + 1;
    } else {
      out.append(bytes, start, 3);
      i = start + 3;
    }
  }
  out.append(bytes, std::min(i, bytes.size()), std::string::npos);
  return out;
}

// libvterm, sized as the screen, with what it says about its cursor.
class Emulator {
 public:
  explicit Emulator(int rows) : vt_(vterm_new(rows, kScreenColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &kCallbacks, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Write(const std::string& bytes) {
    const std::string split = OneModePerSequence(bytes);
    vterm_input_write(vt_, split.data(), split.size());
    vterm_screen_flush_damage(screen_);
  }
  [[nodiscard]] VTermScreenCell Cell(int x, int y) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &cell);
    return cell;
  }
  [[nodiscard]] VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  [[nodiscard]] bool cursor_visible() const { return cursor_visible_; }
  [[nodiscard]] int cursor_shape() const { return cursor_shape_; }

 private:
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Emulator*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = value->number;
    return 1;
  }
  static constexpr VTermScreenCallbacks kCallbacks = {
      nullptr, nullptr, nullptr, &Emulator::SetTermProp, nullptr, nullptr, nullptr, nullptr};

  VTerm* vt_;
  VTermScreen* screen_;
  bool cursor_visible_ = true;
  int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
};

bool IsBlank(std::uint8_t ch) { return ch == ' ' || ch == 0; }

int Indexed(const VTermColor& c) { return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1; }

// The cell at (x, y) of the emulator against the model's character and
// attribute.
void CheckCell(const Emulator& emulator, int x, int y, std::uint8_t ch, std::uint8_t attr,
               const TerminalCaps& caps, std::string_view what) {
  const VTermScreenCell cell = emulator.Cell(x, y);
  const auto where = [&] {
    return std::string(what) + ": column " + std::to_string(x) + ", row " + std::to_string(y) +
           ", byte " + std::to_string(ch) + ", attribute " + std::to_string(attr);
  };
  const char32_t shown = cell.chars[0] == 0 ? U' ' : cell.chars[0];
  const char32_t wanted = IsBlank(ch) ? U' ' : Cp437ToUnicode(ch);
  FUZZ_REQUIRE(shown == wanted, where() + ": the terminal shows U+" + std::to_string(shown));
  FUZZ_REQUIRE(cell.width == 1, where() + ": the glyph is not one column wide");
  if (caps.colours < 8) {
    // Attributes only: a coloured background is reverse video, bright is bold.
    FUZZ_REQUIRE(VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg),
                 where() + ": a colour was sent to a terminal without colours");
    FUZZ_REQUIRE((cell.attrs.reverse != 0) == (AttrBack(attr) != 0), where() + ": wrong reverse");
    if (IsBlank(ch)) return;
    FUZZ_REQUIRE((cell.attrs.bold != 0) == (AttrFore(attr) >= 8), where() + ": wrong bold");
    FUZZ_REQUIRE((cell.attrs.blink != 0) == AttrBlink(attr), where() + ": wrong blink");
    return;
  }
  FUZZ_REQUIRE(Indexed(cell.bg) == kAnsiFromDos[AttrBack(attr)], where() + ": wrong background");
  if (IsBlank(ch)) return;  // only a blank's background is seen
  const int fore = AttrFore(attr);
  const bool bright = fore >= 8;
  const int wanted_fore = kAnsiFromDos[fore & 7] + (bright && caps.colours >= 16 ? 8 : 0);
  FUZZ_REQUIRE(Indexed(cell.fg) == wanted_fore, where() + ": wrong foreground");
  FUZZ_REQUIRE((cell.attrs.bold != 0) == (bright && caps.colours < 16), where() + ": wrong bold");
  FUZZ_REQUIRE((cell.attrs.blink != 0) == AttrBlink(attr), where() + ": wrong blink");
}

void CheckShows(const Emulator& emulator, const Screen& model, const TerminalCaps& caps,
                ScreenWindow window) {
  for (int y = 1; y <= window.rows; ++y) {
    const int model_row = window.first_row + y - 1;
    for (int x = 1; x <= kScreenColumns; ++x) {
      // That cell is never written where writing it would scroll.
      if (caps.last_cell_scrolls && x == kScreenColumns && y == window.rows) continue;
      CheckCell(emulator, x, y, model.CharAt(x, model_row), model.AttrAt(x, model_row), caps,
                "render");
    }
  }
  if (model.shape == CursorShape::kHidden) {
    FUZZ_REQUIRE(!emulator.cursor_visible(), "the cursor shows while the model hides it");
    return;
  }
  FUZZ_REQUIRE(emulator.cursor_visible(), "the cursor is hidden while the model shows it");
  const VTermPos pos = emulator.Cursor();
  FUZZ_REQUIRE(pos.col == model.column - 1 && pos.row == model.row - window.first_row,
               "the cursor is at column " + std::to_string(pos.col + 1) + ", row " +
                   std::to_string(pos.row + 1) + ", the model has " + std::to_string(model.column) +
                   ", " + std::to_string(model.row));
  if (!caps.line_cursor.empty() && !caps.block_cursor.empty()) {
    const int wanted = model.shape == CursorShape::kBlock ? VTERM_PROP_CURSORSHAPE_BLOCK
                                                          : VTERM_PROP_CURSORSHAPE_UNDERLINE;
    FUZZ_REQUIRE(emulator.cursor_shape() == wanted, "the cursor has the wrong shape");
  }
}

void CheckLastScreen(const Screen& model, const TerminalCaps& caps) {
  const std::string bytes = RenderLastScreen(model, caps);
  CheckBytes(bytes);
  Emulator emulator(kScreenRows + 1);  // the line end after row 25 must not scroll it away
  emulator.Write(bytes);
  for (int y = 1; y <= kScreenRows; ++y) {
    int length = kScreenColumns;
    while (length > 0 && IsBlank(model.CharAt(length, y))) --length;
    for (int x = 1; x <= length; ++x) {
      CheckCell(emulator, x, y, model.CharAt(x, y), model.AttrAt(x, y), caps, "last screen");
    }
  }
}

constexpr int kMostScreens = 8;

}  // namespace
}  // namespace vedadudu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vedadudu;
  using namespace vedadudu::fuzz;
  ByteReader in(data, size);
  const std::uint8_t flags = in.Byte();
  const TerminalCaps caps = CapsFor(flags);
  const int terminal_rows = (flags & 0x40) != 0 ? kLeastWindowRows : kScreenRows;
  Emulator emulator(terminal_rows);
  ScreenWindow window;
  Screen model;
  std::optional<TerminalFrame> last;
  int screens = 0;
  bool painted = false;
  bool unknown_before = true;

  const auto render = [&] {
    // A move of the window redraws the whole terminal, as the back end does.
    const ScreenWindow now = WindowOnto(model, terminal_rows);
    if (now != window) unknown_before = true;
    window = now;
    const Rendered r = RenderScreen(unknown_before ? std::nullopt : last, model, caps, window);
    CheckBytes(r.bytes);
    emulator.Write(r.bytes);
    CheckShows(emulator, model, caps, window);
    last = r.frame;
    unknown_before = false;
    painted = false;
    ++screens;
  };

  while (!in.empty() && screens < kMostScreens) {
    const int x = in.Byte() % kScreenColumns + 1;
    const int y = in.Byte() % kScreenRows + 1;
    const std::uint8_t attr = in.Byte();
    const std::string_view run = in.Bytes(in.Byte());
    if (run.empty()) {
      model.column = x;
      model.row = y;
      constexpr std::array<CursorShape, 4> kShapes = {CursorShape::kHidden, CursorShape::kLine,
                                                      CursorShape::kBlock, CursorShape::kLine};
      model.shape = kShapes[attr & 3];
      // An unknown screen: the terminal may show anything, here what it had.
      if ((attr & 4) != 0) unknown_before = true;
      render();
      continue;
    }
    std::size_t at = Screen::Offset(x, y);
    for (const char c : run) {
      if (at >= kScreenBytes) break;
      model.cells[at] = static_cast<std::uint8_t>(c);
      model.cells[at + 1] = attr;
      at += 2;
    }
    painted = true;
  }
  if (painted || screens == 0) render();
  CheckLastScreen(model, caps);
  return 0;
}
