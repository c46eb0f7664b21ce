// The one-line edit field: the program's only free-text input.
#pragma once

#include "platform/text.h"

namespace vedadudu {

// The field's mode lives for the whole run: each field opens in the mode the
// previous one ended in, and only the Insert key inside a field changes it.
struct LineEditorState {
  bool InsertMode = true;  // insert (underline cursor), else overwrite (block cursor)
};
extern LineEditorState line_editor_state;

// Opens an edit field at column x, row y (1-based; when either is 0 or less
// the field begins at the cursor), lets the operator edit `initial` and
// returns the text when Enter ends the field, or `initial` exactly as passed
// when Esc ends it.
//
// The field takes maxLen columns for characters and one more where the cursor
// rests after a full text; the caller keeps x + maxLen within the row (79 on
// row 25). With back > 0 it is drawn in background `back` and foreground
// `fore`; otherwise in the colours in force. While it is open the text is
// drawn raw, so colour codes show as characters; on return the text is drawn
// once more through WriteCodes on background 0, the field's remaining columns
// are blanked, and the cursor is hidden.
Text ReadField(int x, int y, int maxLen, int back, int fore, const Text& initial);

}  // namespace vedadudu
