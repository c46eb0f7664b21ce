/*
 * Turns the program's arguments into a CommandLine record and builds the usage, help and version
 * texts as strings. The arguments go through two stages: a getopt loop that collects options and
 * stops at the first bad one, then checks that the collected options fit the command. The
 * directory helpers rewrite their argument in place and answer with an error text, empty on
 * success, which the parser wraps in a usage error. The scan works through getopt's global
 * variables, so two parses must not run at the same time.
 */
#include "installer/command_line.h"

#include <getopt.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/console/backends.h"
#include "platform/console/headless_backend.h"

#ifndef VEDADUDU_VERSION
// The fallback applies when the build defines no version. A build that does must define a string
// literal, quotes included, because the texts below join it to their neighbours by literal
// concatenation.
#define VEDADUDU_VERSION "unknown"
#endif

namespace vedadudu {

namespace {

// The long-only options start at 256, above any character value, so they cannot clash with a short
// option letter or with the '?' and ':' that getopt_long returns for errors. Help and version use
// their letters, so "-h" and "--help" reach the same case.
enum Option : int {
  kHelp = 'h',
  kVersion = 'V',
  kLordDir = 256,
  kAnnounce,
  kNoAnnounce,
  kDeleteFiles,
  kDryRun,
  kProgramDir,
  kForce,
  kDosboxConf,
};

// With a null flag pointer getopt_long returns the row's last value, which the switch handles; the
// all-zero row ends the table. GNU getopt also takes unambiguous abbreviations, so "--lord" works
// as "--lord-dir" while "--d" is refused as ambiguous. A new row can therefore break an
// abbreviation that scripts use.
constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"lord-dir", required_argument, nullptr, kLordDir},
    {"announce", no_argument, nullptr, kAnnounce},
    {"no-announce", no_argument, nullptr, kNoAnnounce},
    {"delete-files", no_argument, nullptr, kDeleteFiles},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"program-dir", required_argument, nullptr, kProgramDir},
    {"force", no_argument, nullptr, kForce},
    {"dosbox-conf", required_argument, nullptr, kDosboxConf},
    {nullptr, 0, nullptr, 0},
};

// Starts from a fresh record, so options read before the error are dropped and a caller sees only
// the kind and the message.
CommandLine UsageError(std::string message) {
  CommandLine line;
  line.kind = CommandKind::kUsageError;
  line.error = std::move(message);
  return line;
}

