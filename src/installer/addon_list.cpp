#include "installer/addon_list.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "installer/installer_state.h"
#include "output/writer.h"
#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/text_file.h"
#include "support/support.h"
#include "support/text_utils.h"

namespace vedadudu {

AddonListState addon_list;

namespace {

constexpr std::int32_t kAppendPause = 20;

void ShowListedLine(ListedLead& lead, std::int16_t number, std::string_view line) {
  const Text& text = lead.For(number);
  // Glyphs and three foreground codes, the last green: only the line is read.
  const KnownLead known{text.size(), text.size() - 6, colour::kGreen};
  WriteCodesLn(text, known, line);
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool IsPathCut(char c) { return c == '/' || c == '\\' || c == ':'; }

// Whether a command line starts the add-on's program: the last part (after
// "/", "\" or a drive's ":") of its first word is HOOPALAY.EXE, in any case.
// The name holds none of those, so the word ends in it right behind one of
// them or is the name itself.
bool StartsAddonProgram(std::string_view command) {
  const char* first = command.data();
  const char* const end = first + command.size();
  while (first != end && IsBlankOrTab(*first)) ++first;
  const std::string_view word_on(first, static_cast<std::size_t>(end - first));
  const char* const last = first + FindBlankOrTab(word_on);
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

const Text& ListedLead::For(std::int16_t number) {
  const bool follows = number - 1 == number_ && text_.size() > 5;
  const std::size_t last = text_.size() - 5;  // in front of "`2) "
  if (follows && number > 1 && text_[last] != '9') {
    text_.Set(last, static_cast<char>(text_[last] + 1));
  } else if (follows && number < 0 && text_[last] != '0') {
    text_.Set(last, static_cast<char>(text_[last] - 1));
  } else {
    text_ = "  `2(`0";
    AppendNumber(text_, number);
    text_ += "`2) ";
  }
  number_ = number;
  return text_;
}

bool ScanForEntry() {
  TextRec list;
  TextAssign(list, FileIn(installer.LordDir, "3RDPARTY.DAT"));
  TextReset(list);
  std::int16_t entry_number = 0;
  bool already_installed = false;
  const Text title = UpperText(kAddonTitle);
  const std::string own_entry = OwnEntryCommand();
  ListedLead lead;
  ConLongWork listing;  // a long list scrolls by on the screen as it is read
  std::string spill;    // a command line that is not read where it lies
  do {
    const std::string_view command = TextReadLnView(list, spill);
    // An empty line where a command line is expected counts as a comment, so
    // that a stray blank line cannot swallow the next entry's command line.
    if (!command.empty() && command.front() != ';') {
      const bool addon_command = IsAddonCommand(command, own_entry);
      const Text list_line = TextReadLn(list);  // the entry's menu text
      ++entry_number;
      ShowListedLine(lead, entry_number, list_line);
      listing.Tick();
      if (addon_command || ContainsUpper(list_line, title.view())) {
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
  TextAssign(list, FileIn(installer.LordDir, "3rdparty.dat"));
  // Where the lines go is found when they are written, after the pauses, so
  // that an entry another program appended meanwhile stays: at the first
  // Ctrl-Z, where the host's reader sees the list end, or at the end; a
  // list saved without a final line end gets one first, so the add-on's
  // command line never continues the host's last line.
  TextAppendWhenWritten(list);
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
  ListedLead lead;
  ConLongWork listing;  // a long list scrolls by on the screen as it is read
  std::string spill;    // a line that is not read where it lies
  const std::string own_entry = OwnEntryCommand();
  do {
    const std::string_view line = TextReadLnView(list, spill);
    ++entry_number;
    ShowListedLine(lead, entry_number, line);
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
