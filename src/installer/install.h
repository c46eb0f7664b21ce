#pragma once

namespace vedadudu {

// Menu choice I: find and remember the host directory, add the add-on's
// entry to 3RDPARTY.DAT, offer the announcement, and end the program; every
// failure is reported and leads back to the menu.
// The ends that lead back; kRefused: the program's directory cannot be named
// in an entry; kBusy: another copy is working on the LORD directory;
// kOutOfStep: the list's last command line has no menu text line.
enum class InstallEnd { kRefused, kNoList, kAlreadyInstalled, kBusy, kOutOfStep };
InstallEnd RunInstall();

}  // namespace vedadudu
