// The installer's file probes, on the shared-mode device.
#pragma once

#include "platform/text.h"

namespace vedadudu {

// True when the file can be opened for reading: false for a missing file, a
// missing directory, a directory, the empty name and a file another program
// holds with reading denied. Nothing is read; no error is left pending. An
// error already pending is left for the check, and the answer is false.
bool FileExists(const Text& path);

// Erases the file when FileExists answers true. A failed erase (a read-only
// file, a file in use) stays pending, with the place "erase PATH", for the
// next checked operation to report.
void DeleteIfExists(const Text& path);

}  // namespace vedadudu
