// The host game's directory: the built-in default, the one remembered in
// VEDADUDU.CFG, and the operator's answer at the directory prompt.
#pragma once

#include "platform/dos/directory_lock.h"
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

// The install flow's search: returns true once LORD.EXE is found and the
// directory is held in `lock` (lord_dir_lock.h), VEDADUDU.CFG written first;
// false, with nothing written, when another copy is working on it.
bool LocateHostDir(dos::DirectoryLock& lock);

// The uninstall flow's search for 3RDPARTY.DAT; asks once and never writes
// VEDADUDU.CFG. False: the flow goes back to the menu.
bool LocateListDir();

// Says on the screen and on standard error when the LORD directory, or
// 3RDPARTY.DAT in it, matches more than one host entry in any case, and
// which one the flow uses; says nothing otherwise. The searches above call
// it once the directory is found.
void TellOtherSpellings();

}  // namespace vedadudu
