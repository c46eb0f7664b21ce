#include "installer/commands.h"

#include <new>
#include <string>

#include "files/file_probes.h"
#include "installer/addon_list.h"
#include "installer/entry_check.h"
#include "installer/host_dir.h"
#include "installer/install.h"
#include "installer/installer_state.h"
#include "installer/menu.h"
#include "installer/unified_diff.h"
#include "installer/uninstall.h"
#include "output/writer.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/console/headless_backend.h"
#include "platform/console/transcript_backend.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/file_system.h"
#include "platform/dos/overlay_file_system.h"
#include "platform/out_of_memory.h"
#include "platform/program_end.h"
#include "support/support.h"

namespace vedadudu {

namespace {

struct Outcome {
  int exit_code = 0;
  std::string message;  // for standard error; "" when all went as asked
};

// Answers the flows' questions as the command line says. The directory field
// is left with Esc, which keeps the directory it opened with (the one given,
// or VEDADUDU.CFG's) whole, however long.
class Answers {
 public:
  explicit Answers(const CommandLine& command) : command_(command) {}

  // The LORD directory as the flow found or was given it, before the field
  // upper-cased it: what a message names.
  [[nodiscard]] std::string Directory() const {
    return directory_asks_ > 0 ? asked_dir_ : installer.LordDir.str();
  }

  int operator()(const Screen& /*screen*/) {
    switch (installer.Asking) {
      case Question::kDirectory:
        // Only the install asks again, and only after LORD.EXE was not found.
        if (++directory_asks_ > 1) {
          EndProgram(kExitNoLordExe, EndKind::kLastScreen, "LORD.EXE not found in " + asked_dir_);
        }
        asked_dir_ = installer.LordDir.str();
        return ascii::kEscape;
      case Question::kAnnounce:
        return command_.announce ? 'Y' : 'N';
      case Question::kDeleteFiles:
        return command_.delete_files ? '$' : 'N';
      case Question::kMore:
        return ascii::kCarriageReturn;
      case Question::kMenuChoice:
      case Question::kNone:
        break;
    }
    return kKeyInputEnded;
  }

