/*
 * Builds the add-on list in memory from fixed text and the entry number alone, so a given line
 * count yields the same bytes on every run, then writes it to disk in one call.
 */
#include "addon_list_fixture.h"

#include <cstdio>
#include <fstream>

#include "installer/addon_list.h"

namespace vedadudu::bench {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kOwnCommand = "C:\\HOOPALAY\\HOOPALAY.EXE *";

// Passes n twice because both formats used below hold two conversions.
std::string Numbered(const char* format, int n) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, format, n, n);
  return buffer;
}

}  // namespace

std::string AddonListText(int lines) {
  std::string out;
  out.reserve(static_cast<std::size_t>(lines) * 40);
  out += std::string("; 3RDPARTY.DAT, the add-ons of this LORD") + kLineEnd;
  int written = 1;
  // Entries from line 2; an odd remainder ends in a second comment line.
  const int entries = (lines - 1) / 2;
  // For 1,000 lines, entries is 499 and own_entry 497, and one closing comment makes up the count.
  // Below 5 lines this is negative, so no own entry is written.
  const int own_entry = entries - 2;  // 0-based: the last entry but one
  for (int e = 0; e < entries; ++e) {
    if (e == own_entry) {
      out += std::string(kOwnCommand) + kLineEnd;
      out += std::string(kEntryMenuText) + kLineEnd;
    } else {
      out += Numbered("C:\\DOORS\\D%05d\\D%05d.EXE *", e) + kLineEnd;
      out += Numbered("`2Door `0%05d `2of this BBS `%%(%d)", e) + kLineEnd;
    }
    written += 2;
  }
  if (written < lines) out += std::string("; end of the list") + kLineEnd;
  return out;
}

void MakeLordDir(const std::filesystem::path& dir, int lines) {
  std::filesystem::create_directories(dir);
  const std::string list = AddonListText(lines);
  // Binary mode keeps each CR LF as built; the temporary stream closes when the statement ends.
  std::ofstream(dir / "3RDPARTY.DAT", std::ios::binary | std::ios::trunc)
      .write(list.data(), static_cast<std::streamsize>(list.size()));
  std::ofstream(dir / "LORD.EXE", std::ios::binary | std::ios::trunc) << "MZ";
}

}  // namespace vedadudu::bench
