// Whether LORD, running in its DOS emulator, can start the entry the install
// writes: ProgramDir, then "HOOPALAY.EXE *". The emulator reaches only what
// lies on one of its drives, finds only names DOS can take (and no byte above
// 127: the Linux name's bytes are not what DOS looks for), and starts only a
// HOOPALAY.EXE that is there. What can be told before the entry is written is
// told here, each problem with what the sysop can do about it.
#pragma once

#include <string>
#include <vector>

namespace vedadudu {

enum class EntryFault {
  kNoDrive,    // the program's directory lies on no mapped drive: the entry is a Linux path
  kNoProgram,  // HOOPALAY.EXE is not in the program's directory, in any case
  kBadName,    // a name on the entry's DOS path is not one the emulator finds
};

struct EntryProblem {
  EntryFault fault = EntryFault::kNoDrive;
  std::string summary;  // a clause, for status ("no HOOPALAY.EXE in /srv/hoopalay/")
  std::string reason;   // what is wrong, in sentences naming the files
  std::string fix;      // what to do about it
};

// The problems of the entry made from installer.ProgramDir and
// installer.ProgramHostDir, with the drive map as loaded; none when the
// entry can run, or when the host directory is not known (a ProgramDir set
// by hand).
std::vector<EntryProblem> CheckEntry();

// On the screen, before the entry is appended: the warning, each problem's
// reason and fix, and that the entry is written all the same; one <MORE>.
void WarnOfEntry(const std::vector<EntryProblem>& problems);

// On the screen of a command that refuses the entry: the same, ending with
// "Nothing was written.", and no pause.
void RefuseEntry(const std::vector<EntryProblem>& problems);

// One line for each problem, for status.
void ListEntryProblems(const std::vector<EntryProblem>& problems);

// The reason and the fix of each problem as a line for standard error.
void NoteEntryProblems(const std::vector<EntryProblem>& problems);

}  // namespace vedadudu
