#include "installer/menu.h"

#include <unistd.h>  // environ

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "installer/install.h"
#include "installer/installer_state.h"
#include "installer/uninstall.h"
#include "output/writer.h"
#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/dos/dos_name_rules.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/io_error.h"
#include "platform/program_end.h"
#include "platform/program_path.h"
#include "support/support.h"

namespace vedadudu {

InstallerState installer;
MenuState menu_state;

namespace {

void DrawMark(int column, int first_row) {
  ConGoto(column, first_row - 1 + menu_state.MenuRow);
  ConWriteChar(ascii::kCheckMark);
}

void EraseMark() {
  ConWriteChar(ascii::kBackspace);
  ConWriteChar(ascii::kSpace);
}

// Bad drive settings, and an entry the host could not run, are shown once,
// before the menu, and wait for a key so the operator reads them; the
// program goes on. The messages name Linux paths, which may hold a
// backquote: they are drawn as they are, not as colour codes, and whole,
// however long, a <MORE> after each screenful.
void ReportDriveSettings(const std::vector<std::string>& messages) {
  if (messages.empty()) return;
  // Rows of text above a <MORE>, so that none scrolls away unread.
  constexpr int kRowsAPage = kScreenRows - 2;
  int rows = 0;
  const auto next_row = [&rows] {
    if (rows == kRowsAPage) {
      PauseMore();
      ConWriteLn();
      rows = 0;
    }
    ++rows;
  };
  for (const std::string& message : messages) {
    std::string_view rest = message;
    do {
      next_row();
      const std::string_view row = rest.substr(0, kScreenColumns);
      rest.remove_prefix(row.size());
      WriteCodes("`@");
      ConWrite(row);
    } while (!rest.empty());
    if (!message.empty() && message.size() % kScreenColumns == 0) {
      next_row();  // the row it wrapped to, which the line end leaves empty
    }
    ConWriteLn();
  }
  PauseMore();
  ConWriteLn();
  ConSetColor(Screen::kStartAttribute & 15);
  ConSetBack(0);
}

// The directory part of a path, ending in '/', whatever the executable is
// called: cutting a fixed length would cut into the directory once the file
// is not named VEDADUDU.EXE.
std::string DirectoryOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  std::string dir = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  if (dir.empty() || (dir.back() != '/' && dir.back() != '\\')) dir += '/';
  return dir;
}

}  // namespace

void BlankLine() { WriteCodesLn(""); }

std::string ProgramHostDir() {
  // One installed copy may serve an add-on directory elsewhere.
  if (!program_path_state.GivenDir.empty()) return program_path_state.GivenDir;
  const std::string started = StartedProgramPath();
  if (!started.empty()) {
    std::string dir = DirectoryOf(started);
    std::string_view below;
    if (DriveReaching(dir, below) != 0) return dir;
  }
  return DirectoryOf(RunningProgramPath());
}

std::vector<std::string> StartUpWarnings() {
  const char* home = std::getenv("HOME");
  std::vector<std::string> messages =
      LoadDriveMap(environ,
                   program_path_state.GivenDir.empty() ? DirectoryOf(RunningProgramPath())
                                                       : program_path_state.GivenDir,
                   home != nullptr ? home : "");
  for (std::string& line : CheckEntryDirectory(ProgramHostDir(), "HOOPALAY.EXE", "*")) {
    messages.push_back(std::move(line));
  }
  return messages;
}

void RunProgram() {
  InitSupport();
  ReportDriveSettings(StartUpWarnings());
  WriteCodesLn("loading..");
  SaveScreen();
  installer.ProgramHostDir = ProgramHostDir();
  installer.ProgramDir = FindProgramDir();
  for (;;) MenuPass();
}

