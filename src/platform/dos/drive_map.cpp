#include "platform/dos/drive_map.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/ascii.h"
#include "platform/dos/dosbox_conf.h"
#include "platform/dos/file_system.h"
#include "platform/dos/host_file.h"

namespace vedadudu {

DriveMapState drive_map_state;
DriveMapSettings drive_map_settings;

namespace {

constexpr std::string_view kDosemuDriveC = "/.dosemu/drive_c";
// Where Debian's dosbox (0.74-3) keeps the configuration it creates on its
// first start and reads when it is given none.
constexpr std::string_view kDosboxUserConf = "/.dosbox/dosbox-0.74-3.conf";

// The resolved directory without its final '/', or false when `path` names
// no directory.
bool ResolveDirectory(const std::string& path, std::string& root) {
  FileSystem& fs = CurrentFileSystem();
  FileStatus status;
  if (path.empty() || fs.Stat(path, status) != 0 || !status.is_directory) return false;
  if (fs.RealPath(path, root) != 0) return false;
  while (!root.empty() && root.back() == '/') root.pop_back();
  return true;
}

void Map(int drive, std::string root, std::string source) {
  drive_map_state.Roots[static_cast<std::size_t>(drive)] = std::move(root);
  drive_map_state.Sources[static_cast<std::size_t>(drive)] = std::move(source);
  drive_map_state.Mapped[static_cast<std::size_t>(drive)] = true;
  drive_map_state.Active = true;
}

// True when `dir` (ending in '/') lies in or under `root` (no final '/').
bool Under(std::string_view dir, std::string_view root) {
  return dir.size() > root.size() && dir.substr(0, root.size()) == root && dir[root.size()] == '/';
}

int DriveIndex(char letter) {
  letter = ascii::UpCase(letter);
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

enum class ConfRead { kRead, kMissing, kUnreadable, kTooLarge };

// A configuration file is a few kilobytes; anything this large is not one.
constexpr std::int64_t kConfMaxBytes = 1 << 20;

// Reads a whole regular file through the file-system seam; a directory, a
// device or a pipe is refused before it is opened.
ConfRead ReadConfiguration(const std::string& path, std::string& text) {
  FileSystem& fs = CurrentFileSystem();
  FileStatus status;
  const int stat_result = fs.Stat(path, status);
  if (stat_result == -ENOENT || stat_result == -ENOTDIR) return ConfRead::kMissing;
  if (stat_result != 0 || !status.is_regular) return ConfRead::kUnreadable;
  if (status.size > kConfMaxBytes) return ConfRead::kTooLarge;
  // The operator's own file, wherever a link of theirs puts it: the open
  // itself follows no link.
  std::string resolved;
  if (fs.RealPath(path, resolved) != 0) resolved = path;
  const int fd = fs.Open(resolved, OpenAccess::kRead, false);
  if (fd < 0) return ConfRead::kUnreadable;
  const dos::HostFile file(fd, -1);
  std::array<char, 4096> buffer{};
  for (;;) {
    const std::int64_t n = fs.Read(fd, buffer.data(), buffer.size());
    if (n < 0) return ConfRead::kUnreadable;
    if (n == 0) return ConfRead::kRead;
    text.append(buffer.data(), static_cast<std::size_t>(n));
    // The file may have grown since it was looked at.
    if (static_cast<std::int64_t>(text.size()) > kConfMaxBytes) return ConfRead::kTooLarge;
  }
}

// The home directories of the other users, as dosbox finds them for ~user:
// from the system's list of users itself, which the program reads without the
// C runtime's name-service modules (it carries its own runtime, which cannot
// load them). The list is read at the first ~user of a configuration and
// kept for the rest of it, so that a long configuration costs one read.
class OtherHomes {
 public:
  std::optional<std::string> Of(std::string_view user) {
    if (!read_) {
      read_ = true;
      std::string passwd;
      if (ReadConfiguration(drive_map_settings.UserList, passwd) == ConfRead::kRead) {
        homes_ = HomesInPasswd(passwd);
      }
    }
    const auto found = homes_.find(std::string(user));
    if (found == homes_.end()) return std::nullopt;
    return found->second;
  }

 private:
  bool read_ = false;
  std::unordered_map<std::string, std::string> homes_;
};

// The drives that the dosbox configuration `path` mounts, for the letters
// not set explicitly. `shown` names the file in messages. A missing file is
// reported only when it was asked for (`required`). `home` is the home of
// the user whose dosbox reads the file, for its ~.
ConfRead MountDosboxDrives(const std::string& path, const std::string& shown, bool required,
                           const std::array<bool, 26>& set_explicitly, std::string_view home,
                           std::vector<std::string>& messages) {
  std::string text;
  const ConfRead read = ReadConfiguration(path, text);
  switch (read) {
    case ConfRead::kMissing:
      if (required) messages.push_back(shown + " is not a file: no drives are taken from it.");
      return read;
    case ConfRead::kUnreadable:
      messages.push_back(shown + " cannot be read: no drives are taken from it.");
      return read;
    case ConfRead::kTooLarge:
      messages.push_back(shown +
                         " is larger than a dosbox configuration can be: no drives are "
                         "taken from it.");
      return read;
    case ConfRead::kRead:
      drive_map_state.DosboxConf = path;
      break;
  }
  OtherHomes others;
  const HomeLookup home_of = [&home, &others](std::string_view user) -> std::optional<std::string> {
    if (user.empty()) {
      if (home.empty()) return std::nullopt;
      return std::string(home);
    }
    return others.Of(user);
  };
  // dosbox mounts only a directory that is there, so a letter whose line
  // names none is free for a later line. Each directory is looked at once:
  // a long configuration names the same few over and over.
  std::unordered_map<std::string, bool> directories;
  const DirectoryCheck is_directory = [&directories](const std::string& dir) {
    if (dir.empty() || dir[0] != '/') return true;  // judged below
    const auto [known, added] = directories.try_emplace(dir, false);
    if (added) {
      FileStatus status;
      known->second = CurrentFileSystem().Stat(dir, status) == 0 && status.is_directory;
    }
    return known->second;
  };
  for (const DosboxMount& mount : ParseDosboxMounts(text, home_of, is_directory)) {
    const int drive = mount.Drive - 'A';
    if (set_explicitly[static_cast<std::size_t>(drive)]) continue;
    std::string message = path + " line " + std::to_string(mount.Line) + ", " + mount.Command;
    if (mount.Path.empty() || mount.Path[0] != '/') {
      message += ": the directory depends on where dosbox starts: drive ";
      message += mount.Drive;
      message += ": is left unmapped. Set ";
      message += kDriveVariablePrefix;
      message += mount.Drive;
      message += " for it.";
      messages.push_back(std::move(message));
      continue;
    }
    std::string root;
    if (mount.Refused || !ResolveDirectory(mount.Path, root)) {
      message += ": ";
      message += mount.Path;
      message += " is not a directory: drive ";
      message += mount.Drive;
      message += ": is left unmapped.";
      messages.push_back(std::move(message));
      continue;
    }
    Map(drive, root, shown + " line " + std::to_string(mount.Line) + ", " + mount.Command);
  }
  return read;
}

// Run by root without a configuration of its own: the dosbox configuration
// of the user who owns the program's directory, in that user's home.
void MountOwnersDrives(std::string_view program_dir, const std::array<bool, 26>& set_explicitly,
                       std::vector<std::string>& messages) {
  FileStatus status;
  if (::getuid() != 0 || program_dir.empty() ||
      CurrentFileSystem().Stat(std::string(program_dir), status) != 0 || status.owner == 0) {
    return;
  }
  std::string passwd;
  if (ReadConfiguration(drive_map_settings.UserList, passwd) != ConfRead::kRead) return;
  const std::optional<PasswdUser> owner = UserOfId(passwd, status.owner);
  if (!owner || owner->Home.empty() || owner->Home[0] != '/') return;
  const std::string conf = owner->Home + std::string(kDosboxUserConf);
  MountDosboxDrives(conf, conf, false, set_explicitly, owner->Home, messages);
}

}  // namespace

std::vector<std::string> LoadDriveMap(const char* const* environment, std::string_view program_dir,
                                      std::string_view home) {
  drive_map_state = DriveMapState{};
  std::vector<std::string> messages;
  std::array<bool, 26> set_explicitly{};
  bool any_set = false;
  std::optional<std::string> dosbox_conf;
  std::string dosbox_conf_shown;
  if (drive_map_settings.DosboxConf) {  // the option wins over the variable
    dosbox_conf = drive_map_settings.DosboxConf;
    dosbox_conf_shown = "--dosbox-conf " + *dosbox_conf;
  }
  for (const char* const* entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view setting(*entry);
    const std::size_t equals = setting.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = setting.substr(0, equals);
    if (name != kDosboxConfVariable &&
        name.substr(0, kDriveVariablePrefix.size()) != kDriveVariablePrefix) {
      continue;  // most of the environment: no copy is made of it
    }
    const std::string value(setting.substr(equals + 1));
    if (name == kDosboxConfVariable) {
      if (!dosbox_conf) dosbox_conf = value;
      continue;
    }
    const std::string_view letter = name.substr(kDriveVariablePrefix.size());
    if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z') {
      messages.push_back(std::string(name) + " is not a drive: the letter must be one of A to Z.");
      continue;
    }
    any_set = true;
    set_explicitly[static_cast<std::size_t>(letter[0] - 'A')] = true;
    std::string root;
    if (!ResolveDirectory(value, root)) {
      messages.push_back(std::string(name) + "=" + value + " is not a directory: drive " +
                         std::string(letter) + ": is left unmapped.");
      continue;
    }
    Map(letter[0] - 'A', root, std::string(name));
  }
  if (dosbox_conf) {
    if (dosbox_conf_shown.empty()) {
      dosbox_conf_shown = std::string(kDosboxConfVariable) + "=" + *dosbox_conf;
    }
    MountDosboxDrives(*dosbox_conf, dosbox_conf_shown, true, set_explicitly, home, messages);
    return messages;
  }
  if (!any_set && !home.empty()) {
    std::string drive_c;
    if (ResolveDirectory(std::string(home) + std::string(kDosemuDriveC), drive_c) &&
        (Under(program_dir, drive_c) || program_dir == drive_c + "/")) {
      Map('C' - 'A', drive_c, "dosemu2's drive C:, " + drive_c);
      return messages;
    }
  }
  ConfRead own = ConfRead::kMissing;
  if (!home.empty()) {
    const std::string user_conf = std::string(home) + std::string(kDosboxUserConf);
    own = MountDosboxDrives(user_conf, user_conf, false, set_explicitly, home, messages);
  }
  if (own == ConfRead::kMissing) MountOwnersDrives(program_dir, set_explicitly, messages);
  return messages;
}

std::vector<std::string> DriveSourceLines() {
  std::vector<std::string> lines;
  for (std::size_t drive = 0; drive < 26; ++drive) {
    if (!drive_map_state.Mapped[drive]) continue;
    std::string line(1, static_cast<char>('A' + drive));
    line += ": ";
    line += drive_map_state.Roots[drive].empty() ? "/" : drive_map_state.Roots[drive];
    line += " (from " + drive_map_state.Sources[drive] + ")";
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string DriveRoot(char drive_letter) {
  if (!drive_map_state.Active) return "/";
  const int drive = DriveIndex(drive_letter);
  if (drive < 0 || !drive_map_state.Mapped[static_cast<std::size_t>(drive)]) return {};
  return drive_map_state.Roots[static_cast<std::size_t>(drive)] + "/";
}

char DriveHolding(std::string_view host_dir, std::string_view& below) {
  int best = -1;
  for (int drive = 0; drive < 26; ++drive) {
    const auto d = static_cast<std::size_t>(drive);
    if (!drive_map_state.Mapped[d]) continue;
    const std::string& root = drive_map_state.Roots[d];
    const bool inside = Under(host_dir, root);
    if (inside &&
        (best < 0 || root.size() > drive_map_state.Roots[static_cast<std::size_t>(best)].size())) {
      best = drive;
    }
  }
  if (best < 0) return 0;
  below = host_dir.substr(drive_map_state.Roots[static_cast<std::size_t>(best)].size() + 1);
  return static_cast<char>('A' + best);
}

char DriveReaching(std::string_view host_dir, std::string_view& below) {
  if (const char drive = DriveHolding(host_dir, below); drive != 0) return drive;
  if (!drive_map_state.Active) return 0;
  FileSystem& fs = CurrentFileSystem();
  // Each leading part, the longest first: the whole directory, then its parents.
  for (std::size_t end = host_dir.size(); end > 1;) {
    end = host_dir.rfind('/', end - 1);
    if (end == std::string_view::npos || end == 0) break;
    std::string resolved;
    if (fs.RealPath(std::string(host_dir.substr(0, end)), resolved) != 0) continue;
    while (!resolved.empty() && resolved.back() == '/') resolved.pop_back();
    for (std::size_t drive = 0; drive < drive_map_state.Roots.size(); ++drive) {
      if (drive_map_state.Mapped[drive] && drive_map_state.Roots[drive] == resolved) {
        below = host_dir.substr(end + 1);
        return static_cast<char>('A' + drive);
      }
    }
  }
  return 0;
}

std::string HostDirToDosForm(std::string_view host_dir) {
  std::string_view rest;
  const char drive = DriveReaching(host_dir, rest);
  if (drive == 0) return std::string(host_dir);
  std::string dos(1, drive);
  dos += ":\\";
  for (const char c : rest) {
    if (c == '/') {
      if (dos.back() != '\\') dos += '\\';
    } else {
      dos += ascii::UpCase(c);
    }
  }
  if (dos.back() != '\\') dos += '\\';
  return dos;
}

}  // namespace vedadudu
