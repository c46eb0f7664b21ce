#include "platform/dos/dos_names.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/ascii.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/file_system.h"

namespace vedadudu {

DosNamesState dos_names_state;

namespace {

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii::UpCase(c);
  return out;
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::string SpellingKey(const std::string& directory, std::string_view name) {
  return (directory.empty() ? std::string(".") : directory) + "/" + UpperAscii(name);
}

// Whether two names differ at most in the case of a-z.
bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii::UpCase(x) == ascii::UpCase(y);
         });
}

// The first in byte order of the entries that `name` stands for.
std::optional<std::string> BestSpelling(const std::vector<std::string>& entries,
                                        std::string_view name) {
  const std::string* best = nullptr;
  for (const std::string& entry : entries) {
    if (SameLetters(entry, name) && (best == nullptr || entry < *best)) best = &entry;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

std::string ListingKey(const std::string& directory) {
  if (directory.empty()) return ".";
  if (directory.size() > 1 && directory.back() == '/') {
    return directory.substr(0, directory.size() - 1);
  }
  return directory;
}

// The listing of `directory` kept for the flow, if there is one.
std::vector<std::string>* KeptListing(const std::string& directory) {
  if (dos_names_state.ListingKeepers <= 0) return nullptr;
  const auto kept = dos_names_state.Listings.find(ListingKey(directory));
  return kept == dos_names_state.Listings.end() ? nullptr : &kept->second;
}

void RecordSpelling(const HostName& name) {
  dos_names_state.Spellings[SpellingKey(name.directory, name.leaf)] = name.leaf;
}

// A directory whose listing failed while a name in it was looked for.
NameRefusal ListingFailed(const std::string& directory, int negative_errno) {
  return NameRefusal{DosErrorFromErrno(-negative_errno, DosError::kDiskRead),
                     directory.empty() ? std::string(".") : directory,
                     std::strerror(-negative_errno), false};
}

// The host entry of `directory` that `name` stands for, if any. A directory
// on the way is taken as spelled when it exists so; the last component
// (`last`) is always chosen among all its spellings, so that every spelling
// of a name finds the same file. `list_error` is the failure of a listing
// that left the name unfound, when it says more than that the directory
// cannot be read or is gone (no descriptor left, a failing disk); 0 otherwise.
std::optional<std::string> MatchComponent(const std::string& directory, const std::string& name,
                                          bool last, int& list_error) {
  list_error = 0;
  if (name == "." || name == "..") return name;
  FileSystem& fs = CurrentFileSystem();
  FileStatus status;
  std::optional<int> exact;
  if (!last) {
    exact = fs.Stat(Join(directory, name), status);
    if (*exact == 0) return name;
  }
  if (const std::vector<std::string>* kept = KeptListing(directory)) {
    std::optional<std::string> best = BestSpelling(*kept, name);
    if (best) {
      FileStatus there;
      const int looked = fs.LinkStatus(Join(directory, *best), there);
      if (looked != -ENOENT && looked != -ENOTDIR) return best;
    }
    // Not in the listing kept, or gone from the disk since: the directory is
    // listed afresh, so that what another program made meanwhile is found.
  }
  std::vector<std::string> entries;
  const int listed = fs.ListDirectory(directory.empty() ? "." : directory, entries);
  if (listed == 0) {
    std::optional<std::string> best = BestSpelling(entries, name);
    if (dos_names_state.ListingKeepers > 0) {
      dos_names_state.Listings[ListingKey(directory)] = std::move(entries);
    }
    if (best || !exact || *exact != -EACCES) return best;
  } else {
    dos_names_state.Listings.erase(ListingKey(directory));
  }
  // A directory that cannot be listed: the name as spelled, when the host
  // finds it. A lookup the host refuses (a directory without search
  // permission) is taken as spelled too; the operation on it then reports
  // the refusal.
  if (!exact) exact = fs.Stat(Join(directory, name), status);
  if (*exact == 0 || *exact == -EACCES) return name;
  if (listed != 0 && listed != -EACCES && listed != -ENOENT && listed != -ENOTDIR) {
    list_error = listed;
  }
  return std::nullopt;
}

// Symbolic links followed (in a chain, or within one name) before the name
// counts as a loop.
constexpr int kMaxLinks = 40;

// One walk along a host path, every symbolic link met followed and judged.
class LinkWalk {
 public:
  // The component `name` of the directory `base` ("" the current
  // directory): the entry itself, or, when it is a link, what the link leads
  // to. `sole_owner` is then the one owner of the links that lead there and
  // of what they reach, or none when they have more than one. False when a
  // link is refused (`refusal` says why).
  bool Step(const std::string& base, const std::string& name, LinkEnd& end,
            std::optional<std::uint32_t>& sole_owner) {
    end = LinkEnd{};
    sole_owner.reset();
    end.path = Join(base, name);
    end.error = fs_.LinkStatus(end.path, end.status);
    if (end.error != 0) return true;
    if (end.status.kind != FileKind::kSymbolicLink) {
      sole_owner = end.status.owner;
      return true;
    }
    const std::string link = end.path;
    const std::uint32_t owner = end.status.owner;
    if (--links_left_ < 0) return Refuse(DosError::kPathNotFound, link, std::strerror(ELOOP));
    std::string text;
    const int read = fs_.ReadLink(link, text);
    if (read != 0) {
      return Refuse(DosErrorFromErrno(-read, DosError::kAccessDenied), link, std::strerror(-read));
    }
    if (text.empty()) {
      end.error = -ENOENT;
      return true;
    }
    std::optional<std::uint32_t> onwards;
    if (!Walk(base, text, end, onwards)) return false;
    end.followed = true;
    if (end.error != 0) return true;  // it leads nowhere: there is nothing to follow it to
    if (owner != me_ && owner != 0 && onwards != owner) {
      std::string reason = "symbolic link owned by uid ";
      reason += std::to_string(owner);
      reason += end.status.is_directory ? ", leading to a directory of uid "
                                        : ", leading to a file of uid ";
      reason += std::to_string(end.status.owner);
      reason += ", not followed";
      return Refuse(DosError::kAccessDenied, link, reason, /*link_refused=*/true);
    }
    if (onwards == owner) sole_owner = owner;
    return true;
  }

  // The host path `text` from the directory `base` (an absolute text from
  // the root), component by component.
  bool Walk(const std::string& base, std::string_view text, LinkEnd& end,
            std::optional<std::uint32_t>& sole_owner) {
    std::string at = !text.empty() && text.front() == '/' ? std::string("/") : base;
    std::vector<std::string> parts;
    for (std::size_t from = 0; from < text.size();) {
      const std::size_t slash = std::min(text.find('/', from), text.size());
      if (slash > from) parts.emplace_back(text.substr(from, slash - from));
      from = slash + 1;
    }
    if (parts.empty()) {  // the directory itself, reached already
      end = LinkEnd{};
      end.path = at.empty() ? "." : at;
      end.error = fs_.Stat(end.path, end.status);
      sole_owner = end.status.owner;
      return true;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (!Step(at, parts[i], end, sole_owner)) return false;
      if (i + 1 == parts.size()) return true;
      if (end.error == 0 && !end.status.is_directory) end.error = -ENOTDIR;
      if (end.error != 0) {  // the way goes on through nothing
        sole_owner.reset();
        return true;
      }
      at = end.path;
    }
    return true;
  }

  NameRefusal refusal;

 private:
  bool Refuse(DosError error, const std::string& path, std::string reason,
              bool link_refused = false) {
    refusal = NameRefusal{error, path, std::move(reason), link_refused};
    return false;
  }

  FileSystem& fs_ = CurrentFileSystem();
  std::uint32_t me_ = static_cast<std::uint32_t>(::geteuid());
  int links_left_ = kMaxLinks;
};

}  // namespace

namespace {

// ResolveDosName, the last component looked for when `find_leaf`; without,
// a name whose directories exist is kLeafMissing, as spelled.
HostName Resolve(std::string_view dos_name, bool find_leaf) {
  HostName out;
  std::string name(dos_name);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  std::string directory;  // empty: the current directory
  std::size_t at = 0;
  if (name.size() >= 2 && name[1] == ':' && IsDriveLetter(name[0])) {
    directory = DriveRoot(name[0]);
    if (directory.empty()) {
      // A drive that is not mapped while others are: there is no such path.
      out.path = name;
      out.leaf = name;
      out.status = NameStatus::kPathMissing;
      return out;
    }
    at = 2;
  } else if (!name.empty() && name[0] == '/') {
    directory = "/";
  }

  std::vector<std::string> components;
  while (at < name.size()) {
    const std::size_t slash = name.find('/', at);
    const std::size_t end = slash == std::string::npos ? name.size() : slash;
    if (end > at) components.push_back(name.substr(at, end - at));
    at = end + 1;
  }
  if (components.empty()) {
    out.path = directory;
    out.directory = directory;
    out.status = directory.empty() ? NameStatus::kEmpty : NameStatus::kFound;
    return out;
  }

  // Each directory on the way is looked at once, a link among them followed
  // only when the rule allows it; the path keeps the link's name, which the
  // host then follows as it was judged.
  LinkWalk walk;
  bool path_missing = false;
  const auto refuse = [&out](NameRefusal refusal) {
    if (out.status != NameStatus::kRefused) out.refusal = std::move(refusal);
    out.status = NameStatus::kRefused;
  };
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    std::optional<std::string> match;
    int list_error = 0;
    if (!path_missing) match = MatchComponent(directory, components[i], false, list_error);
    if (match) {
      LinkEnd end;
      std::optional<std::uint32_t> owner;
      if (!walk.Step(directory, *match, end, owner)) {
        refuse(walk.refusal);
        path_missing = true;
      } else if (end.error == -ENOENT || end.error == -ENOTDIR ||
                 (end.error == 0 && !end.status.is_directory)) {
        path_missing = true;
      }
      // Another failure of the look (a directory without search permission)
      // leaves the name as spelled, and the operation on it reports it.
    } else {
      if (list_error != 0) refuse(ListingFailed(directory, list_error));
      path_missing = true;
    }
    directory = Join(directory, match.value_or(components[i]));
  }

  const std::string& last = components.back();
  out.directory = directory;
  int list_error = 0;
  if (path_missing) {
    out.leaf = last;
    if (out.status != NameStatus::kRefused) out.status = NameStatus::kPathMissing;
  } else if (!find_leaf) {
    out.leaf = last;
    out.status = NameStatus::kLeafMissing;
  } else if (std::optional<std::string> match = MatchComponent(directory, last, true, list_error)) {
    out.leaf = *match;
    out.status = NameStatus::kFound;
    if (!out.leaf.empty() && out.leaf != "." && out.leaf != "..") RecordSpelling(out);
  } else {
    const auto seen = dos_names_state.Spellings.find(SpellingKey(directory, last));
    out.leaf = seen != dos_names_state.Spellings.end() ? seen->second : last;
    out.status = NameStatus::kLeafMissing;
    if (list_error != 0) refuse(ListingFailed(directory, list_error));
  }
  out.path = Join(directory, out.leaf);
  return out;
}

}  // namespace

