#include "installer/addon_list.h"

#include <cstdint>

#include "installer/installer_state.h"
#include "output/writer.h"
#include "platform/dos/text_file.h"
#include "support/support.h"
#include "support/text_utils.h"

namespace vedadudu {

AddonListState addon_list;

namespace {

constexpr std::int32_t kAppendPause = 20;

void ShowListedLine(std::int16_t entry_number, const Text& line) {
  Text shown = "  `2(`0";  // built in place: this runs for every line of the list
  shown += NumberText(entry_number);
  shown += "`2) ";
  shown += line;
  WriteCodesLn(shown);
}

}  // namespace

bool ScanForEntry() {
  TextRec list;
  TextAssign(list, installer.LordDir + "3RDPARTY.DAT");
  TextReset(list);
  std::int16_t entry_number = 0;
  bool already_installed = false;
  const Text title = UpperText(kAddonTitle);
  do {
    Text list_line = TextReadLn(list);
    // An empty line where a command line is expected counts as a comment, so
    // that a stray blank line cannot swallow the next entry's command line.
    if (!list_line.empty() && list_line[0] != ';') {
      list_line = TextReadLn(list);  // the entry's menu text
      ++entry_number;
      ShowListedLine(entry_number, list_line);
      if (UpperText(list_line).contains(title.view())) {
        already_installed = true;
        break;
      }
    }
  } while (!TextEof(list));
  TextClose(list);
  return already_installed;
}

void AppendEntry() {
  TextRec list;
  TextAssign(list, installer.LordDir + "3rdparty.dat");
  // A list saved without a final line end gets one first, so the add-on's
  // command line never continues the host's last line.
  TextAppendOnNewLine(list);
  WriteCodesLn("  `0Appending Line 1: `%" + addon_list.EntryCommand);
  WaitHundredths(kAppendPause);
  WriteCodesLn("  `0Appending Line 2: `%" + addon_list.EntryMenuText);
  // Both lines go into the file after the pause between them: a signal is
  // acted on in a pause, and one acted on there must not leave the command
  // line without its menu text (a long command line fills the buffer, and
  // so reaches the file, before the menu text is written).
  TextWriteLn(list, addon_list.EntryCommand);
  TextWriteLn(list, addon_list.EntryMenuText);
  TextClose(list);
  WaitHundredths(kAppendPause);
}

bool RewriteWithoutEntry() {
  TextRec list;
  TextRec hold;
  TextAssign(list, installer.LordDir + "3RDPARTY.DAT");
  TextReset(list);
  TextAssign(hold, installer.LordDir + "3RDPARTY.HOL");
  TextRewrite(hold);
  bool skip_next = false;
  std::int16_t entry_number = 0;
  bool entry_removed = false;
  do {
    const Text list_line = TextReadLn(list);
    ++entry_number;
    ShowListedLine(entry_number, list_line);
    if (UpperText(list_line).contains("HOOPALAY.EXE")) {
      WriteCodesLn("  `4** `%BINGO!  Found what to delete... `4**");
      entry_removed = true;
      skip_next = true;
    } else {
      if (!skip_next) TextWriteLn(hold, list_line);
      skip_next = false;
    }
  } while (!TextEof(list));
  // The new list is closed, and so on the disk, before the old one is erased:
  // at every moment either 3RDPARTY.DAT or the complete 3RDPARTY.HOL exists.
  TextClose(list);
  TextClose(hold);
  FileErase(list);
  FileRename(hold, installer.LordDir + "3rdparty.dat");
  return entry_removed;
}

}  // namespace vedadudu
