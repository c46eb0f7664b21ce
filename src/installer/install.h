#pragma once

namespace vedadudu {

// Menu choice I: find and remember the host directory, add the add-on's
// entry to 3RDPARTY.DAT, offer the announcement, and end the program; every
// failure is reported and leads back to the menu.
// The ends that lead back; kRefused: the program's directory cannot be named
// in an entry; kBusy: another copy is working on the LORD directory;
// kOutOfStep: the list's last command line has no menu text line;
// kCannotRun: LORD in its DOS emulator could not run the entry (only with
// UnrunnableEntry::kRefuse).
enum class InstallEnd { kRefused, kNoList, kAlreadyInstalled, kBusy, kOutOfStep, kCannotRun };

// What the install does with an entry LORD in its DOS emulator could not
// run (installer/entry_check.h): the menu warns of it before the append,
// writes it, and says so where it tells of the success; a command refuses it
// before anything is written, unless forced.
enum class UnrunnableEntry { kWarnAndWrite, kRefuse };

InstallEnd RunInstall(UnrunnableEntry unrunnable = UnrunnableEntry::kWarnAndWrite);

}  // namespace vedadudu
