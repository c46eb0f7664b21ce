#pragma once

#include "platform/text.h"

namespace vedadudu {

// Menu choice U: rewrite 3RDPARTY.DAT without the add-on's entry and, when
// one was removed and the operator presses "$", delete the add-on's files and
// end the program.
void RunUninstall();

// Erases one file, if it is there, with a line of progress.
void DeleteWithNotice(const Text& name);

}  // namespace vedadudu
