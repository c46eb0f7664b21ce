// The announcement in the host's daily news (LOGNOW.TXT) and bar messages
// (bar.txt). Each file is changed only if it exists; nothing is shown, and
// a file that is not there is noted for standard error.
#pragma once

namespace vedadudu {

void AnnounceAddon();

}  // namespace vedadudu
