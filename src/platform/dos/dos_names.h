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
//
// Symbolic links. A link is followed only when it gives its owner nothing
// they do not have already: when it is owned by the effective user or by
// root, or by the owner of everything it leads to (each link of a chain, and
// the file or directory at its end). The rule holds for every link met while
// a name becomes a host path: a directory on the way, a directory inside a
// link's own text, and the file at the end (which the DOS services follow,
// FollowLinks). Each component is looked at once, so the cost grows with the
// length of the path and of the links' texts, never with their square.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/file_system.h"

namespace vedadudu {

struct DosNamesState {
  // Host spellings seen in this run: key ResolvedDirectory + '/' + the name
  // with a-z upper-cased, value the host's spelling of the name.
  std::map<std::string, std::string> Spellings;
  // While a flow keeps listings (KeptListings), the entries of each directory
  // listed to resolve a name, key the directory as the name reached it.
  int ListingKeepers = 0;
  std::unordered_map<std::string, std::vector<std::string>> Listings;
};
extern DosNamesState dos_names_state;

enum class NameStatus {
  kFound,        // path names an existing entry (file or directory)
  kLeafMissing,  // the directories exist, the last component does not
  kPathMissing,  // a directory on the way is missing or is not a directory
  kEmpty,        // the name is empty or names no component
  kRefused,      // a link on the way may not be followed, or the way cannot be read: see refusal
};

// Why a name, or a link, is not followed.
struct NameRefusal {
  DosError error = DosError::kNone;  // kNone: not refused
  std::string path;                  // the host path of the link (or directory) concerned
  std::string reason;
  // A link that the rule does not follow (rather than a failing call).
  bool link_refused = false;
};

struct HostName {
  std::string path;  // the host path, spelled as the host spells what exists
  NameStatus status = NameStatus::kEmpty;
  std::string directory;  // the host directory holding the last component
  std::string leaf;       // the last component as the host (or the program) spells it
  NameRefusal refusal;    // status kRefused: why
};

// Resolves a DOS name against the host's directories. Records the host
// spelling of an existing last component.
HostName ResolveDosName(std::string_view dos_name);

// The directories of a DOS name resolved as ResolveDosName resolves them,
// its last component not looked for: where they exist the name is
// kLeafMissing, spelled as given.
HostName ResolveDosDirectory(std::string_view dos_name);

// What a name's last component leads to, its symbolic links followed.
struct LinkEnd {
  std::string path;  // the host path of the file or directory reached
  int error = 0;     // 0: it is there and `status` is its own; else -errno of the look at it
  FileStatus status;
  bool followed = false;  // a link was followed to reach it
};

// Follows the last component of `name` (status kFound) through its links,
// each judged by the rule above. A link that is refused, or links that go
// round, give false and `refusal`; a link that leads nowhere gives true and
// an `end` with an error.
bool FollowLinks(const HostName& name, LinkEnd& end, NameRefusal& refusal);

// Records the spelling under which a file now exists (after a create or a
// rename), so that a later name of another case finds it as well.
void RememberSpelling(const HostName& name);

// A component of a DOS name that more than one host entry matches in any
// case: the one the name resolves to, and the others.
struct SpellingChoice {
  std::string component;            // as the DOS name spells it
  std::string used;                 // the host path of the entry taken
  std::vector<std::string> others;  // the host paths of the others, in byte order
  bool directory = false;           // a directory on the way
};

// The components of `dos_name`, resolved as ResolveDosName resolves them,
// that other host entries match as well, from the outermost: for a directory
// on the way the other directories, for the last component any other entry.
// A last component that is not there, or a way that is, has none.
std::vector<SpellingChoice> OtherSpellings(std::string_view dos_name);

// A directory with many entries costs a listing for every name looked up in
// it. While one of these lives (a flow of the program), each directory listed
// is kept, the files the program makes in it (RememberSpelling) added, and a
// name is looked up in the kept listing. What another program does meanwhile
// is still seen: a name found in a kept listing is looked at on the disk, and
// the directory listed afresh when it is gone; a name not found in it is
// always looked for in a fresh listing. Only a second spelling of a name
// found, made by another program during the flow, waits for the next flow:
// the flow goes on with the file it found.
class KeptListings {
 public:
  KeptListings() { ++dos_names_state.ListingKeepers; }
  ~KeptListings();
  KeptListings(const KeptListings&) = delete;
  KeptListings& operator=(const KeptListings&) = delete;
};

}  // namespace vedadudu
