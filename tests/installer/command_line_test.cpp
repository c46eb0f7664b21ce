/*
 * Feeds argument lists to ParseCommandLine and checks the CommandLine it returns, without running
 * any command. Accepted and rejected lines are tables of cases run through parameterized tests,
 * and rejected ones must match their error text exactly. Directory options have tests of their
 * own, because their values are rewritten and checked on the way in. The last test ties the help
 * text to the options and exit codes.
 */
#include "installer/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace vedadudu {
namespace {

// Builds an argv as main would get it: the program name first and a null pointer last, which the
// count leaves out. The name is inserted before the pointers are taken, because an insertion can
// move the strings and leave the pointers dangling. They point into the local copy, so they are
// valid only until this function returns.
CommandLine Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "vedadudu");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(args.size()), argv.data());
}

// The defaults are what a line without options gives, so a case lists only the values up to the
// last one that differs. They are positional: to set force, a case must also spell out announce,
// delete_files and dry_run.
struct GoodCase {
  const char* name;
  std::vector<std::string> args;
  CommandKind kind;
  std::string lord_dir;  // "" for none given
  bool announce = true;
  bool delete_files = false;
  bool dry_run = false;
  bool force = false;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class CommandLineGood : public ::testing::TestWithParam<GoodCase> {};

TEST_P(CommandLineGood, Parses) {
  const GoodCase& c = GetParam();
  const CommandLine line = Parse(c.args);
  EXPECT_EQ(line.kind, c.kind) << line.error;
  // An empty lord_dir in the case also means that the option must be reported as not given.
  EXPECT_EQ(line.lord_dir_given, !c.lord_dir.empty());
  EXPECT_EQ(line.lord_dir, c.lord_dir);
  EXPECT_EQ(line.announce, c.announce);
  EXPECT_EQ(line.delete_files, c.delete_files);
  EXPECT_EQ(line.dry_run, c.dry_run);
  EXPECT_EQ(line.force, c.force);
}

// A final separator is added only where it is missing: "/srv/lord/" stays, "/srv/lord" gains a
// slash. "C:\LORD" gains one too and is not put behind the current directory, though it does not
// start with a slash. The names become parts of test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineGood,
    ::testing::Values(
        GoodCase{"NothingIsTheMenu", {}, CommandKind::kMenu, ""},
        GoodCase{"Status", {"status"}, CommandKind::kStatus, ""},
        GoodCase{"OptionsAfterTheCommand",
                 {"install", "--lord-dir", "/srv/lord/", "--no-announce", "--dry-run"},
                 CommandKind::kInstall,
                 "/srv/lord/",
                 false,
                 false,
                 true},
        GoodCase{"OptionsBeforeTheCommand",
                 {"--delete-files", "--lord-dir=/srv/lord/", "uninstall"},
                 CommandKind::kUninstall,
                 "/srv/lord/",
                 true,
                 true,
                 false},
        GoodCase{"SeparatorAdded",
                 {"status", "--lord-dir", "/srv/lord"},
                 CommandKind::kStatus,
                 "/srv/lord/"},
        GoodCase{"DosDirectoryKept",
                 {"status", "--lord-dir", "C:\\LORD"},
                 CommandKind::kStatus,
                 "C:\\LORD/"},
        GoodCase{"AnnounceIsTheDefault", {"install", "--announce"}, CommandKind::kInstall, ""},
        GoodCase{
            "Force", {"install", "--force"}, CommandKind::kInstall, "", true, false, false, true},
        GoodCase{"HelpWinsOverACommand", {"install", "--help"}, CommandKind::kHelp, ""},
        GoodCase{"ShortHelp", {"-h"}, CommandKind::kHelp, ""},
        GoodCase{"Version", {"--version"}, CommandKind::kVersion, ""}),
    [](const ::testing::TestParamInfo<GoodCase>& c) { return std::string(c.param.name); });

