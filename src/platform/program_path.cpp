#include "platform/program_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace vedadudu {

ProgramPathState program_path_state;

namespace {

// Where execvp looks when PATH is not set.
constexpr std::string_view kDefaultSearchPath = "/bin:/usr/bin";

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The working directory as the shell names it: $PWD keeps the links the
// operator went through, and is taken when it still names the directory the
// process is in; otherwise the kernel's resolved name.
std::string WorkingDirectory() {
  const char* pwd = std::getenv("PWD");
  if (pwd != nullptr && pwd[0] == '/' && SameFile(pwd, ".")) return pwd;
  std::array<char, PATH_MAX> cwd;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  if (getcwd(cwd.data(), cwd.size()) == nullptr) return {};
  return cwd.data();
}

std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  const std::string dir = WorkingDirectory();
  if (dir.empty()) return {};
  return dir + (dir.back() == '/' ? "" : "/") + path;
}

// The file the shell ran for a command name without a slash: the first
// executable regular file of that name along $PATH (an empty entry is the
// working directory).
std::string SearchPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? std::string_view(path) : kDefaultSearchPath;
  for (;;) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    std::string candidate = dir.empty() ? "." : std::string(dir);
    candidate += '/';
    candidate += name;
    struct stat status {};
    if (access(candidate.c_str(), X_OK) == 0 && stat(candidate.c_str(), &status) == 0 &&
        S_ISREG(status.st_mode)) {
      return Absolute(candidate);
    }
    if (colon == std::string_view::npos) return {};
    dirs.remove_prefix(colon + 1);
  }
}

// `path` (absolute) without "." and ".." components and doubled slashes,
// the links on the way kept as they are spelled.
std::string WithoutDots(std::string_view path) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0; from < path.size();) {
    std::size_t slash = path.find('/', from);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(from, slash - from);
    from = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (const std::string_view part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

}  // namespace

std::string RunningProgramPath() {
  if (!program_path_state.PathOverride.empty()) return program_path_state.PathOverride;
  if (!program_path_state.Found.empty()) return program_path_state.Found;
  // Read into an array of the stack, of which only what the kernel writes is
  // touched: a string of PATH_MAX NULs would be written whole.
  std::array<char, PATH_MAX> link;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  const ssize_t n = readlink("/proc/self/exe", link.data(), link.size());
  if (n > 0) {
    program_path_state.Found.assign(link.data(), static_cast<std::size_t>(n));
    return program_path_state.Found;
  }
  char resolved[PATH_MAX];
  if (!program_path_state.Argv0.empty() &&
      realpath(program_path_state.Argv0.c_str(), resolved) != nullptr) {
    program_path_state.Found = resolved;
    return resolved;
  }
  return program_path_state.Argv0;
}

std::string StartedProgramPath() {
  if (program_path_state.Started) return *program_path_state.Started;
  const std::string& argv0 = program_path_state.Argv0;
  std::string started;
  if (!argv0.empty()) {
    started = argv0.find('/') == std::string::npos ? SearchPath(argv0) : Absolute(argv0);
  }
  // A name taken apart by hand may name another file (".." after a link
  // leads to the link's parent for the shell, to the target's for the
  // kernel): only the program itself is taken.
  if (!started.empty()) started = WithoutDots(started);
  if (!started.empty() && !SameFile(started, RunningProgramPath())) started.clear();
  program_path_state.Started = started;
  return started;
}

}  // namespace vedadudu
