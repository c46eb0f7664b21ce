/*
 * Works out from the drive map and the program's Linux directory whether the emulator could start
 * the entry, and words the result for screen, status and standard error. CheckEntry runs first and
 * gathers problems from NoDrive or BadNames, then NoProgram; the other public functions only
 * present the list they are handed. It depends on ProgramDir, ProgramHostDir and drive_map_state
 * being filled in beforehand, and changes none of them. Paths are escaped while the problem texts
 * are built, so the presenting functions print them as they stand.
 */
#include "installer/entry_check.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "installer/addon_list.h"
#include "installer/installer_state.h"
#include "installer/menu.h"
#include "output/writer.h"
#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/dos/dos_name_rules.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/file_system.h"
#include "platform/program_end.h"

namespace vedadudu {

namespace {

// Begins with a comma because it finishes a reason that NoDrive leaves without a full stop; each
// branch there must end its reason that way.
constexpr std::string_view kCannotStartLinuxPath =
    ", so the entry is a Linux path, which LORD, inside the emulator, cannot start.";
// The leading blank separates it from the full stop of the fix it is appended to.
constexpr std::string_view kStartAgain = " Then start this program again.";

// The program the entry starts: its first word.
std::string_view AddonProgram() { return kEntryProgram.substr(0, kEntryProgram.find(' ')); }

std::string Quoted(std::string_view s) {
  std::string quoted(1, '"');
  quoted += s;
  quoted += '"';
  return quoted;
}

// A Linux directory as a message names it: without its final '/' (the root
// stays "/"), control characters written out.
std::string Shown(std::string_view host_dir) {
  // The size test keeps "/" from becoming an empty name.
  if (host_dir.size() > 1 && host_dir.back() == '/') host_dir.remove_suffix(1);
  return EscapeControls(host_dir);
}

std::string EntryShown() {
  return EscapeControls(installer.ProgramDir.str() + std::string(kEntryProgram));
}

// The first drive letter from C: that is not mapped: the one to suggest for
// a directory of its own.
char FreeLetter() {
  // Mapped is indexed from A: as 0, so the search begins at index 2. With C: and D: mapped it
  // returns 'E'.
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    if (!drive_map_state.Mapped[static_cast<std::size_t>(letter - 'A')]) return letter;
  }
  return 'X';
}

// How the sysop makes `host_dir` a drive of the emulator, `letter` being free.
std::string MakeItADrive(std::string_view host_dir, char letter) {
  // The result is a clause without a final full stop, since NoDrive ends the sentence there while
  // BadNames carries it on with the new entry.
  const std::string dir = Shown(host_dir);
  std::string how = "make the add-on's directory a drive of the emulator (dosbox: \"mount ";
  how += static_cast<char>(letter - 'A' + 'a');
  how += " " + dir + "\" in the [autoexec] section of ";
  // With no dosbox configuration known, the drive must also be told to this program through a
  // variable, or its map would still lack it. Both branches close the parenthesis opened before
  // "dosbox:".
  if (drive_map_state.DosboxConf.empty()) {
    how += "its configuration) and tell this program so with ";
    how += kDriveVariablePrefix;
    how += letter;
    how += "=" + dir;
  } else {
    how += EscapeControls(drive_map_state.DosboxConf) + ")";
  }
  return how;
}

// Picks the advice by how much is known of the drives: a map in use is listed drive by drive, a
// configuration without mounts is named, and otherwise both ways of telling the program are given.
EntryProblem NoDrive(const std::string& host_dir) {
  EntryProblem problem;
  problem.fault = EntryFault::kNoDrive;
  problem.summary = Shown(host_dir) + " is on no drive of the DOS emulator";
  if (drive_map_state.Active) {
    problem.reason = "The program's directory lies on none of the emulator's drives (";
    const char* separator = "";
    for (std::size_t drive = 0; drive < drive_map_state.Roots.size(); ++drive) {
      if (!drive_map_state.Mapped[drive]) continue;
      const std::string& root = drive_map_state.Roots[drive];
      problem.reason += separator;
      problem.reason += static_cast<char>('A' + drive);
      // An empty root stands for the Linux root directory, so it is written as "/" rather than as
      // nothing.
      problem.reason += ": is " + (root.empty() ? std::string("/") : EscapeControls(root));
      separator = ", ";
    }
    problem.reason += ")";
    problem.fix = "Move the add-on onto one of those drives, or " +
                  MakeItADrive(host_dir, FreeLetter()) + ".";
  } else if (!drive_map_state.DosboxConf.empty()) {
    const std::string conf = EscapeControls(drive_map_state.DosboxConf);
    problem.reason = "The dosbox configuration " + conf + " mounts no drive";
    problem.fix =
        "Put the mount lines dosbox runs (\"mount c /srv/dos\") in its [autoexec] section, "
        "or set " +
        std::string(kDriveVariablePrefix) +
        "C=DIR to the Linux directory the emulator has as C:, with the add-on's "
        "directory on one of the drives.";
  } else {
    problem.reason = "This program knows no drive of the DOS emulator";
    problem.fix = "Tell it the emulator's drives: " + std::string(kDriveVariablePrefix) +
                  "C=DIR for the Linux directory the emulator has as C: (likewise D: to Z:), "
                  "or " +
                  std::string(kDosboxConfVariable) +
                  "=FILE for the dosbox configuration that mounts them, with the add-on's "
                  "directory on one of them.";
  }
  problem.reason += kCannotStartLinuxPath;
  problem.fix += kStartAgain;
  return problem;
}

// The names on the way from the drive's root that the emulator cannot find,
// each told in a sentence.
std::vector<std::string> NameFaults(std::string_view below, std::string_view dos_dir) {
  std::vector<std::string> faults;
  std::size_t path_length = 0;  // after "X:\", without the final backslash
  for (std::size_t start = 0; start < below.size();) {
    // For the last component find gives npos, which min turns into the end of the text; start then
    // passes the size and the loop ends.
    const std::size_t slash = std::min(below.find('/', start), below.size());
    const std::string_view component = below.substr(start, slash - start);
    start = slash + 1;
    // A doubled or final '/' yields an empty component, which is neither a name to check nor
    // counted in the length.
    if (component.empty()) continue;
    // Counts one backslash before each name but the first: GAMES/HOOPALAY gives 5, then 5 + 1 + 8
    // = 14. Faulty names count too, as this comes before the checks.
    path_length += (path_length == 0 ? 0 : 1) + component.size();
    const DosNameFault fault = CheckDosName(component);
    if (fault != DosNameFault::kNone) {
      faults.push_back(DescribeDosNameFault(fault, component));
      // A name DOS cannot take gets that one sentence only; the test for high bytes is for names
      // that passed.
      continue;
    }
    for (const char c : component) {
      // Plain char may be signed, in which case a byte such as 200 would be negative and pass the
      // test below as less than 128.
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 128) continue;
      faults.push_back(Quoted(component) + " holds a byte above 127 (" + std::to_string(byte) +
                       "), which the emulator cannot match to the Linux name.");
      // One such byte is enough to tell of the name, so a name adds at most one sentence.
      break;
    }
  }
  if (path_length > kDosDirectoryPathMax) {
    faults.push_back("The path has " + std::to_string(path_length) + " characters after " +
                     std::string(dos_dir.substr(0, 3)) + ", and DOS takes at most " +
                     std::to_string(kDosDirectoryPathMax) + ".");
  }
  return faults;
}