HostName ResolveDosName(std::string_view dos_name) { return Resolve(dos_name, true); }

HostName ResolveDosDirectory(std::string_view dos_name) { return Resolve(dos_name, false); }

bool FollowLinks(const HostName& name, LinkEnd& end, NameRefusal& refusal) {
  LinkWalk walk;
  std::optional<std::uint32_t> owner;
  const bool followed = name.leaf.empty() ? walk.Walk(name.directory, "", end, owner)
                                          : walk.Step(name.directory, name.leaf, end, owner);
  if (!followed) refusal = walk.refusal;
  return followed;
}

void RememberSpelling(const HostName& name) {
  if (name.leaf.empty() || name.leaf == "." || name.leaf == "..") return;
  RecordSpelling(name);
  std::vector<std::string>* kept = KeptListing(name.directory);
  if (kept != nullptr && std::find(kept->begin(), kept->end(), name.leaf) == kept->end()) {
    kept->push_back(name.leaf);
  }
}

std::vector<SpellingChoice> OtherSpellings(std::string_view dos_name) {
  std::vector<SpellingChoice> choices;
  const HostName host = ResolveDosName(dos_name);
  if (host.status != NameStatus::kFound && host.status != NameStatus::kLeafMissing) return choices;
  // The name's components, split as ResolveDosName splits them: the host
  // path ends in as many, each the entry one of them was matched to.
  std::string name(dos_name);
  std::replace(name.begin(), name.end(), '\\', '/');
  std::size_t at = name.size() >= 2 && name[1] == ':' && IsDriveLetter(name[0]) ? 2 : 0;
  std::vector<std::string> components;
  while (at < name.size()) {
    const std::size_t end = std::min(name.find('/', at), name.size());
    if (end > at) components.push_back(name.substr(at, end - at));
    at = end + 1;
  }
  FileSystem& fs = CurrentFileSystem();
  std::string path = host.path;
  for (std::size_t i = components.size(); i-- > 0;) {
    const std::size_t slash = path.rfind('/');
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string parent = slash == std::string::npos ? ""
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const bool directory = i + 1 < components.size();
    path = parent;
    if (leaf == "." || leaf == ".." || (!directory && host.status != NameStatus::kFound)) continue;
    std::vector<std::string> listed;
    const std::vector<std::string>* entries = KeptListing(parent);
    if (entries == nullptr) {
      if (fs.ListDirectory(parent.empty() ? "." : parent, listed) != 0) continue;
      entries = &listed;
    }
    SpellingChoice choice{components[i], Join(parent, leaf), {}, directory};
    for (const std::string& entry : *entries) {
      if (entry == leaf || !SameLetters(entry, leaf)) continue;
      FileStatus status;
      const std::string other = Join(parent, entry);
      if (directory && (fs.Stat(other, status) != 0 || !status.is_directory)) continue;
      choice.others.push_back(other);
    }
    if (choice.others.empty()) continue;
    std::sort(choice.others.begin(), choice.others.end());
    choices.insert(choices.begin(), std::move(choice));
  }
  return choices;
}

KeptListings::~KeptListings() {
  if (dos_names_state.ListingKeepers > 0 && --dos_names_state.ListingKeepers == 0) {
    dos_names_state.Listings.clear();
  }
}

}  // namespace vedadudu
