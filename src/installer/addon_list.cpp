#include "installer/addon_list.h"

#include "installer/installer_state.h"
#include "output/writer.h"
#include "platform/dos/text_file.h"
#include "support/support.h"
#include "support/text_utils.h"

namespace vedadudu {

AddonListState addon_list;

namespace {

constexpr std::int32_t kAppendPause = 20;

void ShowListedLine() {
  Text shown = "  `2(`0";  // built in place: this runs for every line of the list
  shown += NumberText(addon_list.EntryNumber);
  shown += "`2) ";
  shown += addon_list.ListLine;
  WriteCodesLn(shown);
}

void ReadListLine(TextRec& list) { addon_list.ListLine = TextReadLn(list); }

}  // namespace

bool ScanForEntry() {
  TextRec list;
  TextAssign(list, installer.LordDir + "3RDPARTY.DAT");
  TextReset(list);
  addon_list.EntryNumber = 0;
  addon_list.AlreadyInstalled = false;
  const Text title = UpperText(kAddonTitle);
  do {
    ReadListLine(list);
    // An empty line where a command line is expected counts as a comment, so
    // that a stray blank line cannot swallow the next entry's command line.
    if (!addon_list.ListLine.empty() && addon_list.ListLine[0] != ';') {
      ReadListLine(list);  // the entry's menu text
      ++addon_list.EntryNumber;
      ShowListedLine();
      if (UpperText(addon_list.ListLine).contains(title.view())) {
        addon_list.AlreadyInstalled = true;
        break;
      }
    }
  } while (!TextEof(list));
  TextClose(list);
  return addon_list.AlreadyInstalled;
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
  addon_list.SkipNext = false;
  addon_list.EntryNumber = 0;
  addon_list.EntryRemoved = false;
  do {
    ReadListLine(list);
    ++addon_list.EntryNumber;
    ShowListedLine();
    if (UpperText(addon_list.ListLine).contains("HOOPALAY.EXE")) {
      WriteCodesLn("  `4** `%BINGO!  Found what to delete... `4**");
      addon_list.EntryRemoved = true;
      addon_list.SkipNext = true;
    } else {
      if (!addon_list.SkipNext) TextWriteLn(hold, addon_list.ListLine);
      addon_list.SkipNext = false;
    }
  } while (!TextEof(list));
  // The new list is closed, and so on the disk, before the old one is erased:
  // at every moment either 3RDPARTY.DAT or the complete 3RDPARTY.HOL exists.
  TextClose(list);
  TextClose(hold);
  FileErase(list);
  FileRename(hold, installer.LordDir + "3rdparty.dat");
  return addon_list.EntryRemoved;
}

}  // namespace vedadudu
