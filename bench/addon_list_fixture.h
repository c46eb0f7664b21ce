// The host's add-on list at any length, for timing the uninstall rewrite
// (bench/whole_process.py makes the same list for the whole program).
#pragma once

#include <filesystem>
#include <string>

namespace vedadudu::bench {

// A 3RDPARTY.DAT of exactly `lines` lines (CR LF each): a comment line, then
// two-line entries of other add-ons, the add-on's own where the last entry
// but one would be, so that a rewrite reads, lists and copies the whole file.
std::string AddonListText(int lines);

// Writes AddonListText as `dir`/3RDPARTY.DAT and a LORD.EXE beside it.
void MakeLordDir(const std::filesystem::path& dir, int lines);

}  // namespace vedadudu::bench
