#pragma once

namespace vedadudu {

// Menu choice U: rewrite 3RDPARTY.DAT without the add-on's entry and, when
// one was removed and the operator presses "$", delete the add-on's files and
// end the program.
enum class UninstallEnd { kNoList, kNotInstalled, kFilesKept };  // the ends that lead back
UninstallEnd RunUninstall();

}  // namespace vedadudu
