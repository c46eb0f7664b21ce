#include "installer/host_dir.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_probes.h"
#include "input/line_editor.h"
#include "installer/command_line.h"
#include "installer/installer_state.h"
#include "installer/lord_dir_lock.h"
#include "installer/menu.h"
#include "output/writer.h"
#include "platform/console/console.h"
#include "platform/console/screen.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/text_file.h"
#include "platform/program_end.h"
#include "support/text_utils.h"

namespace vedadudu {

HostDirState host_dir_state;

namespace {

constexpr int kDirFieldLength = 60;
constexpr const char* kDefaultLordDir = "C:\\LORD\\";

std::string ConfigPath() { return FileIn(installer.ProgramDir, "VEDADUDU.CFG"); }
std::string ConfigHoldPath() { return FileIn(installer.ProgramDir, "VEDADUDU.HOL"); }

// Asks for the directory in the edit field, stores the upper-cased answer in
// LordDir and tells whether LordDir + probe_name exists.
bool AskHostDir(const Text& prompt_line, const Text& probe_name) {
  BlankLine();
  WriteCodesLn(prompt_line);
  WriteCodes("  Directory :");
  installer.Asking = Question::kDirectory;
  const Text answer =
      ReadField(0, 0, kDirFieldLength, colour::kBlue, colour::kWhite, installer.LordDir);
  // Used as typed: a plain prefix, no separator added, no blanks removed.
  installer.LordDir = UpperText(answer);
  BlankLine();
  WriteCodes("  `2That path is.");
  DotPause();
  DotPause();
  DotPause();
  return FileExists(FileIn(installer.LordDir, probe_name));
}

// Says on the screen, and once on standard error, why the directory of
// VEDADUDU.CFG is not used.
void ReportTooLongConfig(std::size_t length) {
  const std::string note = EscapeControls(
      ResolveDosName(ConfigPath()).path + ": the directory is " + std::to_string(length) +
      " characters long; at most " + std::to_string(kMaxLordDirLength) +
      " leave room for the names of LORD's files; not used, the directory starts from " +
      kDefaultLordDir);
  if (std::ranges::find(program_end_state.Notes, note) == program_end_state.Notes.end()) {
    AddEndNote(note);
  }
  WriteCodesLn(Text("  `@VEDADUDU.CFG `0holds a directory of " + std::to_string(length) +
                    " characters, more than the " + std::to_string(kMaxLordDirLength)));
  WriteCodesLn(Text(std::string("  `0that leave room for LORD's file names.  Starting from ") +
                    kDefaultLordDir + " instead."));
}

// One screen line: `lead`, a host path whole however long (a text holds 255
// characters), then `trail`.
void WritePathLn(const Text& lead, std::string_view path, const Text& trail) {
  WriteCodes(lead);
  for (std::size_t at = 0; at < path.size(); at += Text::kMaxLength) {
    WriteCodes(Text(path.substr(at, Text::kMaxLength)));
  }
  WriteCodesLn(trail);
}

}  // namespace

// Says on the screen, and once on standard error, which host directory the
// flow works in when the LORD directory's name matches more than one in any
// case, and which list when 3RDPARTY.DAT does. The first in byte order is
// taken (a directory on the way spelled exactly as named before it), so an
// operator who typed "lord" beside a LORD gets the LORD directory.
void TellOtherSpellings() {
  const std::vector<SpellingChoice> choices =
      OtherSpellings(FileIn(installer.LordDir, "3RDPARTY.DAT"));
  if (choices.empty()) return;
  if (ConColumn() != 1) BlankLine();  // behind the dots of the search
  for (const SpellingChoice& choice : choices) {
    const std::string kind = choice.directory ? "directories" : "files";
    const std::size_t count = choice.others.size() + 1;
    std::string note = "the LORD directory " + installer.LordDir.str() + ": " +
                       (count == 2 ? std::string("two") : std::to_string(count)) + " " + kind +
                       " match " + choice.component + " in any case: " + choice.used +
                       " is used, not ";
    for (std::size_t i = 0; i < choice.others.size(); ++i) {
      note += (i > 0 ? ", " : "") + choice.others[i];
    }
    note = EscapeControls(note);
    if (std::ranges::find(program_end_state.Notes, note) == program_end_state.Notes.end()) {
      AddEndNote(note);
    }
    WriteCodesLn(
        Text("  `@NOTE: `0these " + kind + " match `%" + choice.component + " `0in any case:"));
    WritePathLn("    `%", choice.used, " `0(used)");
    for (const std::string& other : choice.others) WritePathLn("    `2", other, "");
  }
  BlankLine();
}

void LoadLordDir() {
  if (host_dir_state.DirGiven) {
    installer.LordDir = host_dir_state.GivenDir;
    return;
  }
  installer.LordDir = kDefaultLordDir;
  if (!FileExists(ConfigPath())) return;
  TextRec config;
  TextAssign(config, ConfigPath());
  TextReset(config);
  std::string spill;
  const std::string_view line = TextReadLnView(config, spill);
  // A directory with no room for LORD's file names behind it would be cut
  // with them to 255 characters, and one file, whatever the cut names, would
  // stand for LORD.EXE, 3RDPARTY.DAT and the rest: such a line is not used.
  const std::size_t length = line.size();
  if (length <= kMaxLordDirLength) installer.LordDir = Text(line);
  TextClose(config);
  if (length > kMaxLordDirLength) ReportTooLongConfig(length);
}

void SaveLordDir() {
  // The new file is written whole beside the old one, and on the disk,
  // before it takes the old one's place: a write that fails (a full disk)
  // leaves the remembered directory as it was, and should the rename fail,
  // the new one is complete in VEDADUDU.HOL.
  TextRec config;
  TextAssign(config, dos::HoldBeside(ConfigHoldPath(), ConfigPath()));
  TextRewrite(config);
  TextWriteLn(config, installer.LordDir);
  TextClose(config);
  PutInPlaceOf(config, ConfigPath());
}

bool LocateHostDir(dos::DirectoryLock& lock) {
  LoadLordDir();
  while (!AskHostDir("  `0Please specify which directory LORD.EXE is in.", "LORD.EXE")) {
    WriteCodesLn("`bBAD`2!");
    BlankLine();
    WriteCodesLn("  `0Er, sorry.  LORD.EXE isn't in there.  Try again please.");
  }
  if (!HoldLordDir(lock)) return false;
  SaveLordDir();
  WriteCodesLn("`%VERIFIED`2!");
  BlankLine();
  TellOtherSpellings();
  return true;
}

bool LocateListDir() {
  LoadLordDir();
  BlankLine();
  WriteCodes("  `0Attempting to locate 3RDPARTY.DAT file.");
  DotPause();
  DotPause();
  if (FileExists(FileIn(installer.LordDir, "3rdparty.dat"))) {
    TellOtherSpellings();
    return true;
  }
  if (AskHostDir("  `0Please specify which directory 3RDPARTY.DAT is in.", "3rdparty.dat")) {
    WriteCodesLn("`%VERIFIED`2!");
    BlankLine();
    TellOtherSpellings();
    return true;
  }
  WriteCodesLn("`bBAD`2!");
  BlankLine();
  WriteCodesLn("  `0Er, sorry.  3RDPARTY.DAT isn't in there.  Try again please.");
  PauseMore();
  return false;
}

}  // namespace vedadudu
