#include "files/file_probes.h"

#include <algorithm>
#include <string>

#include "files/share_device.h"
#include "platform/dos/dos.h"
#include "platform/dos/io_error.h"
#include "platform/dos/text_file.h"
#include "platform/program_end.h"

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
  std::string refusal;
  {
    const IoCheckOff check_off;
    TextReset(f);
    if (IoPending() && io_state.FileRefused) {
      refusal = io_state.HostPath + ": " + io_state.Reason + "; taken as not there";
    }
    result = TakeIoResult();
  }
  // A file refused for what it is is not simply missing: the operator hears
  // of it once, on standard error at the end.
  if (!refusal.empty()) {
    refusal = EscapeControls(refusal);
    if (std::ranges::find(program_end_state.Notes, refusal) == program_end_state.Notes.end()) {
      AddEndNote(refusal);
    }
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
