// DOS drive letters onto Linux directories.
//
// LORD and the add-on run inside a DOS emulator that maps drive letters onto
// Linux directories: dosemu2's C: is ~/.dosemu/drive_c (further drives come
// from lredir), dosbox mounts its drives in its configuration's [autoexec]
// section. This program learns the same map, in this order:
//
//   1. VEDADUDU_DRIVE_C=/home/bbs/.dosemu/drive_c, one variable per letter A
//      to Z. Each wins for its letter over anything read from a file.
//   2. --dosbox-conf FILE, else VEDADUDU_DOSBOX_CONF=FILE: the drives that
//      dosbox configuration mounts (platform/dos/dosbox_conf.h).
//   3. Otherwise, when no drive variable is set and the program's own
//      directory lies under $HOME/.dosemu/drive_c, that directory is C:, as
//      dosemu2 has it. dosemu2 keeps its other drives in a configuration
//      language of its own (conditions, loops, shell commands), which is not
//      read.
//   4. Otherwise the drives of the user's own dosbox configuration,
//      $HOME/.dosbox/dosbox-0.74-3.conf, when there is one. Run by root
//      without one (sudo keeps HOME=/root), the configuration of the user
//      who owns the program's directory, from that user's home in the list
//      of users: the BBS's own dosbox set-up.
//
// Without any mapping every drive letter stands for the root of the file
// system. Once a letter is mapped, a letter that is not is "path not found".
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vedadudu {

inline constexpr std::string_view kDriveVariablePrefix = "VEDADUDU_DRIVE_";
inline constexpr std::string_view kDosboxConfVariable = "VEDADUDU_DOSBOX_CONF";

// What the command line says about the drives, and where the list of users
// is (tests name their own).
struct DriveMapSettings {
  std::optional<std::string> DosboxConf;  // --dosbox-conf FILE
  std::string UserList = "/etc/passwd";
};
extern DriveMapSettings drive_map_settings;

struct DriveMapState {
  // The host directory of each drive A to Z, resolved and without a final
  // '/' ("" for the root itself); unmapped drives are not `Mapped`.
  std::array<std::string, 26> Roots{};
  std::array<bool, 26> Mapped{};
  // Where each mapped drive came from: the variable, or the configuration
  // file with the line and its text.
  std::array<std::string, 26> Sources{};
  bool Active = false;     // at least one drive is mapped
  std::string DosboxConf;  // the dosbox configuration whose mount lines were read, if any
};
extern DriveMapState drive_map_state;

// Builds the map from drive_map_settings and `environment` (NAME=value
// strings, as environ holds them, ending in a null pointer). `program_dir` is the program's host
// directory, `home` the value of HOME (may be empty). Returns one message for
// each bad setting; such a drive is left unmapped and the program goes on.
std::vector<std::string> LoadDriveMap(const char* const* environment, std::string_view program_dir,
                                      std::string_view home);

// One line for each mapped drive, "C: /srv/dos (from ...)", in letter order;
// none when no drive is mapped.
std::vector<std::string> DriveSourceLines();

// The host directory, ending in '/', that a drive letter stands for; the
// empty string for a letter that is not mapped while others are.
std::string DriveRoot(char drive_letter);

// The mapped drive whose directory holds `host_dir` (ending in '/') most
// closely, and in `below` the part of host_dir under that directory ("" for
// the directory itself, otherwise ending in '/'); 0 when no drive holds it.
char DriveHolding(std::string_view host_dir, std::string_view& below);

// As DriveHolding, for a directory as the operator reached it, through
// symbolic links on the way (/srv/dos/hoopalay, a link into /opt): when no
// drive holds it as spelled, the longest leading part of it that resolves to
// a drive's directory gives the drive, and the rest, as spelled, `below`. The
// emulator follows the same links.
char DriveReaching(std::string_view host_dir, std::string_view& below);

// A host directory (ending in '/') in the form the host game runs it: under a
// mapped drive (DriveReaching), the letter, a colon and the components
// upper-cased and joined by backslashes, with a final backslash
// (C:\HOOPALAY\); under none, as it is.
std::string HostDirToDosForm(std::string_view host_dir);

}  // namespace vedadudu
