// The full path of the running program, as the platform gives it.
#pragma once

#include <string>

namespace vedadudu {

struct ProgramPathState {
  std::string Argv0;         // kept by main for the fallback
  std::string PathOverride;  // tests name the program's path here
  std::string Found;         // the path once found: it is asked for more than once at start
  // The add-on's directory given in place of the program's own (absolute,
  // ending in '/'); empty: the directory of the program's path.
  std::string GivenDir;
};
extern ProgramPathState program_path_state;

// /proc/self/exe, falling back to the resolved argv[0].
std::string RunningProgramPath();

}  // namespace vedadudu
