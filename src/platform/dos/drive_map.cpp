#include "platform/dos/drive_map.h"

#include <utility>

#include "platform/ascii.h"
#include "platform/dos/file_system.h"

namespace vedadudu {

DriveMapState drive_map_state;

namespace {

constexpr std::string_view kDosemuDriveC = "/.dosemu/drive_c";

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

void Map(int drive, std::string root) {
  drive_map_state.Roots[static_cast<std::size_t>(drive)] = std::move(root);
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

}  // namespace

std::vector<std::string> LoadDriveMap(const char* const* environment, std::string_view program_dir,
                                      std::string_view home) {
  drive_map_state = DriveMapState{};
  std::vector<std::string> messages;
  bool any_set = false;
  for (const char* const* entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view setting(*entry);
    if (setting.substr(0, kDriveVariablePrefix.size()) != kDriveVariablePrefix) continue;
    const std::size_t equals = setting.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = setting.substr(0, equals);
    const std::string value(setting.substr(equals + 1));
    const std::string_view letter = name.substr(kDriveVariablePrefix.size());
    if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z') {
      messages.push_back(std::string(name) + " is not a drive: the letter must be one of A to Z.");
      continue;
    }
    any_set = true;
    std::string root;
    if (!ResolveDirectory(value, root)) {
      messages.push_back(std::string(name) + "=" + value + " is not a directory: drive " +
                         std::string(letter) + ": is left unmapped.");
      continue;
    }
    Map(letter[0] - 'A', root);
  }
  if (!any_set && !home.empty()) {
    std::string drive_c;
    if (ResolveDirectory(std::string(home) + std::string(kDosemuDriveC), drive_c) &&
        (Under(program_dir, drive_c) || program_dir == drive_c + "/")) {
      Map('C' - 'A', drive_c);
    }
  }
  return messages;
}

std::string DriveRoot(char drive_letter) {
  if (!drive_map_state.Active) return "/";
  const int drive = DriveIndex(drive_letter);
  if (drive < 0 || !drive_map_state.Mapped[static_cast<std::size_t>(drive)]) return {};
  return drive_map_state.Roots[static_cast<std::size_t>(drive)] + "/";
}

std::string HostDirToDosForm(std::string_view host_dir) {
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
  if (best < 0) return std::string(host_dir);
  std::string dos(1, static_cast<char>('A' + best));
  dos += ":\\";
  const std::string_view rest =
      host_dir.substr(drive_map_state.Roots[static_cast<std::size_t>(best)].size() + 1);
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
