// What the installer's flows share: the program's own directory, the host
// game's directory and the one character that receives every answer.
#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"

namespace vedadudu {

// What the key about to be read answers. An unattended run's console picks
// its keys by it.
enum class Question { kNone, kMenuChoice, kDirectory, kMore, kAnnounce, kDeleteFiles };

struct InstallerState {
  Text ProgramDir;  // set once at start-up; ends with a separator
  // The host directory ProgramDir was made from, ending in '/'; set with it.
  std::string ProgramHostDir;
  Text LordDir = "C:\\LORD\\";  // a plain prefix of every host file name
  char ChoiceKey = 0;
  Question Asking = Question::kNone;
};
extern InstallerState installer;

// The file `name` in the directory `dir` (LordDir, ProgramDir), the name the
// file services are given: joined whole. A Text would keep 255 characters of
// a long directory's join, a name of some other file.
inline std::string FileIn(const Text& dir, std::string_view name) {
  std::string path(dir.view());
  path += name;
  return path;
}

}  // namespace vedadudu
