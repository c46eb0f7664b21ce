#include "input/line_editor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "output/writer.h"
#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/console/screen.h"
#include "support/support.h"
#include "support/text_utils.h"

namespace vedadudu {

LineEditorState line_editor_state;

namespace {

// One open field: its geometry (as read back from the cursor) and its text.
struct Field {
  int x = 1;
  int y = 1;
  int max_len = 0;
  Text text;

  // The most characters the text may hold, as a length.
  [[nodiscard]] std::size_t Capacity() const {
    return static_cast<std::size_t>(std::clamp(max_len, 0, static_cast<int>(Text::kMaxLength)));
  }
  // How many characters stand before the cursor in column col, kept within
  // the text for a field whose cursor strayed (a field wider than its row).
  [[nodiscard]] std::size_t Before(int col) const {
    return static_cast<std::size_t>(std::clamp(col - x, 0, static_cast<int>(text.size())));
  }
  [[nodiscard]] int EndColumn() const { return x + static_cast<int>(text.size()); }
};

void ShowModeCursor() {
  if (line_editor_state.InsertMode) {
    LineCursor();
  } else {
    BlockCursor();
  }
}

// Writes spaces from wherever the text ended through the field's last column
// x + maxLen, that column included. The last column is taken no further than
// the row's end and at most one row of spaces is written, so that a field
// wider than its row, or one whose cursor does not move because output is
// suppressed, still ends; a field placed as the caller must place it never
// reaches either limit.
void Blank(const Field& field) {
  const int last = std::min(field.x + field.max_len, kScreenColumns);
  for (int written = 0; written < kScreenColumns; ++written) {
    const int k = ConColumn();
    ConWriteChar(ascii::kSpace);
    if (k >= last) break;
  }
}

// Draws the whole field again from its first column and puts the cursor in
// column col.
void Redraw(const Field& field, int col) {
  ConGoto(field.x, field.y);
  ConWrite(field.text);
  Blank(field);
  ConGoto(col, field.y);
}

void EnterCharacter(Field& field, int col, std::uint8_t ch) {
  // In the extra column after a full text the character takes the place of
  // the last one.
  if (col >= field.x + field.max_len) {
    --col;
    ConGoto(col, field.y);
  }
  const std::size_t at = field.Before(col);
  if (line_editor_state.InsertMode) {
    field.text.Insert(at, static_cast<char>(ch), field.Capacity());
    Redraw(field, col + 1);
    return;
  }
  if (at == field.text.size()) {
    field.text += static_cast<char>(ch);
  } else {
    field.text.Set(at, static_cast<char>(ch));
  }
  ConGoto(col, field.y);
  ConWriteChar(ch);  // overwriting draws only the one character
}

void HandleExtendedKey(Field& field, int col, std::uint8_t scan_code) {
  switch (scan_code) {
    case scan::kDel:
      if (field.Before(col) < field.text.size()) field.text.Erase(field.Before(col));
      Redraw(field, col);
      break;
    case scan::kIns:
      line_editor_state.InsertMode = !line_editor_state.InsertMode;
      ShowModeCursor();
      break;
    case scan::kHome:
    case scan::kPgUp:
      ConGoto(field.x, field.y);
      break;
    case scan::kEnd:
    case scan::kPgDn:
      ConGoto(field.EndColumn(), field.y);
      break;
    case scan::kLeft:
      if (col > field.x) ConGoto(col - 1, field.y);
      break;
    case scan::kRight:
      if (col - field.x < static_cast<int>(field.text.size())) ConGoto(col + 1, field.y);
      break;
    default:
      break;  // Up, Down, function keys and the like mean nothing here
  }
}

// A character typed as the very first key replaces the whole initial text.
void ReplaceWithFirstKey(Field& field, std::uint8_t ch) {
  field.text = Text(std::string(1, static_cast<char>(ch)));
  ConGoto(field.x, field.y);
  Text shown = field.text;
  PadRight(shown, field.max_len);
  ConWrite(shown);
  ConGoto(field.x + 1, field.y);
}

// The final display: the text through the colour-code writer on background
// 0, then spaces counted from the text without its codes, so that the field's
// background leaves every one of its columns.
void ShowFinal(const Field& field, const Text& result) {
  HideCursor();
  ConGoto(field.x, field.y);
  ConSetBack(colour::kBlack);
  WriteCodes(result);
  const int n = field.max_len - static_cast<int>(StripCodes(result).size());
  for (int i = 0; i <= n; ++i) ConWriteChar(ascii::kSpace);
}

}  // namespace

Text ReadField(int x, int y, int maxLen, int back, int fore, const Text& initial) {
  Field field;
  field.max_len = maxLen;
  field.text = initial;
  const Text& saved = initial;  // what Esc returns: the text as passed, before any cut
  field.text.Truncate(field.Capacity());

  if (x > 0 && y > 0) ConGoto(x, y);
  field.x = ConColumn();
  field.y = ConRow();
  if (back > 0) {
    ConSetBack(back);
    ConSetColor(fore);
  }
  ConWrite(field.text);
  Blank(field);
  ConGoto(field.x, field.y);
  ShowModeCursor();

  bool first_key = true;
  for (;;) {
    const int col = ConColumn();
    const std::uint8_t key = ConReadKey();
    if (first_key) {
      first_key = false;
      // Backspace keeps the initial text as the extended keys, Enter and Esc
      // do: it acts as the Backspace below.
      if (key != ascii::kNul && key != ascii::kCarriageReturn && key != ascii::kEscape &&
          key != ascii::kBackspace) {
        ReplaceWithFirstKey(field, key);
        continue;
      }
    }
    switch (key) {
      case ascii::kCarriageReturn:
        ShowFinal(field, field.text);
        return field.text;
      case ascii::kEscape:
        field.text = saved;
        ShowFinal(field, field.text);
        return field.text;
      case ascii::kBackspace:
        if (col > field.x && field.Before(col) > 0) {
          field.text.Erase(field.Before(col) - 1);
          Redraw(field, col - 1);
        }
        break;
      case ascii::kNul:
        HandleExtendedKey(field, col, ConReadKey());
        break;
      default:
        EnterCharacter(field, col, key);
        break;
    }
  }
}

}  // namespace vedadudu