bool HasControlCharacter(std::string_view s) {
  for (const char c : s) {
    // Where char is signed, a byte such as 0x84 would be negative and pass for a control
    // character; the cast keeps accented names usable.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// Expects a non-empty name, since the last line reads its first character. A drive letter and
// colon are enough: "C:LORD" counts as absolute and gets no Linux directory put in front, just as
// "C:\LORD" does.
bool IsAbsolute(std::string_view dir) {
  const bool drive = dir.size() >= 2 && dir[1] == ':' &&
                     ((dir[0] >= 'A' && dir[0] <= 'Z') || (dir[0] >= 'a' && dir[0] <= 'z'));
  return drive || dir[0] == '/' || dir[0] == '\\';
}

// The error for a --lord-dir value, or "" when it can be used.
std::string CheckLordDir(std::string& dir) {
  // Comes first because IsAbsolute and the back() calls below need at least one character. Unlike
  // CheckProgramDir, this function does not ask whether the directory exists.
  if (dir.empty()) return "--lord-dir needs a directory";
  if (HasControlCharacter(dir)) return "--lord-dir: the directory holds a control character";
  // VEDADUDU.CFG keeps the directory for later runs, which may start
  // elsewhere: a relative one is taken from where the command is run.
  if (!IsAbsolute(dir)) {
    // This overload reports failure through the error code instead of throwing, so failed must be
    // tested before cwd.back() is used on what may be an empty string.
    std::error_code failed;
    const std::string cwd = std::filesystem::current_path(failed).string();
    if (failed) return "--lord-dir: the current directory cannot be named";
    // In /srv, "lord" becomes "/srv/lord"; in the root directory the test avoids a doubled slash
    // and gives "/lord".
    dir = cwd + (cwd.back() == '/' ? "" : "/") + dir;
  }
  // The flows join file names straight to the directory, so an option that
  // names a directory gets its separator here.
  if (dir.back() != '/' && dir.back() != '\\') dir += '/';
  // Measured after the current directory and the final separator have been added, since that is
  // the string the file names are joined to. A short relative name can thus be refused when the
  // command runs deep in the tree.
  if (dir.size() > kMaxLordDirLength) {
    return "--lord-dir: the directory is " + std::to_string(dir.size()) +
           " characters long; at most " + std::to_string(kMaxLordDirLength) +
           " leave room for the names of LORD's files";
  }
  return "";
}

// The error for a --program-dir value, or "" when it names a directory,
// which `dir` then names absolutely, with a final '/'. The name is kept as
// given, symbolic links and all, since the operator may have reached the
// add-on through a link under an emulator's drive; only "." and ".." are
// taken out, where that names the same directory.
std::string CheckProgramDir(std::string& dir) {
  namespace fs = std::filesystem;
  // An empty name has to be refused by itself, before it is made absolute against the current
  // directory.
  if (dir.empty()) return "--program-dir needs a directory";
  std::error_code failed;
  const fs::path given = fs::absolute(dir, failed);
  if (failed) return "--program-dir: the current directory cannot be named";
  // status follows symbolic links, so a link to a directory is accepted. A name that does not
  // exist gets no further than this check and the next.
  const fs::file_status status = fs::status(given, failed);
  if (failed) return "--program-dir: " + dir + ": " + failed.message();
  if (!fs::is_directory(status)) return "--program-dir: " + dir + ": not a directory";
  // Works on the text alone, without looking at the disk: "/opt/./hol/../game" becomes
  // "/opt/game". That is why the result is compared with the given path before it is used.
  fs::path named = given.lexically_normal();
  // A ".." after a symbolic link leads to the parent of the link's target,
  // which the shorter name would not: the real path says where it leads.
  if (!fs::equivalent(named, given, failed) || failed) named = fs::canonical(given, failed);
  // Only canonical can have left an error here: a failed comparison leads to canonical, which sets
  // the code anew, and a successful one leaves it clear.
  if (failed) return "--program-dir: " + dir + ": " + failed.message();
  dir = named.string();
  // The normalised path keeps a final slash that was typed, and the root is itself a slash, so one
  // is added only where it is lacking.
  if (dir.back() != '/') dir += '/';
  return "";
}

struct CommandName {
  const char* name;
  CommandKind kind;
};
constexpr CommandName kCommands[] = {
    {"install", CommandKind::kInstall},
    {"uninstall", CommandKind::kUninstall},
    {"status", CommandKind::kStatus},
};

}  // namespace

// The order of checks decides which message wins. Errors found in the loop return at once, so
// "--help --bogus" is a usage error, while "--help frobnicate" prints the help because operands
// are looked at later. A bad --program-dir is likewise reported in spite of --help, a bad
// --lord-dir not.
CommandLine ParseCommandLine(int argc, char* const* argv) {
  CommandLine line;
  bool help = false;
  bool version = false;
  bool announce_given = false;
  bool no_announce_given = false;
  std::vector<std::string> operands;

  // GNU getopt moves the operands behind the options, so options may stand
  // before or after the command. Resetting optind to 0 starts a fresh scan.
  optind = 0;
  // Silences getopt's own messages on standard error; the caller gets the text in the record
  // instead.
  opterr = 0;
  for (;;) {
    int index = 0;
    // The leading ':' makes a missing argument come back as ':' rather than '?', which lets the
    // two errors have separate messages.
    const int c = getopt_long(argc, argv, ":hV", kLongOptions, &index);
    if (c == -1) break;
    switch (c) {
      case kHelp:
        help = true;
        break;
      case kVersion:
        version = true;
        break;
      case kLordDir:
        // The flag is kept apart from the value so that an explicit empty directory is refused
        // later instead of passing for an option that was not given. When the option is repeated,
        // the last value counts.
        line.lord_dir_given = true;
        line.lord_dir = optarg;
        break;
      case kAnnounce:
        announce_given = true;
        break;
      case kNoAnnounce:
        no_announce_given = true;
        break;
      case kDeleteFiles:
        line.delete_files = true;
        break;
      case kDryRun:
        line.dry_run = true;
        break;
      case kProgramDir:
        line.program_dir = optarg;
        // Checked at once, and line.program_dir is rewritten to its absolute form, so a relative
        // name is resolved against the directory the command was started in.
        if (std::string error = CheckProgramDir(line.program_dir); !error.empty()) {
          return UsageError(std::move(error));
        }
        break;
      case kForce:
        line.force = true;
        break;
      case kDosboxConf:
        if (*optarg == '\0') return UsageError("--dosbox-conf needs a file");
        line.dosbox_conf = optarg;
        break;
      case ':':
        return UsageError(std::string(argv[optind - 1]) + " needs an argument");
      default: {
        // getopt leaves an unknown long option's text in argv[optind - 1];
        // for a short one only the character.
        const std::string_view text = argv[optind - 1];
        // "--force=1" also arrives here, with optopt set to kForce, 262, which is no character.
        // The test for a second dash sends it to the message below, which quotes the whole
        // argument.
        if (optopt != 0 && text.size() >= 2 && text[1] != '-') {
          return UsageError(std::string("unknown option '-") + static_cast<char>(optopt) + "'");
        }
        return UsageError("unknown option '" + std::string(text) + "'");
      }
    }
  }
  for (int i = optind; i < argc; ++i) operands.emplace_back(argv[i]);

  if (help) {
    line.kind = CommandKind::kHelp;
    return line;
  }
  if (version) {
    line.kind = CommandKind::kVersion;
    return line;
  }
  // The drives' configuration is for the menu as much as for the commands.
  if (operands.empty()) {
    // --program-dir and --dosbox-conf are left out on purpose, since the menu accepts both. A new
    // option that only commands understand has to be added to this test, or the menu would open
    // and ignore it.
    const bool any_option = line.lord_dir_given || announce_given || no_announce_given ||
                            line.delete_files || line.dry_run || line.force;
    if (any_option) return UsageError("the options need a command: install, uninstall or status");
    return line;  // the menu
  }
  // Serves as the "no match" mark while the table is searched; names are compared exactly, so
  // "Install" is unknown.
  line.kind = CommandKind::kUsageError;
  for (const CommandName& command : kCommands) {
    if (operands[0] == command.name) line.kind = command.kind;
  }
  if (line.kind == CommandKind::kUsageError) {
    return UsageError("unknown command '" + operands[0] + "'");
  }
  if (operands.size() > 1) return UsageError("unexpected argument '" + operands[1] + "'");

  const bool install = line.kind == CommandKind::kInstall;
  const bool uninstall = line.kind == CommandKind::kUninstall;
  // Stands before the contradiction check, so "status --announce --no-announce" is told that
  // --announce belongs to install.
  if ((announce_given || no_announce_given) && !install) {
    return UsageError(std::string(announce_given ? "--announce" : "--no-announce") +
                      " belongs to install");
  }
  if (announce_given && no_announce_given) {
    return UsageError("--announce and --no-announce contradict each other");
  }
  if (line.delete_files && !uninstall) return UsageError("--delete-files belongs to uninstall");
  if (line.force && !install) return UsageError("--force belongs to install");
  if (line.dry_run && !install && !uninstall) {
    return UsageError("--dry-run belongs to install and uninstall");
  }
  // One flag is enough here, as the pair has already been refused; giving neither means yes.
  line.announce = !no_announce_given;
  // Left to the end, so the directory is examined only for a run that is otherwise valid.
  if (line.lord_dir_given) {
    std::string error = CheckLordDir(line.lord_dir);
    if (!error.empty()) return UsageError(std::move(error));
  }
  return line;
}

// Also forms the opening of the full help, so a change to an option's synopsis shows in both.
std::string UsageText() {
  return "usage: vedadudu [--program-dir DIR] [--dosbox-conf FILE]\n"
         "       vedadudu install [--lord-dir DIR] [--announce | --no-announce] [--dry-run]\n"
         "                        [--force]\n"
         "       vedadudu uninstall [--lord-dir DIR] [--delete-files] [--dry-run]\n"
         "       vedadudu status [--lord-dir DIR]\n"
         "       vedadudu --help | --version\n"
         "The commands take --program-dir DIR too.\n";
}

std::string HelpText() {
  std::string help = "VEDADUDU " VEDADUDU_VERSION
                     ", the configuration program of Zorbo Plum's Hoopalay, an add-on of LORD.\n"
                     "\n";
  help += UsageText();
  help +=
      "\n"
      "Without arguments it shows its menu: Install, Uninstall and Quit.\n"
      "The commands do the same without a terminal, from any directory:\n"
      "  install    check that DIR holds LORD.EXE, remember DIR in VEDADUDU.CFG in the\n"
      "             add-on's directory, and add the add-on's entry to DIR's\n"
      "             3RDPARTY.DAT; with the announcement (the default) it also goes\n"
      "             into LOGNOW.TXT and bar.txt\n"
      "  uninstall  take the add-on's entry out of DIR's 3RDPARTY.DAT\n"
      "  status     tell whether DIR's 3RDPARTY.DAT lists the add-on\n"
      "Each writes what the menu would show, as plain text lines, on standard output,\n"
      "and a failure on standard error.\n"
      "\n"
      "Options:\n"
      "  --lord-dir DIR   the LORD directory (default: the one in VEDADUDU.CFG, else\n"
      "                   C:\\LORD\\); a final / is added when it has none, and a\n"
      "                   relative one is taken from the current directory\n"
      "  --announce       announce the add-on in LORD's news and bar (install; default)\n"
      "  --no-announce    do not announce it (install)\n"
      "  --delete-files   after the entry is removed, delete the add-on's files\n"
      "                   (uninstall)\n"
      "  --dry-run        change nothing: print a unified diff of each file that would\n"
      "                   change, then what the command would show (install, uninstall)\n"
      "  --program-dir DIR\n"
      "                   the add-on's directory, which the entry names and where\n"
      "                   VEDADUDU.CFG is kept (default: the program's own), so that\n"
      "                   one installed copy serves an add-on directory elsewhere;\n"
      "                   a relative one is taken from the current directory\n"
      "  --force          write the entry even where LORD in its DOS emulator could\n"
      "                   not run it (install)\n"
      "  --dosbox-conf FILE\n"
      "                   the drives are those this dosbox configuration mounts\n"
      "                   (the menu and every command; wins over VEDADUDU_DOSBOX_CONF)\n"
      "  -h, --help       print this help and exit\n"
      "  -V, --version    print the version and exit\n"
      "\n"
      "Exit codes:\n";
  // The same table as the man page's EXIT STATUS and the README's, row for
  // row (an end-to-end test compares them).
  const struct {
    // A string and not a number, because the rows for I/O errors and signals are the patterns "N"
    // and "128+N". Codes with a named constant are converted from it, so the help follows when the
    // constant changes.
    std::string code;
    const char* meaning;
  } codes[] = {
      {"0", "done (status: the add-on is listed)"},
      {std::to_string(kExitOutputFailed),
       "standard output could not be written (a run that ends with another\n"
       "       code keeps it); the menu without a terminal: the input ended while\n"
       "       a key was awaited"},
      {std::to_string(kExitUsage),
       "a usage error (or a closed standard descriptor that /dev/null cannot\n"
       "       fill); nothing was touched"},
      {std::to_string(kExitAlreadyInstalled), "install: the add-on is listed already"},
      {std::to_string(kExitNotInstalled), "uninstall, status: the add-on is not listed"},
      {std::to_string(kExitNoLordExe), "install: no LORD.EXE in DIR"},
      {std::to_string(kExitNoList), "no 3RDPARTY.DAT in DIR"},
      {std::to_string(kExitRefused),
       "install: the program's directory cannot go into the entry (a control\n"
       "       character in its name, or too long for a line LORD reads), or\n"
       "       bar.txt lies where no file can be made; LORD's files were left\n"
       "       as they were"},
      {std::to_string(kExitBusy),
       "install, uninstall: another copy is working on DIR; nothing was changed"},
      {std::to_string(kExitCannotRun),
       "install: LORD in its DOS emulator could not run the entry (the program's\n"
       "       directory is on no drive of the emulator, HOOPALAY.EXE is not in it,\n"
       "       or a name on its DOS path is not one DOS takes); nothing was written\n"
       "       (--force writes it all the same)"},
      {std::to_string(kExitOutOfStep),
       "install, status: the last entry of 3RDPARTY.DAT has no menu text line, so\n"
       "       LORD would read the add-on's entry out of step; nothing was written"},
      {"N",
       "an I/O error stopped it: the DOS error number (1 function not supported\n"
       "       by the host, 2 file not found, 3 path not found, 4 too many open\n"
       "       files, 5 access denied, 17 not the same device, 32 sharing violation,\n"
       "       36 too many locks, 100 read error, 101 write error)"},
      {"203", "out of memory"},
      {std::to_string(kExitTerminalUnusable), "the menu on a terminal that TERM does not describe"},
      {"128+N", "ended by signal N (129 hang-up, 130 Ctrl-C, 143 SIGTERM)"},
  };
  for (const auto& [code, meaning] : codes) {
    // Pads codes to five characters after the two-space indent: "0" gets four spaces, so its text
    // starts after seven columns, in line with the seven spaces that continuation lines carry. A
    // code of five or more characters, like "128+N", gets one space, which also keeps the unsigned
    // subtraction from wrapping.
    help += "  " + code + std::string(code.size() < 5 ? 5 - code.size() : 1, ' ') + meaning + "\n";
  }
  help +=
      "\n"
      "Drives: the Linux directory each DOS drive stands for is taken from these, in\n"
      "this order (2 to 4: the first that applies):\n"
      "  1. VEDADUDU_DRIVE_C=DIR (any letter A to Z), for its letter, over the others;\n"
      "  2. --dosbox-conf FILE, else VEDADUDU_DOSBOX_CONF=FILE: the drives the mount\n"
      "     lines of that dosbox configuration's [autoexec] leave mounted, read as\n"
      "     dosbox 0.74 runs them;\n"
      "  3. $HOME/.dosemu/drive_c as C:, when the program's directory lies under it\n"
      "     and no drive variable is set (dosemu2);\n"
      "  4. the mount lines of $HOME/.dosbox/dosbox-0.74-3.conf; run by root without\n"
      "     one, those of the same file in the home of the user who owns the\n"
      "     program's directory.\n"
      "Without any, a drive letter stands for the root of the file system. status\n"
      "shows each drive and where it came from. See vedadudu(1).\n";
  return help;
}

// The GNU form: the name and version, then the copyright and the licence.
std::string VersionText() {
  return "vedadudu " VEDADUDU_VERSION
         "\n"
         "Copyright (C) 2026 the VEDADUDU authors.\n"
         "License MIT: <https://opensource.org/licenses/MIT>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace vedadudu