 private:
  const CommandLine& command_;
  int directory_asks_ = 0;
  std::string asked_dir_;
};

Outcome Install(const CommandLine& command, const Answers& answers) {
  // A completed install ends the program as the menu's does.
  switch (RunInstall(command.force ? UnrunnableEntry::kWarnAndWrite : UnrunnableEntry::kRefuse)) {
    case InstallEnd::kCannotRun:
      return {kExitCannotRun, "install refused: LORD in its DOS emulator could not run the entry " +
                                  installer.ProgramDir.str() + std::string(kEntryProgram) +
                                  "; nothing was written (--force writes it all the same)"};
    case InstallEnd::kRefused:
      return {kExitRefused, ""};  // the flow has noted why
    case InstallEnd::kBusy:
      return {kExitBusy, ""};  // noted by the flow, naming the directory
    case InstallEnd::kOutOfStep:
      return {kExitOutOfStep, ""};  // the flow has noted why
    case InstallEnd::kNoList:
      return {kExitNoList, "no 3RDPARTY.DAT in " + answers.Directory()};
    case InstallEnd::kAlreadyInstalled:
      return {kExitAlreadyInstalled,
              "Zorbo Plum's Hoopalay is listed already in " + answers.Directory() + "3RDPARTY.DAT"};
  }
  return {};
}

Outcome Uninstall(const Answers& answers) {
  switch (RunUninstall()) {
    case UninstallEnd::kNoList:
      return {kExitNoList, "no 3RDPARTY.DAT in " + answers.Directory()};
    case UninstallEnd::kNotInstalled:
      return {kExitNotInstalled,
              "no entry of Zorbo Plum's Hoopalay in " + answers.Directory() + "3RDPARTY.DAT"};
    case UninstallEnd::kBusy:
      return {kExitBusy, ""};  // noted by the flow, naming the directory
    case UninstallEnd::kFilesKept:
      break;
  }
  return {};
}

// The mapped drives and where each came from, after the verdict, as the
// lines were written: the paths may hold a backquote, which is not a colour
// code here.
void ReportDrives() {
  const std::vector<std::string> drives = DriveSourceLines();
  if (!drives.empty()) BlankLine();
  for (const std::string& drive : drives) {
    ConWrite("  Drive " + drive);
    ConWriteLn();
  }
}

// The install's own scan, on its own: lists the entries up to the add-on's,
// then what would keep LORD in its DOS emulator from running the entry.
Outcome Status() {
  const KeptListings listings;  // each directory is listed once for the flow
  LoadLordDir();
  const std::vector<EntryProblem> problems = CheckEntry();
  if (!FileExists(FileIn(installer.LordDir, "3rdparty.dat"))) {
    ListEntryProblems(problems);
    return {kExitNoList, "no 3RDPARTY.DAT in " + installer.LordDir.str()};
  }
  TellOtherSpellings();
  const ListScan scan = ScanForEntry();
  BlankLine();
  if (scan == ListScan::kListed) {
    WriteCodesLn("  `%Zorbo Plum's Hoopalay is listed.");
    ListEntryProblems(problems);
    ReportDrives();
    return {};
  }
  WriteCodesLn("  `0Zorbo Plum's Hoopalay is not listed.");
  ListEntryProblems(problems);
  if (scan == ListScan::kOutOfStep) {
    // What the install would refuse: the list wants mending first.
    WriteCodesLn("  `4The list is out of step: its last entry has no menu text line.");
    ReportDrives();
    return {kExitOutOfStep, OutOfStepReason() + "; fix the list by hand"};
  }
  ReportDrives();
  return {kExitNotInstalled, ""};
}

Outcome Run(const CommandLine& command, const Answers& answers, int err_fd) {
  InitSupport();
  // Bad drive settings, and an entry the host could not run, are told, and
  // the run goes on, as the menu does after its pause.
  for (const std::string& message : StartUpWarnings()) {
    WriteFully(err_fd, StandardErrorLine(message));
  }
  SaveScreen();
  installer.ProgramHostDir = ProgramHostDir();
  installer.ProgramDir = FindProgramDir();
  host_dir_state.DirGiven = command.lord_dir_given;
  host_dir_state.GivenDir = Text(command.lord_dir);  // of a length CheckLordDir let pass
  switch (command.kind) {
    case CommandKind::kInstall:
      return Install(command, answers);
    case CommandKind::kUninstall:
      return Uninstall(answers);
    case CommandKind::kStatus:
      return Status();
    default:
      break;
  }
  return {kExitUsage, "not a command"};
}

// Puts the seams back as they were when the run ends, however it ends.
class SeamsInUse {
 public:
  SeamsInUse(ConsoleBackend* backend, Clock* clock, FileSystem* file_system)
      : backend_(console.Backend),
        clock_(clock_state.Source),
        file_system_(file_system_state.Host) {
    console.Backend = backend;
    clock_state.Source = clock;
    if (file_system != nullptr) file_system_state.Host = file_system;
  }
  ~SeamsInUse() {
    console.Backend = backend_;
    clock_state.Source = clock_;
    file_system_state.Host = file_system_;
  }
  SeamsInUse(const SeamsInUse&) = delete;
  SeamsInUse& operator=(const SeamsInUse&) = delete;

 private:
  ConsoleBackend* backend_;
  Clock* clock_;
  FileSystem* file_system_;
};

}  // namespace

int RunCommand(const CommandLine& command, int out_fd, int err_fd) {
  InstantClock clock;
  OverlayFileSystem overlay(CurrentFileSystem());
  Answers answers(command);
  TranscriptBackend backend([&answers](const Screen& screen) { return answers(screen); },
                            command.dry_run ? -1 : out_fd);
  Outcome outcome;
  {
    const SeamsInUse seams(&backend, &clock, command.dry_run ? &overlay : nullptr);
    try {
      outcome = Run(command, answers, err_fd);
    } catch (const ProgramEnd& end) {
      ConWriteEndReport(end);  // a runtime error's report is a screen line too
      outcome = {end.exit_code, end.message};
    } catch (const std::bad_alloc&) {
      EndOutOfMemory();  // not reached while the new handler is in force
    }
    backend.Finish(console.Model, EndKind::kLastScreen);
  }
  int output_error = backend.OutputError();
  if (command.dry_run) {
    for (const OverlayFileSystem::Change& change : overlay.Changes()) {
      if (output_error != 0) break;
      output_error = WriteFully(out_fd, UnifiedDiff(change.before, change.after,
                                                    change.existed ? change.path : "/dev/null",
                                                    change.exists ? change.path : "/dev/null"));
    }
    if (output_error == 0) output_error = WriteFully(out_fd, backend.Transcript());
  }
  for (const std::string& note : program_end_state.Notes) {
    WriteFully(err_fd, StandardErrorLine(note));
  }
  if (!outcome.message.empty()) {
    WriteFully(err_fd, StandardErrorLine(outcome.message));
  }
  // A script reads the transcript or the diffs: a run whose output was lost
  // does not end as done, as GNU tools end.
  if (output_error != 0) {
    WriteFully(err_fd, StandardErrorLine(StandardOutputFailure(output_error)));
    if (outcome.exit_code == 0) return kExitOutputFailed;
  }
  return outcome.exit_code;
}

}  // namespace vedadudu
