// DOS names onto host paths.
//
// The program's file names are DOS names: `\` and `/` both separate
// directories, a leading drive letter and colon stands for a host directory
// (the root of the file system, or the directory the drive map gives it), and a name without a
// leading separator is relative to the process's current directory. Letters match without regard to
// case, one component at a time: the host entries that differ from it only in the case of a-z are
// candidates, and the first of them in byte order is taken, so that a file name finds the same file
// however it is spelled (3RDPARTY.DAT before 3rdparty.dat when both exist). A directory on the way
// that exists as spelled is taken as it is.
//
// A name that matches nothing keeps the spelling of a host file of that name
// seen earlier in the run in the same directory (so that a list erased and
// written anew under another case keeps the host's own spelling), and is
// otherwise created as the program spells it.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace vedadudu {

struct DosNamesState {
  // Host spellings seen in this run: key ResolvedDirectory + '/' + the name
  // with a-z upper-cased, value the host's spelling of the name.
  std::map<std::string, std::string> Spellings;
};
extern DosNamesState dos_names_state;

enum class NameStatus {
  kFound,        // path names an existing entry (file or directory)
  kLeafMissing,  // the directories exist, the last component does not
  kPathMissing,  // a directory on the way is missing or is not a directory
  kEmpty,        // the name is empty or names no component
};

struct HostName {
  std::string path;  // the host path, spelled as the host spells what exists
  NameStatus status = NameStatus::kEmpty;
  std::string directory;  // the host directory holding the last component
  std::string leaf;       // the last component as the host (or the program) spells it
};

// Resolves a DOS name against the host's directories. Records the host
// spelling of an existing last component.
HostName ResolveDosName(std::string_view dos_name);

// Records the spelling under which a file now exists (after a create or a
// rename), so that a later name of another case finds it as well.
void RememberSpelling(const HostName& name);

}  // namespace vedadudu
