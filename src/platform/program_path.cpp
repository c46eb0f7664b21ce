#include "platform/program_path.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace vedadudu {

ProgramPathState program_path_state;

std::string RunningProgramPath() {
  if (!program_path_state.PathOverride.empty()) return program_path_state.PathOverride;
  if (!program_path_state.Found.empty()) return program_path_state.Found;
  std::string path(PATH_MAX, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n > 0) {
    path.resize(static_cast<std::size_t>(n));
    program_path_state.Found = path;
    return path;
  }
  char resolved[PATH_MAX];
  if (!program_path_state.Argv0.empty() &&
      realpath(program_path_state.Argv0.c_str(), resolved) != nullptr) {
    program_path_state.Found = resolved;
    return resolved;
  }
  return program_path_state.Argv0;
}

}  // namespace vedadudu