struct BadCase {
  const char* name;
  std::vector<std::string> args;
  const char* error;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class CommandLineBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(CommandLineBad, IsAUsageError) {
  const CommandLine line = Parse(GetParam().args);
  EXPECT_EQ(line.kind, CommandKind::kUsageError);
  EXPECT_EQ(line.error, GetParam().error);
}

// A value can be absent in two ways with different messages: "--lord-dir" as the last argument has
// none, while "--lord-dir=" has an empty one. Other cases use options that are valid by themselves
// but stand with the wrong command, with none, or with their opposite.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineBad,
    ::testing::Values(
        BadCase{"UnknownCommand", {"remove"}, "unknown command 'remove'"},
        BadCase{"SecondOperand", {"status", "now"}, "unexpected argument 'now'"},
        BadCase{"UnknownLongOption", {"status", "--verbose"}, "unknown option '--verbose'"},
        BadCase{"UnknownShortOption", {"-q"}, "unknown option '-q'"},
        BadCase{"MissingArgument", {"install", "--lord-dir"}, "--lord-dir needs an argument"},
        BadCase{"EmptyDirectory", {"install", "--lord-dir="}, "--lord-dir needs a directory"},
        BadCase{"EmptyDosboxConf", {"--dosbox-conf="}, "--dosbox-conf needs a file"},
        BadCase{"ControlCharacter",
                {"install", "--lord-dir", "/srv/lord/\r\nX"},
                "--lord-dir: the directory holds a control character"},
        BadCase{"OptionsWithoutCommand",
                {"--lord-dir", "/srv/lord/"},
                "the options need a command: install, uninstall or status"},
        BadCase{"AnnounceOutsideInstall",
                {"uninstall", "--no-announce"},
                "--no-announce belongs to install"},
        BadCase{"BothAnswers",
                {"install", "--announce", "--no-announce"},
                "--announce and --no-announce contradict each other"},
        BadCase{"DeleteOutsideUninstall",
                {"install", "--delete-files"},
                "--delete-files belongs to uninstall"},
        BadCase{
            "DryRunStatus", {"status", "--dry-run"}, "--dry-run belongs to install and uninstall"},
        BadCase{"ForceUninstall", {"uninstall", "--force"}, "--force belongs to install"}),
    [](const ::testing::TestParamInfo<BadCase>& c) { return std::string(c.param.name); });

// Covers both spellings, with a space and with "=", and an option following the value, which must
// not be swallowed.
TEST(CommandLine, TheDosboxConfigurationGoesWithTheMenuAndEveryCommand) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--dosbox-conf", "/srv/dosbox.conf"},
        std::vector<std::string>{"status", "--dosbox-conf=/srv/dosbox.conf"},
        std::vector<std::string>{"install", "--dosbox-conf", "/srv/dosbox.conf", "--dry-run"}}) {
    const CommandLine line = Parse(args);
    EXPECT_NE(line.kind, CommandKind::kUsageError) << line.error;
    EXPECT_EQ(line.dosbox_conf, "/srv/dosbox.conf") << args[0];
  }
  // An option not given is nullopt here, not an empty string.
  EXPECT_EQ(Parse({"status"}).dosbox_conf, std::nullopt);
}

// Every file name of the LORD directory must fit behind it in a Text.
TEST(CommandLine, TheLordDirectoryMustLeaveRoomForTheFileNames) {
  // The two slashes and kMaxLordDirLength - 2 letters make exactly the permitted length. The path
  // already ends in a separator, so it must come back unchanged.
  const std::string longest = "/" + std::string(kMaxLordDirLength - 2, 'd') + "/";
  EXPECT_EQ(Parse({"status", "--lord-dir", longest}).lord_dir, longest);
  // Without its final separator it is one character too long once that is added.
  const CommandLine line = Parse({"status", "--lord-dir", longest + "d"});
  EXPECT_EQ(line.kind, CommandKind::kUsageError);
  EXPECT_NE(line.error.find("at most 243"), std::string::npos) << line.error;
}

