// DOS drive letters onto Linux directories.
//
// LORD and the add-on run inside a DOS emulator that maps drive letters onto
// Linux directories (dosemu2's C: is ~/.dosemu/drive_c, further drives come
// from lredir; dosbox has mount). VEDADUDU_DRIVE_C=/home/bbs/.dosemu/drive_c
// says the same to this program, one variable per letter A to Z. When none is
// set and the program's own directory lies under $HOME/.dosemu/drive_c, that
// directory is C:, as dosemu2 has it.
//
// Without any mapping every drive letter stands for the root of the file
// system. Once a letter is mapped, a letter that is not is "path not found".
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vedadudu {

inline constexpr std::string_view kDriveVariablePrefix = "VEDADUDU_DRIVE_";

struct DriveMapState {
  // The host directory of each drive A to Z, resolved and without a final
  // '/' ("" for the root itself); unmapped drives are not `Mapped`.
  std::array<std::string, 26> Roots{};
  std::array<bool, 26> Mapped{};
  bool Active = false;  // at least one drive is mapped
};
extern DriveMapState drive_map_state;

// Builds the map from `environment` (NAME=value strings, as environ holds
// them, ending in a null pointer). `program_dir` is the program's host
// directory, `home` the value of HOME (may be empty). Returns one message for
// each bad setting; such a drive is left unmapped and the program goes on.
std::vector<std::string> LoadDriveMap(const char* const* environment, std::string_view program_dir,
                                      std::string_view home);

// The host directory, ending in '/', that a drive letter stands for; the
// empty string for a letter that is not mapped while others are.
std::string DriveRoot(char drive_letter);

// A host directory (ending in '/') in the form the host game runs it: under a
// mapped drive, the letter, a colon and the components upper-cased and joined
// by backslashes, with a final backslash (C:\HOOPALAY\); under none, as it is.
std::string HostDirToDosForm(std::string_view host_dir);

}  // namespace vedadudu