// Takes the part of the Linux path below the drive's root, as found by DriveReaching, and returns
// nothing when NameFaults has no complaint. Several faults are joined into one problem, since the
// same fix answers them.
std::optional<EntryProblem> BadNames(const std::string& host_dir, std::string_view below) {
  const std::string dos_dir = installer.ProgramDir.str();
  const std::vector<std::string> faults = NameFaults(below, dos_dir);
  if (faults.empty()) return std::nullopt;
  EntryProblem problem;
  problem.fault = EntryFault::kBadName;
  problem.summary = "the emulator cannot find " + EscapeControls(dos_dir) + ":";
  problem.reason = "The emulator cannot find the entry's directory:";
  for (const std::string& fault : faults) {
    // NameFaults quotes the names raw, so they are escaped here before they reach either text.
    const std::string shown = EscapeControls(fault);
    problem.summary += ' ';
    problem.summary += shown;
    problem.reason += ' ';
    problem.reason += shown;
  }
  // ListEntryProblems puts its own full stop behind a summary, so the one from the last fault's
  // sentence is taken off.
  if (!problem.summary.empty() && problem.summary.back() == '.') problem.summary.pop_back();
  // Kept in a variable because the fix names it twice, in the mount line and in the new entry;
  // with E: free the entry becomes E:\HOOPALAY.EXE *.
  const char letter = FreeLetter();
  problem.fix =
      "Give each such directory a DOS name (up to 8 letters, digits or - and _, a dot and up to "
      "3 more), or " +
      MakeItADrive(host_dir, letter) + ", which makes the entry " + std::string(1, letter) + ":\\" +
      std::string(kEntryProgram) + "." + std::string(kStartAgain);
  return problem;
}

