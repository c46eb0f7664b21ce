// The host's add-on list, 3RDPARTY.DAT: comment lines (";" first) and
// two-line entries (the command line, then the menu text in colour codes).
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace vedadudu {

inline constexpr const char* kAddonTitle = "`%Z`9orbo `%P`9lum's `%H`9oopalay";
inline constexpr const char* kEntryMenuText = "`%L`9ook `%F`9or `%Z`9orbo `%P`9lum's `%H`9oopalay";

struct AddonListState {
  Text EntryCommand;
  Text EntryMenuText;
  Text ListLine;
  std::int16_t EntryNumber = 0;
  bool AlreadyInstalled = false;
  bool SkipNext = false;
  bool EntryRemoved = false;
};
extern AddonListState addon_list;

// Lists the entries, numbered, up to the add-on's own; true when it is there.
bool ScanForEntry();

// Appends EntryCommand and EntryMenuText, echoing each.
void AppendEntry();

// Rewrites the list through 3RDPARTY.HOL without any line naming HOOPALAY.EXE
// and the line after it; true when such a line was found.
bool RewriteWithoutEntry();

}  // namespace vedadudu
