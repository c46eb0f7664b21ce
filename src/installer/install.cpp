#include "installer/install.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_probes.h"
#include "installer/addon_list.h"
#include "installer/announce.h"
#include "installer/entry_check.h"
#include "installer/host_dir.h"
#include "installer/installer_state.h"
#include "installer/menu.h"
#include "output/writer.h"
#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/program_end.h"
#include "support/support.h"

namespace vedadudu {

namespace {

constexpr std::int32_t kGoodPause = 40;

bool ListExists() { return FileExists(FileIn(installer.LordDir, "3rdparty.dat")); }

bool IsControl(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < ascii::kSpace || b == 0x7f;
}

// The entry names the program's directory: a line end in that name would
// split the entry and put lines of the name's choosing into the host's list.
// Such a directory is refused before anything is written.
bool RefuseControlsInProgramDir() {
  const std::string_view dir = installer.ProgramDir.view();
  if (std::ranges::none_of(dir, IsControl)) return false;
  // Noted first: the program may end at the report's pause.
  AddEndNote("install refused: the program's directory " + EscapeControls(dir) +
             " has a control character in its name; nothing was written");
  ShowReport("  `4HOLD IT!",
             "  `0This program's directory has a control character in its name, which",
             "  `0would break the 3RDPARTY.DAT entry apart.  Nothing was written.");
  return true;
}

// LORD reads each line of 3RDPARTY.DAT into 255 characters: a longer command
// line would be cut there and start something else. Such a directory is
// refused before anything is written.
bool RefuseTooLongForTheEntry() {
  const std::size_t length = installer.ProgramDir.size() + kEntryProgram.size();
  if (length <= Text::kMaxLength) return false;
  // Noted first: the program may end at the report's pause.
  AddEndNote("install refused: the entry " + EscapeControls(installer.ProgramDir.view()) +
             std::string(kEntryProgram) + " would have " + std::to_string(length) +
             " characters, and LORD reads 255 of a line; nothing was written");
  ShowReport("  `4HOLD IT!",
             "  `0This program's directory is too long for a 3RDPARTY.DAT entry, which",
             "  `0LORD reads up to 255 characters.  Nothing was written.");
  return true;
}

// bar.txt is rewritten last, through BAR1.BAK made beside the file it leads
// to, after the entry and the news are written: where no file can be made
// there, the install stops before it writes any of LORD's files, not after.
bool RefuseUnwritableBarDirectory() {
  const std::string bar = FileIn(installer.LordDir, "bar.txt");
  if (!FileExists(bar)) return false;
  const DosResult failure =
      dos::MayCreate(dos::HoldBeside(FileIn(installer.LordDir, "BAR1.BAK"), bar));
  if (failure.ok()) return false;
  // Noted first: the program may end at the report's pause.
  AddEndNote("install refused: " + EscapeControls(ResolveDosName(bar).path) +
             " could not be rewritten: " + EscapeControls(failure.path + ": " + failure.reason) +
             "; 3RDPARTY.DAT, LOGNOW.TXT and bar.txt were left as they were");
  ShowReport("  `4HOLD IT!",
             "  `0bar.txt lies in a directory where no new file can be made, so its",
             "  `0messages could not be rewritten.  Nothing was added to 3RDPARTY.DAT.");
  return true;
}

// A list whose last command line has no menu text line would give the
// entry appended to it to that line as its menu text: the host would then
// offer the add-on under its command line, and a later scan would not find
// it. Such a list is left for the operator to mend.
InstallEnd RefuseOutOfStepList() {
  // Noted first: the program may end at the report's pause.
  AddEndNote("install refused: " + EscapeControls(OutOfStepReason()) +
             "; fix the list by hand; 3RDPARTY.DAT, LOGNOW.TXT and bar.txt were left as they "
             "were");
  ShowReport("  `4HOLD IT!",
             "  `0The last entry of 3RDPARTY.DAT has no menu text line, so LORD would read",
             "  `0this add-on's entry out of step.  Nothing was written: fix the list by hand.");
  return InstallEnd::kOutOfStep;
}

}  // namespace

InstallEnd RunInstall(UnrunnableEntry unrunnable) {
  const KeptListings listings;  // each directory is listed once for the flow
  ConGoto(1, 10);
  if (RefuseControlsInProgramDir()) return InstallEnd::kRefused;
  if (RefuseTooLongForTheEntry()) return InstallEnd::kRefused;
  if (unrunnable == UnrunnableEntry::kRefuse) {
    // Before VEDADUDU.CFG is written: nothing at all is.
    const std::vector<EntryProblem> problems = CheckEntry();
    if (!problems.empty()) {
      NoteEntryProblems(problems);
      RefuseEntry(problems);
      return InstallEnd::kCannotRun;
    }
  }
  // Held to the flow's end, however it ends.
  dos::DirectoryLock lord_dir_lock;
  if (!LocateHostDir(lord_dir_lock)) return InstallEnd::kBusy;
  WriteCodes("  `0Examining 3RDPARTY.DAT file.");
  DotPause();
  DotPause();
  BlankLine();
  BlankLine();
  if (!ListExists()) {
    WriteCodesLn("  `4ERROR MAN!");
    BlankLine();
    WriteCodesLn("  `0No `%3RDPARTY.DAT `0file found in that dir.  Remember, LORD will");
    WriteCodesLn("  automatically create it, after your 1st user plays.  `2(actually, ");
    WriteCodesLn("  `%LORDBOOT.EXE `2does, and that is run in the START.BAT each time");
    WriteCodesLn("  LORD is played.");
    BlankLine();
    PauseMore();
    return InstallEnd::kNoList;
  }
  const ListScan scan = ScanForEntry();
  BlankLine();
  if (scan == ListScan::kListed) {
    ShowReport("  `%WOAH BABY!`2",
               "  Zorbo Plum's Hoopalay appears to already be installed.  Please",
               "  uninstall before using this option.");
    return InstallEnd::kAlreadyInstalled;
  }
  if (scan == ListScan::kOutOfStep) return RefuseOutOfStepList();
  if (RefuseUnwritableBarDirectory()) return InstallEnd::kRefused;
  WriteCodesLn("  `%Everything looks good!");
  WaitHundredths(kGoodPause);
  addon_list.EntryCommand = installer.ProgramDir + kEntryProgram;
  addon_list.EntryMenuText = kEntryMenuText;
  WriteCodesLn("  `2Opening " + installer.LordDir + "3RDPARTY.DAT...");
  if (!ListExists()) {
    BlankLine();
    ShowReport("  `%ACK!", "  `2The 3RDPARTY.DAT file could not be found.  Please verify that it",
               "  is truly there.  It should come with your lord archive.");
    return InstallEnd::kNoList;
  }
  // Told before the entry goes in, so the sysop knows what to put right.
  const std::vector<EntryProblem> problems = CheckEntry();
  if (!problems.empty()) {
    BlankLine();
    WarnOfEntry(problems);
  }
  BlankLine();
  const ListScan appended = AppendEntry();
  if (appended == ListScan::kOutOfStep) {
    BlankLine();  // the list was replaced meanwhile by one out of step
    return RefuseOutOfStepList();
  }
  if (appended == ListScan::kListed) {
    // The list was replaced meanwhile by one that names the add-on.
    BlankLine();
    ShowReport("  `%WOAH BABY!`2",
               "  Zorbo Plum's Hoopalay appears to already be installed.  Please",
               "  uninstall before using this option.");
    return InstallEnd::kAlreadyInstalled;
  }
  BlankLine();
  WriteCodesLn("  `2May I announce that it is here in the Daily Happenings and such?");
  WriteCodes("  `0Choice [`%Y`0] `2: `%");
  installer.Asking = Question::kAnnounce;
  installer.ChoiceKey = static_cast<char>(ConReadKey());
  if (installer.ChoiceKey == static_cast<char>(ascii::kCarriageReturn)) installer.ChoiceKey = 'Y';
  WriteCodesLn(Text(std::string(1, ascii::UpCase(installer.ChoiceKey))));
  if (ascii::UpCase(installer.ChoiceKey) == 'Y') AnnounceAddon();
  BlankLine();
  if (problems.empty()) {
    WriteCodesLn("  `%Successfully installed Zorbo Plum's Hoopalay. `2(Yes, it's that easy!)");
    BlankLine();
    WriteCodesLn("  `0To try it out locally, play LORD, probably like this:");
    WriteCodesLn("  `%START.BAT 1 /L  `0<- From the `4LORD `0directory of course!");
  } else {
    // Noted first: the program may end at the pause.
    NoteEntryProblems(problems);
    AddEndNote("the entry " + EscapeControls(addon_list.EntryCommand.view()) +
               " was written, but LORD in its DOS emulator will not be able to run it");
    WriteCodesLn("  `%Zorbo Plum's Hoopalay is in 3RDPARTY.DAT, `4but LORD in its DOS emulator");
    WriteCodesLn("  `4will not be able to run it.  `0Put right what the warning named, then");
    WriteCodesLn("  `0uninstall and install again.");
  }
  BlankLine();
  PauseMore();
  ShutDown();
}

}  // namespace vedadudu