// Looks through the directory's names for the program, ignoring case, and returns nothing once a
// regular file matches. The name is appended straight to host_dir, which must therefore end in
// '/'.
std::optional<EntryProblem> NoProgram(const std::string& host_dir) {
  FileSystem& fs = CurrentFileSystem();
  std::vector<std::string> names;
  const int listed = fs.ListDirectory(host_dir, names);
  const std::string wanted(AddonProgram());
  if (listed == 0) {
    for (const std::string& name : names) {
      std::string upper = name;
      for (char& c : upper) c = ascii::UpCase(c);
      FileStatus status;
      // Stat gets the name as listed, not the upper-cased copy, because Linux names differ by
      // case. A directory of that name does not count, and the search goes on past it to another
      // spelling.
      if (upper == wanted && fs.Stat(host_dir + name, status) == 0 && status.is_regular) {
        return std::nullopt;
      }
    }
  }
  EntryProblem problem;
  problem.fault = EntryFault::kNoProgram;
  problem.summary = "no " + wanted + " in " + Shown(host_dir);
  problem.reason = wanted + " is not in the program's directory, " + Shown(host_dir) +
                   ", so the entry has nothing to start.";
  // A failed listing proves nothing about the file, so the reason is replaced by one giving the
  // system's error; ListDirectory returns that as a negative errno value.
  if (listed != 0) {
    problem.reason = "The program's directory, " + Shown(host_dir) + ", cannot be listed (" +
                     std::strerror(-listed) + "), so " + wanted + " is not found in it.";
  }
  problem.fix = "Start this program from the add-on's own directory, the one that holds " + wanted +
                ", or put " + wanted + " there.";
  return problem;
}

// A paragraph of colour-coded pieces, written in rows of at most 78
// columns behind two blanks, broken at blanks (a word longer than a row is
// cut). Each piece's text is drawn as it is: a Linux path may hold a
// backquote.
class Paragraph {
 public:
  Paragraph& Add(std::string_view colour_code, std::string_view text) {
    text_ += text;
    // Keeps colours_ exactly as long as text_, which WriteRow relies on when it indexes both. Only
    // views of the codes are stored, so a code must outlive the paragraph; the callers here pass
    // literals.
    colours_.insert(colours_.end(), text.size(), colour_code);
    return *this;
  }

  void Write() const {
    // With the two leading blanks this makes the 78 columns.
    constexpr std::size_t kWidth = 76;
    std::size_t start = 0;
    while (start < text_.size()) {
      while (start < text_.size() && text_[start] == ' ') ++start;
      // Only blanks were left, so no empty row is written for them.
      if (start == text_.size()) break;
      std::size_t end = text_.size();
      if (end - start > kWidth) {
        // The search includes the position just past the row, so a word ending exactly at column
        // 76 still fits. With blanks at 70 and 80 the first row takes 0 to 69, and the next starts
        // at 71.
        end = text_.rfind(' ', start + kWidth);
        // No blank lies after start, so the word is cut at the full width; end is thus past start
        // and the loop moves on.
        if (end == std::string::npos || end <= start) end = start + kWidth;
      }
      WriteRow(start, end);
      start = end;
    }
  }

