#include "files/file_probes.h"

#include "files/share_device.h"
#include "platform/dos/io_error.h"
#include "platform/dos/text_file.h"

namespace vedadudu {

bool FileExists(std::string_view path) {
  // An earlier failure is reported, not taken for this probe's own.
  if (IoPending()) {
    CheckIo();
    return false;
  }
  TextRec f;
  ShareAssign(f, path);
  DosError result = DosError::kNone;
  {
    const IoCheckOff check_off;
    TextReset(f);
    result = TakeIoResult();
  }
  const bool exists = result == DosError::kNone;
  if (exists) TextClose(f);
  return exists;
}

void DeleteIfExists(std::string_view path) {
  if (!FileExists(path)) return;
  TextRec f;
  ShareAssign(f, path);
  const IoCheckOff check_off;
  FileErase(f);
}

void PutInPlaceOf(TextRec& f, std::string_view path) {
  if (FileExists(path)) {
    FileReplace(f, path);
  } else {
    FileRename(f, path);
  }
}

}  // namespace vedadudu