void DrawMenu() {
  WriteCodesLn("`r0`c              `2-=-=-=-=`0Z`2ORBO `0P`2LUM'S `0C`2ONFIG `%V1.0`2=-=-=-=-");
  BlankLine();
  WriteCodesLn("  `2(`0I`2)nstall Zorbo Plum's Hoopalay to LORD's I G M Section");
  WriteCodesLn("  (`0U`2)ninstall Zorbo Plum's Hoopalay from LORD's I G M Section");
  WriteCodesLn("  (`0Q`2)uit To Dos");
  BlankLine();
  WriteCodesLn("  `0Current Directory is `%" + installer.ProgramDir + "`0.");
}

void MenuPass() {
  HideCursor();
  DrawMenu();
  installer.ChoiceKey = ChooseKey("IUQ", 1, 5, 0);
  switch (installer.ChoiceKey) {
    case 'U':
      RunUninstall();
      break;
    case 'I':
      RunInstall();
      break;
    case 'Q':
      ShutDown();
    default:
      break;  // Esc: the next pass draws the menu again
  }
}

Text FindProgramDir() {
  const std::string dir = HostDirToDosForm(ProgramHostDir());
  // A name cut short would be another directory: the program's own files
  // would be looked for, written and erased there.
  if (dir.size() > Text::kMaxLength) {
    RuntimeError(DosError::kPathNotFound, "find the program's directory", dir,
                 std::to_string(dir.size()) + " characters, more than the 255 a DOS name holds");
  }
  return Text(dir);
}

char ChooseKey(const Text& keys, int column, int first_row, int initial_row) {
  if (initial_row != 0) menu_state.MenuRow = static_cast<std::int16_t>(initial_row);
  if (keys.empty()) return static_cast<char>(ascii::kEscape);
  const auto count = static_cast<std::int16_t>(keys.size());
  DrawMark(column, first_row);
  installer.Asking = Question::kMenuChoice;
  char result = 0;
  for (;;) {
    char k = ascii::UpCase(static_cast<char>(ConReadKey()));
    if (k == 0) {
      k = ascii::UpCase(static_cast<char>(ConReadKey()));
      if (k == static_cast<char>(scan::kUp)) {
        menu_state.MenuRow =
            menu_state.MenuRow == 1 ? count : static_cast<std::int16_t>(menu_state.MenuRow - 1);
        EraseMark();
        DrawMark(column, first_row);
        continue;
      }
      if (k == static_cast<char>(scan::kDown)) {
        menu_state.MenuRow = menu_state.MenuRow == count
                                 ? std::int16_t{1}
                                 : static_cast<std::int16_t>(menu_state.MenuRow + 1);
        EraseMark();
        DrawMark(column, first_row);
        continue;
      }
    }
    if (k == static_cast<char>(ascii::kEscape)) {
      result = k;
      break;
    }
    if (keys.view().find(k) != std::string_view::npos) {
      result = k;
      break;
    }
    if (k == static_cast<char>(ascii::kSpace) || k == static_cast<char>(ascii::kCarriageReturn)) {
      const int row = std::clamp<int>(menu_state.MenuRow, 1, count);
      result = keys[static_cast<std::size_t>(row - 1)];
      break;
    }
  }
  EraseMark();
  return result;
}

void PauseMore() {
  WriteCodes("`2");
  WriteCodes("<MORE>");
  installer.Asking = Question::kMore;
  (void)ConReadKey();
  const Text backspace(std::string(1, static_cast<char>(ascii::kBackspace)));
  for (int i = 0; i < 6; ++i) WriteCodes(backspace);
  for (int i = 0; i < 6; ++i) WriteCodes(" ");
  for (int i = 0; i < 6; ++i) WriteCodes(backspace);
}

void DotPause() {
  WaitHundredths(10);
  WriteCodes(".");
}

void ShowReport(const Text& title, const Text& first, const Text& second) {
  WriteCodesLn(title);
  BlankLine();
  WriteCodesLn(first);
  WriteCodesLn(second);
  BlankLine();
  PauseMore();
}

void ShutDown() {
  LineCursor();
  WriteCodes("`r0`c");
  RestoreScreen();
  EndProgram(0, EndKind::kRestored);
}

}  // namespace vedadudu
