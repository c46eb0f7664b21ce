#include "installer/uninstall.h"

#include <string>
#include <string_view>

#include "files/file_probes.h"
#include "installer/addon_list.h"
#include "installer/host_dir.h"
#include "installer/installer_state.h"
#include "installer/lord_dir_lock.h"
#include "installer/menu.h"
#include "output/writer.h"
#include "platform/console/console.h"
#include "platform/dos/dos_names.h"
#include "platform/program_end.h"
#include "support/support.h"

namespace vedadudu {

namespace {

constexpr std::int32_t kDeletePause = 10;

// The add-on's files, looked for in the program's own directory, the one the
// menu shows, wherever the program was started from. The screen names them
// without the directory.
constexpr const char* kAddonFiles[] = {
    "HOOPALAY.exe", "HOOPALAY.doc", "file_id.diz", "3rdparty.txt", "VEDADudu.exe", "VEDADudu.cfg",
};

// Erases the file at `path`, if it is there, with a line of progress that
// names it `name`.
void DeleteWithNotice(const Text& name, std::string_view path) {
  WriteCodes("  `0Deleting \"" + name + "\"....");
  WaitHundredths(kDeletePause);
  DeleteIfExists(path);
  // A file that could not be erased leaves its error pending: this write's
  // check ends the program with the report before "Ok!" is shown.
  WriteCodesLn("`%Ok!");
}

}  // namespace

UninstallEnd RunUninstall() {
  const KeptListings listings;  // each directory is listed once for the flow
  ConGoto(1, 10);
  if (!LocateListDir()) return UninstallEnd::kNoList;
  // Held to the flow's end, the auto deletion included, however it ends.
  dos::DirectoryLock lord_dir_lock;
  if (!HoldLordDir(lord_dir_lock)) return UninstallEnd::kBusy;
  WriteCodes("  `0Examining 3RDPARTY.DAT file.");
  DotPause();
  DotPause();
  BlankLine();
  BlankLine();
  if (!RewriteWithoutEntry()) {
    BlankLine();
    ShowReport("  `4YEOW!  AN ERROR!",
               "  `0Zorbo Plum's Hoopalay `2 has not been installed yet! Geez! Give",
               "  the game a chance first, ok?");
    return UninstallEnd::kNotInstalled;
  }
  BlankLine();
  WriteCodesLn("  `4Zorbo Plum's Hoopalay is successfully un-installed.  ");
  BlankLine();
  WriteCodesLn("  `0But why did you do it?!  Check `%HOOPALAY.DOC `0for ways to contact the");
  WriteCodesLn("  author, Ned Quarle, and explain your case!  `0Remember, software");
  WriteCodesLn("  doesn't get better without suggestions from those that use it.");
  BlankLine();
  PauseMore();
  WriteCodesLn("`c  `2Would you also like to use the `4Auto Deletion`2 option?  It will");
  WriteCodes("  carefully delete all files associated with Zorbo Plum's Hoopalay. ");
  ConWriteLn();
  WriteCodesLn("  `0(If you have your Hoopalay files in your LORD dir, only say yes if you");
  WriteCodesLn("  don't mind losing your 3rdparty.txt file)");
  BlankLine();
  LineCursor();
  WriteCodes(" `2Press \"`$$`2\" to delete.  Any other key to abort this option: ");
  installer.Asking = Question::kDeleteFiles;
  installer.ChoiceKey = static_cast<char>(ConReadKey());
  WriteCodesLn(Text(std::string(1, installer.ChoiceKey)));
  BlankLine();
  if (installer.ChoiceKey != '$') return UninstallEnd::kFilesKept;
  // Each path is joined whole: cut to 255 characters, a long directory's
  // "HOOPALAY.exe" would be its "HOOPA", some other file.
  for (const char* name : kAddonFiles) {
    DeleteWithNotice(name, FileIn(installer.ProgramDir, name));
  }
  const std::string host_data = FileIn(installer.LordDir, "HOOPALAY.dat");
  DeleteWithNotice(Text(host_data), host_data);
  BlankLine();
  WriteCodesLn("  `%ALL DONE.  `0Goodbye.  <`2sniff`0>");
  BlankLine();
  LineCursor();
  EndProgram(0, EndKind::kLastScreen);
}

}  // namespace vedadudu
