#include "platform/program_path.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>

namespace vedadudu {

ProgramPathState program_path_state;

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

}  // namespace vedadudu