TEST(CommandLine, ARelativeLordDirectoryIsTakenFromTheCurrentDirectory) {
  const std::string cwd = std::filesystem::current_path().string();
  // The ".." stays in the result: the current directory is only put in front, unlike
  // --program-dir, where such parts are resolved.
  EXPECT_EQ(Parse({"status", "--lord-dir", "../lord"}).lord_dir, cwd + "/../lord/");
}

// --program-dir is made absolute, with "." and ".." taken out unless a
// link makes them lead elsewhere, and it must name a directory; the menu
// takes it as the commands do.
TEST(CommandLine, TheProgramDirectoryIsAnAbsoluteDirectory) {
  namespace fs = std::filesystem;
  const test::TempDir temp;
  const fs::path addon = temp.path() / "hoopalay";
  fs::create_directories(addon / "sub");
  // Makes "link/.." differ from its spelling: the link leads to hoopalay/sub, so its parent is
  // hoopalay, whereas striking out the text "link/.." would give the temporary directory.
  fs::create_directory_symlink(addon / "sub", temp.path() / "link");
  std::ofstream(temp.path() / "file") << "x";
  // Relative to the directory the test runs in, so making it absolute must lead back to the
  // add-on's directory.
  const std::string relative = fs::relative(addon).string();
  struct Case {
    std::vector<std::string> args;
    std::string dir;    // what the line names, or "" for a usage error
    std::string error;  // the usage error
  };
  const std::string missing = (temp.path() / "missing").string();
  const std::string file = (temp.path() / "file").string();
  // The plain, relative and "./sub/../" forms must all give the add-on's directory with one final
  // slash. The link case expects the canonical path, since the temporary directory may itself be
  // reached through a link. The missing name and the regular file fail for different reasons, and
  // both errors repeat the path.
  const Case cases[] = {
      {{"--program-dir", addon.string()}, addon.string() + "/", ""},
      {{"status", "--program-dir=" + relative}, addon.string() + "/", ""},
      {{"--program-dir", addon.string() + "/./sub/../"}, addon.string() + "/", ""},
      {{"--program-dir", (temp.path() / "link" / "..").string()},
       fs::canonical(addon).string() + "/",
       ""},
      {{"--program-dir", missing}, "", "--program-dir: " + missing + ": No such file or directory"},
      {{"install", "--program-dir", file}, "", "--program-dir: " + file + ": not a directory"},
      {{"--program-dir="}, "", "--program-dir needs a directory"},
  };
  for (const Case& c : cases) {
    const CommandLine line = Parse(c.args);
    SCOPED_TRACE(c.args.back());
    if (c.dir.empty()) {
      EXPECT_EQ(line.kind, CommandKind::kUsageError);
      EXPECT_EQ(line.error, c.error);
    } else {
      EXPECT_NE(line.kind, CommandKind::kUsageError) << line.error;
      EXPECT_EQ(line.program_dir, c.dir);
    }
  }
  // Unlike --lord-dir, this option needs no command: alone it still opens the menu.
  EXPECT_EQ(Parse({"--program-dir", addon.string()}).kind, CommandKind::kMenu);
  EXPECT_EQ(Parse({"status"}).program_dir, "");
}

TEST(CommandLine, HelpNamesEveryCommandOptionAndExitCode) {
  const std::string help = HelpText();
  for (const char* text :
       {"install", "uninstall", "status", "--lord-dir DIR", "--announce", "--no-announce",
        "--delete-files", "--dry-run", "--program-dir DIR", "--force", "--help", "--version",
        "--dosbox-conf FILE", "VEDADUDU_DRIVE_C", "VEDADUDU_DOSBOX_CONF", ".dosemu/drive_c",
        ".dosbox/dosbox-0.74-3.conf"}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
  for (const int code : {kExitAlreadyInstalled, kExitNotInstalled, kExitNoLordExe, kExitNoList,
                         kExitCannotRun, kExitUsage, 203}) {
    // The spaces around the number keep a code from being found inside a longer one, as 20 would
    // be in 203.
    EXPECT_NE(help.find("  " + std::to_string(code) + " "), std::string::npos) << code;
  }
}

}  // namespace
}  // namespace vedadudu
