// The full path of the running program, as the platform gives it, and the
// path the operator started it by.
#pragma once

#include <optional>
#include <string>

namespace vedadudu {

struct ProgramPathState {
  std::string Argv0;         // kept by main for the fallback
  std::string PathOverride;  // tests name the program's path here
  std::string Found;         // the path once found: it is asked for more than once at start
  // The add-on's directory given in place of the program's own (absolute,
  // ending in '/'); empty: the directory of the program's path.
  std::string GivenDir;
  std::optional<std::string> Started;  // StartedProgramPath once worked out
};
extern ProgramPathState program_path_state;

// /proc/self/exe, falling back to the resolved argv[0]. Every symbolic link
// on the way is resolved.
std::string RunningProgramPath();

// The path the program was started by, as the operator reached it: argv[0]
// made absolute against the working directory as the shell names it ($PWD,
// when it names the working directory), or, for an argv[0] without a slash,
// found along $PATH as the shell found it; "." and ".." taken out, symbolic
// links on the way kept. Empty unless that path names the running program
// itself, the same file as RunningProgramPath().
std::string StartedProgramPath();

}  // namespace vedadudu