 private:
  void WriteRow(std::size_t start, std::size_t end) const {
    WriteCodes("  ");
    while (start < end) {
      std::size_t run = start;
      while (run < end && colours_[run] == colours_[start]) ++run;
      // The colour goes through WriteCodes, which interprets it, and the text through ConWrite,
      // which does not; sent the first way, a backquote in a path would be taken for a code.
      WriteCodes(Text(colours_[start]));
      ConWrite(std::string_view(text_).substr(start, run - start));
      start = run;
    }
    ConWriteLn();
  }

  std::string text_;
  std::vector<std::string_view> colours_;  // each byte's colour code
};

void WriteProblems(std::string_view title, std::string_view heading,
                   const std::vector<EntryProblem>& problems) {
  // Title and heading share one paragraph so that they wrap together while keeping their own
  // colours.
  Paragraph().Add("`4", title).Add("`0", heading).Write();
  Paragraph().Add("`%", EntryShown()).Write();
  for (const EntryProblem& problem : problems) {
    BlankLine();
    Paragraph().Add("`0", problem.reason).Write();
    Paragraph().Add("`2", problem.fix).Write();
  }
  BlankLine();
}

}  // namespace

std::vector<EntryProblem> CheckEntry() {
  std::vector<EntryProblem> problems;
  const std::string& host_dir = installer.ProgramHostDir;
  // With no Linux directory there is nothing to look up, so an empty result here means unchecked
  // rather than proven good.
  if (host_dir.empty()) return problems;
  std::string_view below;
  // Zero means that no drive reaches the directory. Names are checked only otherwise, as there is
  // no DOS path and `below` has no use without a drive.
  if (DriveReaching(host_dir, below) == 0) {
    problems.push_back(NoDrive(host_dir));
  } else if (std::optional<EntryProblem> names = BadNames(host_dir, below)) {
    problems.push_back(std::move(*names));
  }
  // Checked whatever came before, so a missing program is reported together with a drive or name
  // problem and both can be put right at once.
  if (std::optional<EntryProblem> program = NoProgram(host_dir)) {
    problems.push_back(std::move(*program));
  }
  return problems;
}

void WarnOfEntry(const std::vector<EntryProblem>& problems) {
  WriteProblems("WARNING!  ",
                "LORD, in its DOS emulator, will not be able to run this entry:", problems);
  // Written without a line end so that the pause prompt follows on the same row; the ConWriteLn
  // after the pause ends it.
  WriteCodes("  `0The entry is written all the same.  ");
  PauseMore();
  ConWriteLn();
}

// Does not pause, so an unattended command is not held up; RunInstall calls NoteEntryProblems
// beforehand to put the same problems on standard error.
void RefuseEntry(const std::vector<EntryProblem>& problems) {
  WriteProblems("HOLD IT!  ", "LORD, in its DOS emulator, could not run this entry:", problems);
  WriteCodesLn("  `0Nothing was written (--force writes it all the same).");
}

void ListEntryProblems(const std::vector<EntryProblem>& problems) {
  for (const EntryProblem& problem : problems) {
    // Uses the short summary instead of reason and fix; a summary must come without its full stop,
    // which is added here.
    Paragraph().Add("`4", "The entry cannot run: ").Add("`0", problem.summary + ".").Write();
  }
}

void NoteEntryProblems(const std::vector<EntryProblem>& problems) {
  // Reason and fix are both whole sentences, so a blank joins them into one note for each problem.
  for (const EntryProblem& problem : problems) AddEndNote(problem.reason + " " + problem.fix);
}

}  // namespace vedadudu
