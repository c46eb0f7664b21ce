// The drives a dosbox configuration mounts.
//
// dosbox takes its drives from the commands of the [autoexec] section of its
// configuration: `mount c /srv/dos` makes /srv/dos drive C:. This reads those
// commands the way dosbox 0.74 runs them, so that a sysop who has told the
// emulator which directory each drive is need not say it again:
//
//   - lines are trimmed; empty ones and those starting with # or % are
//     comments; a line [name] makes the section of that name (without regard
//     to case) the current one when dosbox 0.74 has such a section, and is
//     passed over otherwise, as is a [ without its ]: the lines after an
//     unknown section still belong to the autoexec before it;
//   - the autoexec runs as a batch file: a line starting with : is a label,
//     %% is %, %1 to %9 are empty and %NAME% is the value of the DOS
//     variable (PATH and COMSPEC; others are empty); a first @ is dropped,
//     and redirections (>, >>, <) and a | with what follows are taken out;
//   - the command ends at a space, a tab, / or =, and is MOUNT (also
//     MOUNT.COM, Z:MOUNT, Z:\MOUNT.COM) in any case; its words are separated
//     by spaces only (a tab stays inside its word, so that dosbox refuses a
//     line whose words a tab separates), and a word starting with a double
//     quote runs to the next one, spaces kept;
//   - `-u X` removes drive X; -z and -cd do not mount; -t takes dir, floppy
//     or cdrom (any other type, or one in capitals, is refused); -t, -size
//     and -freesize are taken out with their values wherever they are; what
//     is left starts with the drive (`c` or `c:`) and the directory, so that
//     any other option before the drive makes dosbox show its usage;
//   - a directory that does not exist mounts nothing (the letter stays free),
//     and a drive already mounted, Z: among them, stays as it is;
//   - a directory starting with ~ or ~/ is under HOME, one starting with
//     ~user under that user's home directory, as dosbox expands them.
//
// Everything else in the file (imgmount, other commands, other sections) is
// ignored.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vedadudu {

struct DosboxMount {
  char Drive = 'C';      // upper case
  std::string Path;      // with ~ expanded; relative when the file gives it so
  int Line = 0;          // 1-based line number in the file
  std::string Command;   // the line as written, trimmed
  bool Refused = false;  // the directory is not one: nothing was mounted
};

// The home directory of a user ("" for the one running the program, as
// HOME gives it), or nothing when there is no such user.
using HomeLookup = std::function<std::optional<std::string>(std::string_view user)>;

// Whether a directory (with ~ expanded) is one that dosbox can mount; a
// relative name, which depends on where dosbox starts, is for the caller to
// judge. Without it every directory counts as one.
using DirectoryCheck = std::function<bool(const std::string& path)>;

// The home directory of each user in `passwd`, text in the form of
// /etc/passwd (name:password:uid:gid:gecos:home:shell, one user a line): the
// first line of a name wins; a line with too few fields names nobody.
std::unordered_map<std::string, std::string> HomesInPasswd(std::string_view passwd);

struct PasswdUser {
  std::string Name;
  std::string Home;
};

// The user whose id is `uid` in `passwd` (the first such line), or nothing.
std::optional<PasswdUser> UserOfId(std::string_view passwd, std::uint32_t uid);

// The drives that `conf`, the text of a dosbox configuration, leaves
// mounted once its [autoexec] section has run, in the order of their lines,
// with the mounts refused for a directory that is not one (`Refused`).
std::vector<DosboxMount> ParseDosboxMounts(std::string_view conf, const HomeLookup& home_of,
                                           const DirectoryCheck& is_directory = {});

}  // namespace vedadudu
