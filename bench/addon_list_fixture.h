// The host's add-on list at any length, for timing the install scan and the
// uninstall rewrite. Shared by the benchmarks and vedadudu_rewrite, so that
// awk and the program filter the very same file.
#pragma once

#include <filesystem>
#include <string>

namespace vedadudu::bench {

// A 3RDPARTY.DAT of exactly `lines` lines (CR LF each): a comment line, then
// two-line entries of other add-ons. With `with_entry`, the add-on's own
// entry stands where the last entry but one would be, so a rewrite reads,
// lists and copies the whole file; without it, the install scan lists every
// entry and finds nothing.
std::string AddonListText(int lines, bool with_entry);

// Writes AddonListText as `dir`/3RDPARTY.DAT and a LORD.EXE beside it.
void MakeLordDir(const std::filesystem::path& dir, int lines, bool with_entry);

}  // namespace vedadudu::bench
