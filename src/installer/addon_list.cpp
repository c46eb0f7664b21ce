#include "installer/addon_list.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "installer/installer_state.h"
#include "output/writer.h"
#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/text_file.h"
#include "support/support.h"
#include "support/text_utils.h"

namespace vedadudu {

AddonListState addon_list;

namespace {

constexpr std::int32_t kAppendPause = 20;

// The lines of the list as they are shown: "  (7) " and the line, cut at
// 255 characters.
NumberedLines ListedLines() { return {"  `2(`0", "`2) "}; }

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// The first blank or TAB from `first` on, or `end`: the library's memchr
// finds each, the TAB only before the blank. A list's every command line is
// looked at so.
const char* FindBlankOrTab(const char* first, const char* end) {
  const auto* blank = static_cast<const char*>(std::memchr(first, ' ', end - first));
  const char* const bound = blank != nullptr ? blank : end;
  const auto* tab = static_cast<const char*>(std::memchr(first, '\t', bound - first));
  return tab != nullptr ? tab : bound;
}

bool IsPathCut(char c) { return c == '/' || c == '\\' || c == ':'; }

// Whether a command line starts the add-on's program: the last part (after
// "/", "\" or a drive's ":") of its first word is HOOPALAY.EXE, in any case.
// The name holds none of those, so the word ends in it right behind one of
// them or is the name itself.
bool StartsAddonProgram(std::string_view command) {
  const char* first = command.data();
  const char* const end = first + command.size();
  while (first != end && IsBlankOrTab(*first)) ++first;
  const char* const last = FindBlankOrTab(first, end);
  constexpr std::string_view kProgram = "HOOPALAY.EXE";
  if (last - first < static_cast<std::ptrdiff_t>(kProgram.size())) return false;
  const auto name = last - static_cast<std::ptrdiff_t>(kProgram.size());
  if (name != first && !IsPathCut(*(name - 1))) return false;
  return std::equal(name, last, kProgram.begin(),
                    [](char a, char b) { return ascii::UpCase(a) == b; });
}

// The command line the install writes from this program's directory, whole.
std::string OwnEntryCommand() { return installer.ProgramDir.str() + std::string(kEntryProgram); }

// Whether a command line is the add-on's: it starts the add-on's program, or
// it is, in any case, the very line the install writes from here. A blank in
// the program's directory ("/srv/bbs/door games/hoopalay/") ends the first
// word before the program's name, so the first rule alone would leave the
// install's own entry in the list for good.
bool IsAddonCommand(std::string_view command, std::string_view own_entry) {
  if (StartsAddonProgram(command)) return true;
  return command.size() == own_entry.size() &&
         std::equal(command.begin(), command.end(), own_entry.begin(),
                    [](char a, char b) { return ascii::UpCase(a) == ascii::UpCase(b); });
}

}  // namespace

namespace {

// The install's scan of the list; the entries are listed when `show`. Notes
// which file it read, and the line of a command line left without its menu
// text.
ListScan ScanList(bool show) {
  TextRec list;
  TextAssign(list, FileIn(installer.LordDir, "3RDPARTY.DAT"));
  TextReset(list);
  addon_list.ScannedList = TextOpenFileId(list);
  addon_list.UnpairedLine = 0;
  std::int64_t line_number = 0;  // of the lines the host reads, up to the first Ctrl-Z
  std::int16_t entry_number = 0;
  bool already_installed = false;
  const Text title = UpperText(kAddonTitle);
  const std::string own_entry = OwnEntryCommand();
  ConLongWork listing;  // a long list scrolls by on the screen as it is read
  NumberedLines listed = ListedLines();
  std::string spill;  // a command line that is not read where it lies
  do {
    const std::string_view command = TextReadLnView(list, spill);
    ++line_number;
    // An empty line where a command line is expected counts as a comment, so
    // that a stray blank line cannot swallow the next entry's command line.
    if (!command.empty() && command.front() != ';') {
      const bool addon_command = IsAddonCommand(command, own_entry);
      // Looked at after `command`, which the look may move: at the list's
      // end (or its first Ctrl-Z) the command line has no menu text line.
      // A list another program is appending to may end only for the moment;
      // a line found behind it after all is the menu text.
      const bool at_end = TextEof(list);
      const Text list_line = TextReadLn(list);  // the entry's menu text
      ++line_number;
      addon_list.UnpairedLine = at_end && list_line.empty() ? line_number - 1 : 0;
      ++entry_number;
      if (show) {
        listed.WriteLn(entry_number, list_line);
        listing.Tick();
      }
      if (addon_command || UpperText(list_line).contains(title.view())) {
        already_installed = true;
        break;
      }
    }
  } while (!TextEof(list));
  TextClose(list);
  if (already_installed) return ListScan::kListed;
  return addon_list.UnpairedLine != 0 ? ListScan::kOutOfStep : ListScan::kNotListed;
}

// How often a list found out of step is read, at most, while the line
// found without its menu text keeps changing.
constexpr int kOutOfStepLooks = 8;

// ScanList; a list found out of step is read again, unlisted, until two
// reads agree. A list another program is appending to can be read, at its
// end, in the middle of that program's write (the kernel copies a write that
// crosses a page boundary page by page): the line read there is split in
// two, and every pair behind it is out of step. A read made afresh finds the
// list in step, or the same line unpaired again.
ListScan ScanInStep(bool show) {
  ListScan found = ScanList(show);
  for (int look = 1; found == ListScan::kOutOfStep && look < kOutOfStepLooks; ++look) {
    const std::int64_t unpaired = addon_list.UnpairedLine;
    found = ScanList(/*show=*/false);
    if (found == ListScan::kOutOfStep && addon_list.UnpairedLine == unpaired) break;
  }
  return found;
}

// Whether the list at the name holds the entry AppendEntry writes: its
// command line, then its menu text.
bool ListHoldsEntry() {
  TextRec list;
  TextAssign(list, FileIn(installer.LordDir, "3RDPARTY.DAT"));
  TextReset(list);
  bool held = false;
  bool command_line = false;  // the line before was the entry's command line
  while (!held && !TextEof(list)) {
    const Text line = TextReadLn(list);
    held = command_line && line == addon_list.EntryMenuText;
    command_line = line == addon_list.EntryCommand;
  }
  TextClose(list);
  return held;
}

// How often AppendEntry follows a list that another program keeps putting
// in place of the one it has open before it writes where it is.
constexpr int kReplacedListTries = 8;

}  // namespace

ListScan ScanForEntry() { return ScanInStep(/*show=*/true); }

std::string OutOfStepReason() {
  return "line " + std::to_string(addon_list.UnpairedLine) + " of " +
         ResolveDosName(FileIn(installer.LordDir, "3RDPARTY.DAT")).path +
         " is a command line with no menu text line after it, so LORD would read an entry "
         "appended to the list out of step";
}

ListScan AppendEntry() {
  TextRec list;
  TextAssign(list, FileIn(installer.LordDir, "3rdparty.dat"));
  // Beside the list itself, where a link of the name leads, should the
  // append have to rewrite it around an early Ctrl-Z.
  const std::string hold_name =
      dos::HoldBeside(FileIn(installer.LordDir, "3RDPARTY.HOL"), list.name);
  // The lines go into the file in one write when it is closed, at the end it
  // has then, so that an entry another program appended meanwhile stays: at
  // the first Ctrl-Z, where the host's reader sees the list end (anything
  // behind it is kept behind the entry), or at the end; a list saved
  // without a final line end gets one first, so the add-on's command line
  // never continues the host's last line.
  TextAppendWhenWritten(list, hold_name);
  WriteCodesLn("  `0Appending Line 1: `%" + addon_list.EntryCommand);
  WaitHundredths(kAppendPause);
  WriteCodesLn("  `0Appending Line 2: `%" + addon_list.EntryMenuText);
  // Both lines go into the file after the pause between them: a signal is
  // acted on in a pause, and one acted on there must not leave the command
  // line without its menu text.
  for (int tries = 1;; ++tries) {
    // They go into the file that has the list's name as they are written,
    // and only when that file was scanned and found without the add-on: a
    // list another program has put in the name's place meanwhile (sed -i,
    // an editor) is scanned, and opened, again. One replaced over and over
    // gets the entry where it is open.
    const bool settled = tries > kReplacedListTries;
    const dos::FileId at_name = TextNameFileId(list);
    if (!settled && at_name != addon_list.ScannedList) {
      const ListScan found = ScanInStep(/*show=*/false);
      if (found != ListScan::kNotListed) {
        TextClose(list);  // nothing written to it
        return found;
      }
      continue;
    }
    if (!settled && at_name != TextOpenFileId(list)) {
      TextAppendWhenWritten(list, hold_name);  // the file that has the name now
      continue;
    }
    TextWriteLn(list, addon_list.EntryCommand);
    TextWriteLn(list, addon_list.EntryMenuText);
    const dos::FileId written = TextOpenFileId(list);
    TextClose(list);
    WaitHundredths(kAppendPause);
    // A list put in the name's place while the entry was written may be a
    // copy made before it. Looked at after the pause, by when such a copy
    // has long been put in place: the entry is looked for in the list there,
    // and written again when it is missing.
    if (settled || TextNameFileId(list) == written || ListHoldsEntry()) break;
    TextAppendWhenWritten(list, hold_name);
  }
  return ListScan::kNotListed;
}

bool RewriteWithoutEntry() {
  TextRec list;
  TextRec hold;
  TextAssign(list, FileIn(installer.LordDir, "3RDPARTY.DAT"));
  TextReset(list);
  // Beside the list itself, where a link of the name leads: the rename
  // that puts it in place never crosses a file system. The copy's name is
  // made durable by the replace, which syncs the directory once, after the
  // rename.
  TextAssign(hold, dos::HoldBeside(FileIn(installer.LordDir, "3RDPARTY.HOL"), list.name));
  TextRewriteCopy(hold);
  std::int16_t entry_number = 0;
  bool entry_removed = false;
  // The list is read as the host reads it: comments (";" first, and blank
  // lines) where a command line is expected, otherwise entries of two lines,
  // the command line and the menu text. Only the add-on's own entries go;
  // the lines kept are copied whole, however long.
  bool skip_next = false;  // the menu text of the add-on's entry
  bool menu_text_next = false;
  ConLongWork listing;  // a long list scrolls by on the screen as it is read
  NumberedLines listed = ListedLines();
  std::string spill;  // a line that is not read where it lies
  const std::string own_entry = OwnEntryCommand();
  do {
    const std::string_view line = TextReadLnView(list, spill);
    ++entry_number;
    listed.WriteLn(entry_number, line);
    listing.Tick();
    if (skip_next) {
      skip_next = false;
    } else if (menu_text_next || line.empty() || line.front() == ';') {
      menu_text_next = false;
      TextWriteLn(hold, line);
    } else if (IsAddonCommand(line, own_entry)) {
      WriteCodesLn("  `4** `%BINGO!  Found what to delete... `4**");
      entry_removed = true;
      skip_next = true;
    } else {
      menu_text_next = true;
      TextWriteLn(hold, line);
    }
    // The empty lines that follow, all kept, go as a run, listed and copied
    // as line by line, in pieces that end where the copy's buffer fills, so
    // that a failed write still shows after the same listed line.
    while (!skip_next) {
      const std::size_t run = TextReadEmptyLines(list, TextQuietLineEnds(hold));
      if (run == 0) break;
      listed.WriteEmptyLn(static_cast<std::int16_t>(entry_number + 1), run);
      entry_number = static_cast<std::int16_t>(entry_number + static_cast<std::int64_t>(run));
      TextWriteLineEnds(hold, run);
      menu_text_next = false;
      listing.Tick();
    }
  } while (!TextEof(list));
  // The new list is closed, and so on the disk, before it takes the old one's
  // place in one step: 3RDPARTY.DAT always holds the old list or the new one.
  TextClose(list);
  TextClose(hold);
  if (!entry_removed) {
    // Nothing to remove: the list stays as it is, the very file with all its
    // bytes, and the copy is discarded.
    FileErase(hold);
    return false;
  }
  FileReplace(hold, list.name, FileIn(installer.LordDir, "3rdparty.dat"));
  return true;
}

}  // namespace vedadudu
