#include "installer/host_dir.h"

#include "files/file_probes.h"
#include "input/line_editor.h"
#include "installer/installer_state.h"
#include "installer/lord_dir_lock.h"
#include "installer/menu.h"
#include "output/writer.h"
#include "platform/console/screen.h"
#include "platform/dos/text_file.h"
#include "support/text_utils.h"

namespace vedadudu {

HostDirState host_dir_state;

namespace {

constexpr int kDirFieldLength = 60;

// Host paths, never cut at 255 however long the program's directory.
std::string ConfigPath() { return installer.ProgramDir.str() + "VEDADUDU.CFG"; }
std::string ConfigHoldPath() { return installer.ProgramDir.str() + "VEDADUDU.HOL"; }

// Asks for the directory in the edit field, stores the upper-cased answer in
// LordDir and tells whether LordDir + probe_name exists.
bool AskHostDir(const Text& prompt_line, const Text& probe_name) {
  BlankLine();
  WriteCodesLn(prompt_line);
  WriteCodes("  Directory :");
  installer.Asking = Question::kDirectory;
  const Text answer =
      ReadField(0, 0, kDirFieldLength, colour::kBlue, colour::kWhite, installer.LordDir);
  // Used as typed: a plain prefix, no separator added, no blanks removed.
  installer.LordDir = UpperText(answer);
  BlankLine();
  WriteCodes("  `2That path is.");
  DotPause();
  DotPause();
  DotPause();
  return FileExists(installer.LordDir + probe_name);
}

}  // namespace

void LoadLordDir() {
  if (host_dir_state.DirGiven) {
    installer.LordDir = host_dir_state.GivenDir;
    return;
  }
  installer.LordDir = "C:\\LORD\\";
  if (FileExists(ConfigPath())) {
    TextRec config;
    TextAssign(config, ConfigPath());
    TextReset(config);
    installer.LordDir = TextReadLn(config);
    TextClose(config);
  }
}

void SaveLordDir() {
  // The new file is written whole beside the old one, and on the disk,
  // before it takes the old one's place: a write that fails (a full disk)
  // leaves the remembered directory as it was, and should the rename fail,
  // the new one is complete in VEDADUDU.HOL.
  TextRec config;
  TextAssign(config, ConfigHoldPath());
  TextRewrite(config);
  TextWriteLn(config, installer.LordDir);
  TextClose(config);
  PutInPlaceOf(config, ConfigPath());
}

bool LocateHostDir(dos::DirectoryLock& lock) {
  LoadLordDir();
  while (!AskHostDir("  `0Please specify which directory LORD.EXE is in.", "LORD.EXE")) {
    WriteCodesLn("`bBAD`2!");
    BlankLine();
    WriteCodesLn("  `0Er, sorry.  LORD.EXE isn't in there.  Try again please.");
  }
  if (!HoldLordDir(lock)) return false;
  SaveLordDir();
  WriteCodesLn("`%VERIFIED`2!");
  BlankLine();
  return true;
}

bool LocateListDir() {
  LoadLordDir();
  BlankLine();
  WriteCodes("  `0Attempting to locate 3RDPARTY.DAT file.");
  DotPause();
  DotPause();
  if (FileExists(installer.LordDir + "3rdparty.dat")) return true;
  if (AskHostDir("  `0Please specify which directory 3RDPARTY.DAT is in.", "3rdparty.dat")) {
    WriteCodesLn("`%VERIFIED`2!");
    BlankLine();
    return true;
  }
  WriteCodesLn("`bBAD`2!");
  BlankLine();
  WriteCodesLn("  `0Er, sorry.  3RDPARTY.DAT isn't in there.  Try again please.");
  PauseMore();
  return false;
}

}  // namespace vedadudu
