// One run at a time on a LORD directory. Each flow that reads LORD's files
// and then writes them (the install, the uninstall) holds the lock on the
// directory for its whole length, so that two copies of the program (two
// operators, the menu and a script) never both find the add-on missing and
// both add it, nor an install and an uninstall cross each other.
#pragma once

#include "platform/dos/directory_lock.h"

namespace vedadudu {

// Takes the lock on the LORD directory (the one LordDir names) into `lock`.
// When another copy holds it, says so on the screen (a report that waits at
// <MORE>) and, at the end, on standard error, and returns false: the flow
// has written nothing and goes back. A directory that cannot be locked at all
// (a file system without flock) is worked on without the lock.
bool HoldLordDir(dos::DirectoryLock& lock);

}  // namespace vedadudu
