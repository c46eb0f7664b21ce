#pragma once

namespace vedadudu {

// Menu choice I: find and remember the host directory, add the add-on's
// entry to 3RDPARTY.DAT, offer the announcement, and end the program; every
// failure is reported and leads back to the menu.
void RunInstall();

}  // namespace vedadudu
