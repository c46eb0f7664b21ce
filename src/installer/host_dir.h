// The host game's directory: the built-in default, the one remembered in
// VEDADUDU.CFG, and the operator's answer at the directory prompt.
#pragma once

#include "platform/text.h"

namespace vedadudu {

struct HostDirState {
  // A directory given on the command line: the flows start from it in place
  // of the one remembered in VEDADUDU.CFG.
  bool DirGiven = false;
  Text GivenDir;
};
extern HostDirState host_dir_state;

// LordDir from the directory given, else VEDADUDU.CFG, else the default.
void LoadLordDir();

// Writes LordDir to VEDADUDU.CFG.
void SaveLordDir();

// The install flow's search: returns once LORD.EXE is found, VEDADUDU.CFG
// written first.
void LocateHostDir();

// The uninstall flow's search for 3RDPARTY.DAT; asks once and never writes
// VEDADUDU.CFG. False: the flow goes back to the menu.
bool LocateListDir();

}  // namespace vedadudu
