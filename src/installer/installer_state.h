// What the installer's flows share: the program's own directory, the host
// game's directory and the one character that receives every answer.
#pragma once

#include "platform/text.h"

namespace vedadudu {

// What the key about to be read answers. An unattended run's console picks
// its keys by it.
enum class Question { kNone, kMenuChoice, kDirectory, kMore, kAnnounce, kDeleteFiles };

struct InstallerState {
  Text ProgramDir;              // set once at start-up; ends with a separator
  Text LordDir = "C:\\LORD\\";  // a plain prefix of every host file name
  char ChoiceKey = 0;
  Question Asking = Question::kNone;
};
extern InstallerState installer;

}  // namespace vedadudu
