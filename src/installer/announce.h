// The announcement in the host's daily news (LOGNOW.TXT) and bar messages
// (bar.txt). Each file is changed only if it exists; nothing is shown.
#pragma once

namespace vedadudu {

void AnnounceAddon();

}  // namespace vedadudu
