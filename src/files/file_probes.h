// The installer's file probes, on the shared-mode device.
#pragma once

#include <string_view>

#include "platform/dos/text_file.h"

namespace vedadudu {

// True when the file can be opened for reading: false for a missing file, a
// missing directory, a directory, the empty name and a file another program
// holds with reading denied. Nothing is read; no error is left pending. An
// error already pending is left for the check, and the answer is false. A
// file refused for what it is (not a regular file, a symbolic link that is
// not followed) is noted once for standard error ("PATH: REASON; taken as not
// there").
bool FileExists(std::string_view path);

// Erases the file when FileExists answers true. A failed erase (a read-only
// file, a file in use) stays pending, with the place "erase PATH", for the
// next checked operation to report.
void DeleteIfExists(std::string_view path);

// Puts the file f is bound to (f closed) in the place of `path`: over it in
// one step (FileReplace) when FileExists answers true, otherwise renamed
// onto the name, which fails with 5 should the name exist all the same.
void PutInPlaceOf(TextRec& f, std::string_view path);

}  // namespace vedadudu
