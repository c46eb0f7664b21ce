// The program's command line. Without arguments it is the menu; otherwise
// one of the unattended commands, with the options that belong to it, or
// --help or --version.
#pragma once

#include <optional>
#include <string>

#include "platform/text.h"

namespace vedadudu {

enum class CommandKind { kMenu, kHelp, kVersion, kUsageError, kInstall, kUninstall, kStatus };

// Exit codes of the commands, besides 0 (done) and the I/O error numbers.
// None is a DOS error number, 1 (headless input ended), 2 or 128 + a signal.
inline constexpr int kExitUsage = 2;
inline constexpr int kExitAlreadyInstalled = 40;
inline constexpr int kExitNotInstalled = 41;
inline constexpr int kExitNoLordExe = 42;
inline constexpr int kExitNoList = 43;
inline constexpr int kExitRefused = 44;
inline constexpr int kExitBusy = 45;
inline constexpr int kExitCannotRun = 46;
inline constexpr int kExitOutOfStep = 47;

// The longest LORD directory a command takes: every host file name (at most
// the 12 characters of "3RDPARTY.DAT") must still fit behind it in a text.
inline constexpr std::size_t kMaxLordDirLength = Text::kMaxLength - 12;

struct CommandLine {
  CommandKind kind = CommandKind::kMenu;
  bool lord_dir_given = false;
  std::string lord_dir;  // --lord-dir, ending in a separator
  bool announce = true;  // --announce (the default) or --no-announce
  bool delete_files = false;
  bool dry_run = false;
  // --program-dir: the add-on's directory in place of the program's own,
  // absolute and ending in '/'; empty when not given.
  std::string program_dir;
  bool force = false;  // --force: write an entry LORD in its DOS emulator could not run
  std::optional<std::string> dosbox_conf;  // --dosbox-conf FILE
  std::string error;                       // kUsageError: what is wrong, one line
};

// Reads the arguments with getopt_long; prints nothing and never exits.
CommandLine ParseCommandLine(int argc, char* const* argv);

// What --help prints: the commands, the options and the exit codes.
std::string HelpText();
// The short reminder after a usage error.
std::string UsageText();
// What --version prints: "vedadudu VERSION", the copyright and the licence.
std::string VersionText();

}  // namespace vedadudu
