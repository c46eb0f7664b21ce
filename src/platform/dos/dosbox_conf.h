// The drives a dosbox configuration mounts.
//
// dosbox takes its drives from the commands of the [autoexec] section of its
// configuration: `mount c /srv/dos` makes /srv/dos drive C:. This reads those
// commands the way dosbox's shell runs them, so that a sysop who has told the
// emulator which directory each drive is need not say it again:
//
//   - lines are trimmed; empty ones and those starting with # or % are
//     comments; a line starting with [ opens the next section (the section
//     name without regard to case);
//   - a command may start with @ (no echo) and is MOUNT in any case; its
//     words are separated by spaces or tabs, and a word that starts with a
//     double quote runs to the next double quote (no escapes), spaces kept;
//   - the options -t, -size, -freesize, -label and -usecd take the word after
//     them; the other options are flags; what is left is the drive (`c` or
//     `c:`) and the directory; a line with no valid drive or no directory is
//     not a mount (dosbox shows its usage);
//   - `mount -u X` removes drive X, and a drive already mounted stays as it
//     is (dosbox refuses to mount it again);
//   - a directory starting with ~ or ~/ is under HOME, one starting with
//     ~user under that user's home directory, as dosbox expands them.
//
// Everything else in the file (imgmount, other commands, other sections) is
// ignored.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vedadudu {

struct DosboxMount {
  char Drive = 'C';     // upper case
  std::string Path;     // with ~ expanded; relative when the file gives it so
  int Line = 0;         // 1-based line number in the file
  std::string Command;  // the line as written, trimmed
};

// The home directory of a user ("" for the one running the program, as
// HOME gives it), or nothing when there is no such user.
using HomeLookup = std::function<std::optional<std::string>(std::string_view user)>;

// The home directory of each user in `passwd`, text in the form of
// /etc/passwd (name:password:uid:gid:gecos:home:shell, one user a line): the
// first line of a name wins; a line with too few fields names nobody.
std::unordered_map<std::string, std::string> HomesInPasswd(std::string_view passwd);

// The drives that `conf`, the text of a dosbox configuration, leaves
// mounted once its [autoexec] section has run, in the order of their lines.
std::vector<DosboxMount> ParseDosboxMounts(std::string_view conf, const HomeLookup& home_of);

}  // namespace vedadudu
