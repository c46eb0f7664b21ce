// The host's add-on list, 3RDPARTY.DAT: comment lines (";" first) and
// two-line entries (the command line, then the menu text in colour codes).
#pragma once

#include <string_view>

#include "platform/dos/dos.h"
#include "platform/text.h"

namespace vedadudu {

inline constexpr const char* kAddonTitle = "`%Z`9orbo `%P`9lum's `%H`9oopalay";
inline constexpr const char* kEntryMenuText = "`%L`9ook `%F`9or `%Z`9orbo `%P`9lum's `%H`9oopalay";
// What follows the program's directory in the add-on's command line.
inline constexpr std::string_view kEntryProgram = "HOOPALAY.EXE *";

// The entry AppendEntry writes, set by the install flow before it.
struct AddonListState {
  Text EntryCommand;
  Text EntryMenuText;
  // The file the last scan read (ScanForEntry, or AppendEntry's own look
  // at a list put in its place meanwhile).
  dos::FileId ScannedList;
};
extern AddonListState addon_list;

// Lists the entries, numbered, up to the add-on's own; true when it is there.
// An entry is the add-on's when its menu text holds the add-on's title or its
// command line is the add-on's (as RewriteWithoutEntry takes it), so that
// what the install and status find listed is what the uninstall removes.
bool ScanForEntry();

// Appends EntryCommand and EntryMenuText, echoing each, to the file that
// has the list's name when they are written. False when that is a list
// another program put in place of the one scanned and it names the add-on
// already: nothing was appended.
bool AppendEntry();

// Rewrites the list through 3RDPARTY.HOL without the entries (command line
// and menu text) whose command line starts HOOPALAY.EXE or is, in any case,
// the one the install writes from ProgramDir; true when there was one.
// Without one the list is left untouched.
bool RewriteWithoutEntry();

}  // namespace vedadudu
