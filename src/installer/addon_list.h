// The host's add-on list, 3RDPARTY.DAT: comment lines (";" first) and
// two-line entries (the command line, then the menu text in colour codes).
#pragma once

#include <cstdint>
#include <string>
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
  // The line the last scan read as a command line with no menu text line
  // after it, the list's last (ListScan::kOutOfStep); 0 when there was none.
  std::int64_t UnpairedLine = 0;
};
extern AddonListState addon_list;

// What a scan of the list found. The host reads the list as pairs: where a
// command line is expected, comments (";" first, and blank lines) are
// skipped; any other line is a command line, and the line after it is its
// menu text, whatever it holds. A list whose last command line has no menu
// text line behind it is out of step: an entry appended to it would be read
// as that line's menu text and a command line of the add-on's menu text.
enum class ListScan {
  kNotListed,  // the add-on is not listed, and the list ends with a whole entry
  kListed,
  kOutOfStep,  // the add-on is not listed, and the last command line has no menu text
};

// Lists the entries, numbered, up to the add-on's own, and tells whether it
// is there. An entry is the add-on's when its menu text holds the add-on's
// title or its command line is the add-on's (as RewriteWithoutEntry takes
// it), so that what the install and status find listed is what the
// uninstall removes.
ListScan ScanForEntry();

// Why the list the last scan found out of step is: the line, the host file.
std::string OutOfStepReason();

// Appends EntryCommand and EntryMenuText, echoing each, to the file that
// has the list's name when they are written; kNotListed then. Should that
// be a list another program put in place of the one scanned, it is scanned
// first, and one that names the add-on already (kListed) or is out of step
// (kOutOfStep) gets nothing.
ListScan AppendEntry();

// Rewrites the list through 3RDPARTY.HOL without the entries (command line
// and menu text) whose command line starts HOOPALAY.EXE or is, in any case,
// the one the install writes from ProgramDir; true when there was one.
// Without one the list is left untouched.
bool RewriteWithoutEntry();

}  // namespace vedadudu
