// What the installer's flows share: the program's own directory, the host
// game's directory and the one character that receives every answer.
#pragma once

#include "platform/text.h"

namespace vedadudu {

struct InstallerState {
  Text ProgramDir;              // set once at start-up; ends with a separator
  Text LordDir = "C:\\LORD\\";  // a plain prefix of every host file name
  char ChoiceKey = 0;
};
extern InstallerState installer;

}  // namespace vedadudu
