#pragma once

namespace vedadudu {

// Menu choice U: rewrite 3RDPARTY.DAT without the add-on's entry and, when
// one was removed and the operator presses "$", delete the add-on's files and
// end the program.
// The ends that lead back; kBusy: another copy is working on the LORD
// directory.
enum class UninstallEnd { kNoList, kNotInstalled, kFilesKept, kBusy };
UninstallEnd RunUninstall();

}  // namespace vedadudu
