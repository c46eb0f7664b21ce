#include "platform/dos/dos_names.h"

#include <cerrno>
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

// The host entry of `directory` that `name` stands for, if any. A directory
// on the way is taken as spelled when it exists so; the last component
// (`last`) is always chosen among all its spellings, so that every spelling
// of a name finds the same file.
std::optional<std::string> MatchComponent(const std::string& directory, const std::string& name,
                                          bool last) {
  if (name == "." || name == "..") return name;
  FileSystem& fs = CurrentFileSystem();
  FileStatus status;
  std::optional<int> exact;
  if (!last) {
    exact = fs.Stat(Join(directory, name), status);
    if (*exact == 0) return name;
  }
  std::vector<std::string> entries;
  if (fs.ListDirectory(directory.empty() ? "." : directory, entries) == 0) {
    const std::string wanted = UpperAscii(name);
    std::optional<std::string> best;
    for (const std::string& entry : entries) {
      if (UpperAscii(entry) == wanted && (!best || entry < *best)) best = entry;
    }
    if (best || !exact || *exact != -EACCES) return best;
  }
  // A directory that cannot be listed: the name as spelled, when the host
  // finds it. A lookup the host refuses (a directory without search
  // permission) is taken as spelled too; the operation on it then reports
  // the refusal.
  if (!exact) exact = fs.Stat(Join(directory, name), status);
  if (*exact == 0 || *exact == -EACCES) return name;
  return std::nullopt;
}

}  // namespace

HostName ResolveDosName(std::string_view dos_name) {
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

  FileSystem& fs = CurrentFileSystem();
  bool path_missing = false;
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    std::optional<std::string> match;
    if (!path_missing) match = MatchComponent(directory, components[i], false);
    if (match) {
      FileStatus status;
      const int err = fs.Stat(Join(directory, *match), status);
      if (err == 0 && !status.is_directory) path_missing = true;
    } else {
      path_missing = true;
    }
    directory = Join(directory, match.value_or(components[i]));
  }

  const std::string& last = components.back();
  out.directory = directory;
  if (path_missing) {
    out.leaf = last;
    out.status = NameStatus::kPathMissing;
  } else if (std::optional<std::string> match = MatchComponent(directory, last, true)) {
    out.leaf = *match;
    out.status = NameStatus::kFound;
    RememberSpelling(out);
  } else {
    const auto seen = dos_names_state.Spellings.find(SpellingKey(directory, last));
    out.leaf = seen != dos_names_state.Spellings.end() ? seen->second : last;
    out.status = NameStatus::kLeafMissing;
  }
  out.path = Join(directory, out.leaf);
  return out;
}

void RememberSpelling(const HostName& name) {
  if (name.leaf.empty() || name.leaf == "." || name.leaf == "..") return;
  dos_names_state.Spellings[SpellingKey(name.directory, name.leaf)] = name.leaf;
}

}  // namespace vedadudu
