#include "installer/lord_dir_lock.h"

#include "installer/installer_state.h"
#include "installer/menu.h"
#include "output/writer.h"
#include "platform/console/console.h"
#include "platform/program_end.h"

namespace vedadudu {

bool HoldLordDir(dos::DirectoryLock& lock) {
  if (lock.Take(FileIn(installer.LordDir, "3RDPARTY.DAT")) !=
      dos::DirectoryLock::Outcome::kHeldByOther) {
    return true;
  }
  // Noted first: the program may end at the report's pause.
  AddEndNote("another copy of vedadudu is working on " + EscapeControls(lock.host_directory()) +
             " (it holds the directory's lock); nothing was changed, try again when it is done");
  // The report ends the row of dots the search left, or stands on its own.
  WriteCodesLn(ConColumn() == 1 ? "  `bBUSY`2!" : "`bBUSY`2!");
  BlankLine();
  WriteCodes("  `0Another copy of this program is working on `%");
  ConWrite(installer.LordDir.view());  // a name, not colour codes
  WriteCodesLn("`0.");
  WriteCodesLn("  `0Try again when it is done.  Nothing was changed.");
  BlankLine();
  PauseMore();
  return false;
}

}  // namespace vedadudu
