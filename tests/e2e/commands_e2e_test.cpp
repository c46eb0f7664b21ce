// The unattended commands of the real program, on real files: install,
// uninstall and status with their exit codes, what they leave on disk, the
// transcript on standard output, the dry run that changes nothing, and the
// usage errors that touch nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "pty_harness.h"

namespace vedadudu::e2e {
namespace {

using namespace std::string_literals;

// Starts the real program headless with a list of arguments, then compares its exit code, both
// outputs and the bytes left on disk with what the scenario should give. The tests share one path:
// arguments go through Run into RunHeadless with no keys, and Done adds the checks for a
// successful run. Two parameterised suites derive from the same fixture class and reuse that path
// for wrong directories and usage errors. Within a test, state passes from one run to the next on
// disk: an install writes VEDADUDU.CFG, and a later command without --lord-dir reads it.
constexpr int kDone = 0;
constexpr int kUsage = 2;
// The codes are spelled out here as numbers, so a change in the program's codes shows up as a
// failure. The help test also looks for 40 to 43 as text, so renumbering one of those touches both
// places.
constexpr int kAlreadyInstalled = 40;
constexpr int kNotInstalled = 41;
constexpr int kNoLordExe = 42;
constexpr int kNoList = 43;
constexpr int kRefused = 44;
constexpr int kOutOfStep = 47;

// GoogleTest builds a new object for each test, and with it a new fixture_, so tests do not see
// each other's files. Rounds of a loop inside one test do share the directory, which is why the
// loops below write their starting files again.
class Commands : public ::testing::Test {
 protected:
  // Returns the result unjudged, for commands that are meant to end with another code or to write
  // to standard error. The options are taken from the fixture anew on each call, so arguments of
  // an earlier run cannot carry over. The key string is empty: a command that waited for a key
  // would get none.
  HeadlessResult Run(std::vector<std::string> args) {
    LaunchOptions options = fixture_.Options();
    options.args = std::move(args);
    return RunHeadless(options, "");
  }
  // Runs a command that must succeed.
  HeadlessResult Done(std::vector<std::string> args) {
    // The checks are EXPECT, not ASSERT, because ASSERT returns without a value and so cannot
    // stand in a function that returns a result. Standard error must be empty as well, so a run
    // that succeeds but prints a note, such as an announcement that found no news file, has to go
    // through Run or RunHeadless instead.
    HeadlessResult result = Run(std::move(args));
    EXPECT_EQ(result.status.exit_code, kDone) << Describe(result.status) << "\n" << result.err;
    EXPECT_EQ(result.err, "");
    return result;
  }
  // The path has no slash at its end; the program adds one itself, as the directory field in the
  // transcript shows.
  [[nodiscard]] std::string LordArg() const { return fixture_.lord().string(); }

  FlowFixture fixture_;
};

TEST_F(Commands, InstallAddsTheEntryRemembersTheDirectoryAndAnnounces) {
  const HeadlessResult result = Done({"install", "--lord-dir", LordArg()});
  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList + fixture_.Entry());
  // The remembered line is the directory in the form UpperLordDir() gives, separator at the end
  // included, and not the argument as it was typed.
  EXPECT_EQ(ReadBytes(fixture_.Addon("VEDADUDU.CFG")), fixture_.UpperLordDir() + "\r\n");
  EXPECT_EQ(ReadBytes(fixture_.Lord("LOGNOW.TXT")), kHostNews + kNewsLines);
  EXPECT_EQ(ReadBytes(fixture_.Lord("bar.txt")), FlowFixture::NewBar());
  // The screen lines as plain text: the field shows the directory, the
  // question its answer, and no colour code or escape is left.
  const std::vector<std::string> lines = Lines(result.out);
  EXPECT_EQ(lines.front(), "  Please specify which directory LORD.EXE is in.") << result.out;
  EXPECT_EQ(lines.back(), "  START.BAT 1 /L  <- From the LORD directory of course!");
  // The s suffixes give the braces one element type, std::string, like the first element; with
  // plain literals among them the loop could not deduce its list.
  for (const std::string& line :
       {"  Directory :" + fixture_.lord().string() + "/", "  (1) Other Place"s, "  Choice [Y] : Y"s,
        "  Successfully installed Zorbo Plum's Hoopalay. (Yes, it's that easy!)"s}) {
    // A count of exactly one also catches a field or question that is written to the transcript
    // twice, once empty and once answered, in the same words.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line << "\n" << result.out;
  }
  // One search covers a backquote, an escape and a carriage return. The list holds "`2Other
  // `0Place", so the "(1) Other Place" checked above has already lost its two codes here.
  EXPECT_EQ(result.out.find_first_of("`\x1b\r"), std::string::npos) << result.out;
}

TEST_F(Commands, SecondInstallReportsAlreadyInstalledAndAppendsNothing) {
  Done({"install", "--lord-dir", LordArg(), "--no-announce"});
  // Taken after the first install, so the entry is part of the expected state. The second install
  // is run without --no-announce: news lines or a bar message written before the program noticed
  // the entry would also show as a difference.
  const auto before = Snapshot(fixture_.lord());
  // Without --lord-dir the directory comes from VEDADUDU.CFG.
  const HeadlessResult result = Run({"install"});
  EXPECT_EQ(result.status.exit_code, kAlreadyInstalled) << Describe(result.status);
  EXPECT_NE(result.err.find("already"), std::string::npos) << result.err;
  EXPECT_NE(result.out.find("  WOAH BABY!"), std::string::npos) << result.out;
  EXPECT_EQ(Snapshot(fixture_.lord()), before);
}

TEST_F(Commands, NoAnnounceLeavesTheNewsAndTheBarAlone) {
  const HeadlessResult result = Done({"install", "--no-announce", "--lord-dir", LordArg()});
  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList + fixture_.Entry());
  EXPECT_EQ(ReadBytes(fixture_.Lord("LOGNOW.TXT")), kHostNews);
  EXPECT_EQ(ReadBytes(fixture_.Lord("bar.txt")), FlowFixture::OldBar());
  // The question stays in the transcript even though the option has answered it. The line end in
  // the searched text makes sure that N is the whole answer.
  EXPECT_NE(result.out.find("  Choice [Y] : N\n"), std::string::npos) << result.out;
}

// The announcement changes only the files that are there; standard error
// names each one that is not, from the command and from the menu alike.
TEST_F(Commands, TheAnnouncementNamesTheFileItDidNotFind) {
  // Both texts are complete lines, so the case with two absent files can expect them joined. That
  // also fixes their order: the news first, then the bar.
  const std::string no_news = "vedadudu: " + fixture_.Lord("LOGNOW.TXT").string() +
                              ": not found; the add-on was not announced in the daily news\n";
  const std::string no_bar =
      "vedadudu: " + fixture_.Lord("bar.txt").string() + ": not found; no bar message was added\n";
  struct Case {
    std::vector<std::string> missing;
    std::string err;
  };
  const Case cases[] = {{{"LOGNOW.TXT"}, no_news},
                        {{"bar.txt"}, no_bar},
                        {{"LOGNOW.TXT", "bar.txt"}, no_news + no_bar}};
  // This makes four runs: the command with each of the three cases, then the menu with the last
  // one, where both files are gone.
  for (const bool menu : {false, true}) {
    for (const Case& c : cases) {
      if (menu && c.missing.size() == 1) continue;  // the menu's pauses take real time
      SCOPED_TRACE((menu ? "menu without " : "install without ") + c.missing.front());
      // Each round starts from the host's own files. The round before has added the entry, and an
      // install that found it would end with 40 instead of 0; it has also removed or changed the
      // news and the bar.
      WriteBytes(fixture_.Lord("3RDPARTY.DAT"), kHostList);
      WriteBytes(fixture_.Lord("LOGNOW.TXT"), kHostNews);
      WriteBytes(fixture_.Lord("bar.txt"), FlowFixture::OldBar());
      for (const std::string& name : c.missing) fs::remove(fixture_.Lord(name));
      // Neither way of running names the directory: the command has no --lord-dir, and in the menu
      // a bare Enter accepts what the field already holds. Both depend on this remembered line.
      fixture_.RememberLordDir();
      LaunchOptions options = fixture_.Options();
      // With no arguments the program starts its menu and reads the keys given below.
      if (!menu) options.args = {"install", "--announce"};
      // I, Enter at the directory field, Enter (yes) at the question, a key at <MORE>.
      const HeadlessResult result = RunHeadless(options, menu ? "i\r\r " : "");
      EXPECT_EQ(result.status.exit_code, kDone) << Describe(result.status);
      EXPECT_EQ(result.err, c.err);
      EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList + fixture_.Entry());
      // Comparing two truth values covers both situations: a file that was there must hold the
      // host's text plus the addition, and a file that was removed must not read as that. A new
      // file holding just the added lines would exist with other bytes and fail.
      EXPECT_EQ(fs::exists(fixture_.Lord("LOGNOW.TXT")),
                ReadBytes(fixture_.Lord("LOGNOW.TXT")) == kHostNews + kNewsLines);
      EXPECT_EQ(fs::exists(fixture_.Lord("bar.txt")),
                ReadBytes(fixture_.Lord("bar.txt")) == FlowFixture::NewBar());
    }
  }
}

TEST_F(Commands, UninstallRemovesTheEntryAndDeletesFilesOnlyWhenAsked) {
  // The order matters: the round that deletes comes last, because the round that keeps the files
  // needs them still there to check.
  for (const bool delete_files : {false, true}) {
    SCOPED_TRACE(delete_files ? "--delete-files" : "files kept");
    // The first round takes the entry out again, so the second needs it put back, or uninstall
    // would end with 41.
    WriteBytes(fixture_.Lord("3RDPARTY.DAT"), kHostList + fixture_.Entry());
    fixture_.RememberLordDir();
    std::vector<std::string> args = {"uninstall"};
    if (delete_files) args.emplace_back("--delete-files");
    const HeadlessResult result = Done(args);
    EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList);
    EXPECT_NE(result.out.find("  Zorbo Plum's Hoopalay is successfully un-installed."),
              std::string::npos)
        << result.out;
    for (const std::string& name : kAddonFiles) {
      EXPECT_EQ(fs::exists(fixture_.Addon(name)), !delete_files) << name;
    }
    EXPECT_EQ(fs::exists(fixture_.Addon("VEDADUDU.CFG")), !delete_files);
    // The farewell belongs to the deletion: it has to appear with --delete-files and must be
    // absent when the files are kept.
    EXPECT_EQ(result.out.find("ALL DONE.") != std::string::npos, delete_files) << result.out;
  }
}

TEST_F(Commands, UninstallOfAnAddonNotListedSaysSo) {
  const HeadlessResult result = Run({"uninstall", "--lord-dir", LordArg()});
  EXPECT_EQ(result.status.exit_code, kNotInstalled) << Describe(result.status);
  // Just the presence of a message is required, not its wording. For status the same finding is an
  // ordinary answer, and there standard error has to stay empty.
  EXPECT_NE(result.err, "");
  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList);
}

// Status's transcript without the lines of the mapped drives it ends with
// (the fixture maps drive D: onto the scratch directory).
std::string WithoutDrives(const std::string& out) {
  // The cut keeps the first of the two line ends, which closes the last line before the drives,
  // and drops the blank line. In "ab\n\n  Drive D" the match is at 2, so three characters stay:
  // "ab\n". Text without a drive section comes back unchanged.
  const std::size_t drives = out.find("\n\n  Drive ");
  return drives == std::string::npos ? out : out.substr(0, drives + 1);
}

TEST_F(Commands, StatusTellsWhetherTheAddonIsListed) {
  HeadlessResult result = Run({"status", "--lord-dir", LordArg()});
  EXPECT_EQ(result.status.exit_code, kNotInstalled) << Describe(result.status);
  EXPECT_EQ(WithoutDrives(result.out),
            "  (1) Other Place\n\n  Zorbo Plum's Hoopalay is not listed.\n");
  EXPECT_EQ(result.err, "");
  Done({"install", "--lord-dir", LordArg()});
  // Taken at the scratch directory above both LORD's and the add-on's, so the status run is
  // checked for changes in either one.
  const auto before = Snapshot(fixture_.addon().parent_path());
  result = Done({"status"});
  EXPECT_EQ(WithoutDrives(result.out),
            "  (1) Other Place\n  (2) Look For Zorbo Plum's Hoopalay\n\n"
            "  Zorbo Plum's Hoopalay is listed.\n");
  EXPECT_EQ(Snapshot(fixture_.addon().parent_path()), before);
}

// A list whose last command line has no menu text line: the install would
// give its entry to that line as menu text, and neither status nor a second
// install would find it. The install writes nothing and ends with 47;
// status says why with the same code. A blank menu text, or a blank line
// after a whole entry, leaves the list in step.
TEST_F(Commands, AListOutOfStepIsNotAppendedToAndStatusSaysSo) {
  struct Case {
    const char* name;
    std::string list;
    // Counted from 1 over the lines of the file, comment lines included, as the program's message
    // counts them.
    int unpaired_line;  // 0: the list is in step
  };
  const std::string last = "C:\\DOORS\\LAST.EXE *";
  const Case cases[] = {
      {"a last command line", kHostList + last + "\r\n", 4},
      {"a last command line without a line end", kHostList + last, 4},
      {"its menu text behind the first Ctrl-Z", kHostList + last + "\r\n\x1a`2Last\r\n", 4},
      // As an install that did not look would have left it: the entry is
      // LAST.EXE's menu text and a command line of its own.
      {"an entry appended behind it", kHostList + last + "\r\n" + fixture_.Entry(), 6},
      {"a blank menu text", kHostList + last + "\r\n\r\n", 0},
      {"a blank line after a whole entry", kHostList + "\r\n", 0},
  };
  const std::string list_path = fixture_.Lord("3RDPARTY.DAT").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rounds that are in step really install and announce, so all three files are put back
    // before each case.
    WriteBytes(fixture_.Lord("3RDPARTY.DAT"), c.list);
    WriteBytes(fixture_.Lord("LOGNOW.TXT"), kHostNews);
    WriteBytes(fixture_.Lord("bar.txt"), FlowFixture::OldBar());
    const std::string reason = "line " + std::to_string(c.unpaired_line) + " of " + list_path +
                               " is a command line with no menu text line after it, so LORD "
                               "would read an entry appended to the list out of step";
    const HeadlessResult status = Run({"status", "--lord-dir", LordArg()});
    const std::vector<std::string> told = Lines(WithoutDrives(status.out));
    // An ASSERT, because back() on an empty vector is undefined; the test has to stop before the
    // lines below use it.
    ASSERT_FALSE(told.empty());
    if (c.unpaired_line == 0) {
      EXPECT_EQ(status.status.exit_code, kNotInstalled) << Describe(status.status) << status.err;
      EXPECT_EQ(told.back(), "  Zorbo Plum's Hoopalay is not listed.") << status.out;
      Done({"install", "--lord-dir", LordArg()});
      // The entry goes behind the list byte for byte, so the blank line of either case is kept in
      // front of it.
      EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), c.list + fixture_.Entry());
      continue;
    }
    EXPECT_EQ(status.status.exit_code, kOutOfStep) << Describe(status.status);
    EXPECT_EQ(told.back(), "  The list is out of step: its last entry has no menu text line.")
        << status.out;
    EXPECT_EQ(status.err, "vedadudu: " + reason + "; fix the list by hand\n");

    const auto before = Snapshot(fixture_.lord());
    const HeadlessResult install = Run({"install", "--lord-dir", LordArg()});
    EXPECT_EQ(install.status.exit_code, kOutOfStep) << Describe(install.status);
    EXPECT_EQ(install.err, "vedadudu: install refused: " + reason +
                               "; fix the list by hand; 3RDPARTY.DAT, LOGNOW.TXT and bar.txt "
                               "were left as they were\n");
    // The elements are plain literals; copying each into a std::string is what allows the line end
    // to be added with +, so that the search also requires the line to stop there.
    for (const std::string line :
         {"  HOLD IT!",
          "  The last entry of 3RDPARTY.DAT has no menu text line, so LORD would read",
          "  this add-on's entry out of step.  Nothing was written: fix the list by hand."}) {
      EXPECT_NE(install.out.find(line + "\n"), std::string::npos) << line << "\n" << install.out;
    }
    // The refusal has to come before the append step, so the transcript may not even announce it.
    EXPECT_EQ(install.out.find("Appending"), std::string::npos) << install.out;
    EXPECT_EQ(Snapshot(fixture_.lord()), before);
  }
}

// Two spellings of the LORD directory, and of the list in the one used:
// the transcript and standard error name them and the one worked on, the
// first in byte order, for the install and for status.
TEST_F(Commands, TwoSpellingsOfTheLordDirectoryAndTheListAreNamed) {
  // The test needs a file system that tells LORD from lord; otherwise both names would be one
  // directory and the copies would land on their own sources.
  const fs::path upper = fixture_.lord().parent_path() / "LORD";
  fs::create_directories(upper);
  for (const char* name : {"LORD.EXE", "3RDPARTY.DAT", "LOGNOW.TXT", "bar.txt"}) {
    fs::copy_file(fixture_.Lord(name), upper / name);
  }
  // A third list with other contents, so that the bytes show afterwards which of the three lists
  // the install worked on.
  WriteBytes(upper / "3rdparty.dat", Dos({"; another list"}));
  const std::string lower_list = (upper / "3rdparty.dat").string();
  const std::string list = (upper / "3RDPARTY.DAT").string();
  // In byte order capitals come first: L is 4Ch and l is 6Ch, R is 52h and r is 72h. So LORD and
  // 3RDPARTY.DAT are used, although the command line names the directory in small letters.
  const std::vector<std::string> told = {"  NOTE: these directories match LORD in any case:",
                                         "    " + upper.string() + " (used)",
                                         "    " + fixture_.lord().string(),
                                         "  NOTE: these files match 3RDPARTY.DAT in any case:",
                                         "    " + list + " (used)",
                                         "    " + lower_list,
                                         ""};
  const std::string prefix = "vedadudu: the LORD directory " + fixture_.UpperLordDir() + ": ";
  const std::string err = prefix + "two directories match LORD in any case: " + upper.string() +
                          " is used, not " + fixture_.lord().string() + "\n" + prefix +
                          "two files match 3RDPARTY.DAT in any case: " + list + " is used, not " +
                          lower_list + "\n";
  // Looks for the seven lines as one unbroken block, the blank line at its end included, wherever
  // the block stands in the transcript.
  const auto told_in = [&](const std::string& out) {
    const std::vector<std::string> lines = Lines(out);
    return std::search(lines.begin(), lines.end(), told.begin(), told.end()) != lines.end();
  };

  const HeadlessResult install = Run({"install", "--lord-dir", LordArg(), "--no-announce"});
  EXPECT_EQ(install.status.exit_code, kDone) << Describe(install.status) << install.err;
  EXPECT_TRUE(told_in(install.out)) << install.out;
  EXPECT_EQ(install.err, err);
  EXPECT_EQ(ReadBytes(upper / "3RDPARTY.DAT"), kHostList + fixture_.Entry());
  EXPECT_EQ(ReadBytes(upper / "3rdparty.dat"), Dos({"; another list"}));
  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList);

  // Run without --lord-dir, so the directory comes from the file the install wrote. It has to lead
  // to the same choice and to the same two notes, and status still ends with 0.
  const HeadlessResult status = Run({"status"});
  EXPECT_EQ(status.status.exit_code, kDone) << Describe(status.status) << status.err;
  EXPECT_TRUE(told_in(status.out)) << status.out;
  EXPECT_EQ(status.err, err);
}

// The err field is the middle of the message; the test puts the program's name in front and the
// directory with its closing slash behind.
struct WrongDirCase {
  const char* command;
  int exit_code;
  const char* err;
};

// GoogleTest calls this to name a parameter in its output instead of dumping its bytes. It finds
// the function through the type, so both must stay in the same namespace.
void PrintTo(const WrongDirCase& c, std::ostream* os) { *os << c.command; }

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one Commands already has.
class CommandsInAWrongDirectory : public Commands,
                                  public ::testing::WithParamInterface<WrongDirCase> {};

TEST_P(CommandsInAWrongDirectory, FailWithTheirCodeAndTouchNothing) {
  // The path is not created: the directory itself does not exist, and the commands must report it
  // by the file they look for first.
  const fs::path nowhere = fixture_.addon().parent_path() / "nowhere";
  const auto before = Snapshot(fixture_.addon().parent_path());
  const HeadlessResult result = Run({GetParam().command, "--lord-dir", nowhere.string()});
  EXPECT_EQ(result.status.exit_code, GetParam().exit_code) << Describe(result.status);
  EXPECT_EQ(result.err,
            "vedadudu: " + std::string(GetParam().err) + " " + nowhere.string() + "/\n");
  EXPECT_EQ(Snapshot(fixture_.addon().parent_path()), before);
}

// One directory gives two codes, because install looks for LORD.EXE first and ends with 42, while
// uninstall and status go for the list and end with 43. The command doubles as the test's name,
// which GoogleTest restricts to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandsInAWrongDirectory,
    ::testing::Values(WrongDirCase{"install", kNoLordExe, "LORD.EXE not found in"},
                      WrongDirCase{"uninstall", kNoList, "no 3RDPARTY.DAT in"},
                      WrongDirCase{"status", kNoList, "no 3RDPARTY.DAT in"}),
    [](const ::testing::TestParamInfo<WrongDirCase>& c) { return std::string(c.param.command); });

TEST_F(Commands, InstallWithoutAListRemembersTheDirectoryAndSaysSo) {
  // LORD.EXE stays, so the install gets past its first check and remembers the directory before it
  // finds that there is no list. In a directory without LORD.EXE it stops earlier and writes
  // nothing.
  fs::remove(fixture_.Lord("3RDPARTY.DAT"));
  const HeadlessResult result = Run({"install", "--lord-dir", LordArg()});
  EXPECT_EQ(result.status.exit_code, kNoList) << Describe(result.status);
  EXPECT_NE(result.out.find("  ERROR MAN!"), std::string::npos) << result.out;
  EXPECT_FALSE(fs::exists(fixture_.Lord("3RDPARTY.DAT")));
  EXPECT_EQ(ReadBytes(fixture_.Addon("VEDADUDU.CFG")), fixture_.UpperLordDir() + "\r\n");
}

// A read-only list (no owner write bit: DOS's read-only, whoever runs it)
// stops the install with DOS error 5, told on both outputs.
TEST_F(Commands, AnIoErrorEndsWithItsNumberAsTheMenuDoes) {
  // The remove option clears this one bit and leaves the other permissions as they are.
  fs::permissions(fixture_.Lord("3RDPARTY.DAT"), fs::perms::owner_write, fs::perm_options::remove);
  const HeadlessResult result = Run({"install", "--no-announce", "--lord-dir", LordArg()});
  EXPECT_EQ(result.status.exit_code, 5) << Describe(result.status);
  // The transcript names the file as the program asked for it, in small letters. Standard error
  // repeats that and adds the name found on disk, in capitals, with the reason.
  const std::string report =
      "Runtime error 5 at append " + fixture_.UpperLordDir() + "3rdparty.dat.";
  EXPECT_EQ(Lines(result.out).back(), report) << result.out;
  // Standard error names the file as found on disk and the reason.
  EXPECT_EQ(result.err, "vedadudu: Runtime error 5 at append " + fixture_.UpperLordDir() +
                            "3rdparty.dat: " + fixture_.Lord("3RDPARTY.DAT").string() +
                            ": read-only (exit code 5)\n");
  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList);
}

// A directory name with a control character would split the entry: the
// install refuses before it writes anything, VEDADUDU.CFG included.
TEST_F(Commands, AProgramDirectoryWithAControlCharacterIsRefused) {
  // The escape ends at the p, which is not a hexadecimal digit, so the name holds the single byte
  // 1Bh.
  const fs::path odd = fixture_.addon().parent_path() / "hoo\x1bpalay";
  fs::create_directories(odd);
  // The entry's command line is built from the directory the program runs from, so the program
  // itself has to be started from the odd directory.
  fs::copy_file(fixture_.Addon("vedadudu"), odd / "vedadudu");
  const auto before = Snapshot(fixture_.addon().parent_path());
  LaunchOptions options = fixture_.Options();
  options.program = odd / "vedadudu";
  options.args = {"install", "--lord-dir", LordArg()};
  const HeadlessResult result = RunHeadless(options, "");
  EXPECT_EQ(result.status.exit_code, kRefused) << Describe(result.status);
  EXPECT_NE(result.err.find("install refused"), std::string::npos) << result.err;
  // The message must show the byte as the four visible characters \x1b, and the next check makes
  // sure that the raw byte does not reach the terminal.
  EXPECT_NE(result.err.find("hoo\\x1bpalay"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(Snapshot(fixture_.addon().parent_path()), before);
}

// The field is 60 columns wide; a directory given on the command line is
// used whole, and a relative one is taken from the current directory.
TEST_F(Commands, ALongOrRelativeLordDirectoryIsUsedWhole) {
  // One piece has 22 characters, so the loop stops after seven of them at 154, well past the 60
  // columns of the field.
  std::string name;
  while (name.size() < 150) name += "a-long-directory-name/";
  const fs::path deep = fixture_.lord() / name;
  fs::create_directories(deep);
  WriteBytes(deep / "LORD.EXE", "MZ");
  WriteBytes(deep / "3RDPARTY.DAT", kHostList);
  Done({"install", "--no-announce", "--lord-dir", "../lord/" + name});
  EXPECT_EQ(ReadBytes(deep / "3RDPARTY.DAT"), kHostList + fixture_.Entry());
  EXPECT_EQ(ReadBytes(fixture_.Addon("VEDADUDU.CFG")),
            FlowFixture::Upper(fixture_.HostProgramDir() + "../lord/" + name) + "\r\n");
}

// A VEDADUDU.CFG line naming as its directory a file whose path has 255
// characters: cut there with LORD's file names, it made that one file stand
// for LORD.EXE and 3RDPARTY.DAT. The line is not used, and both outputs say
// why; nothing changes.
TEST_F(Commands, AConfigurationLineTooLongForLordsFileNamesIsNotUsed) {
  const std::string dir = fixture_.addon().parent_path().string() + "/v/";
  fs::create_directories(dir);
  // The file name fills up whatever the scratch path leaves, so the whole path has exactly 255
  // characters. This needs a scratch path shorter than that, since the subtraction is unsigned.
  const fs::path victim = dir + std::string(255 - dir.size(), 'x');
  WriteBytes(fixture_.Addon("VEDADUDU.CFG"), victim.string() + "/\r\n");
  const std::string note = "vedadudu: " + fixture_.Addon("VEDADUDU.CFG").string() +
                           ": the directory is 256 characters long; at most 243 leave room for "
                           "the names of LORD's files; not used, the directory starts from "
                           "C:\\LORD\\\n";
  struct Case {
    const char* command;
    std::string victim;  // what the cut name would have had it do something to
    int exit_code;
    const char* err;
  };
  // The install's victim is a list without the entry, which an append would change; the other two
  // hold the entry, which status would report and uninstall would take out.
  const Case cases[] = {
      {"install", kHostList, kNoLordExe, "vedadudu: LORD.EXE not found in C:\\LORD\\\n"},
      {"status", kHostList + fixture_.Entry(), kNoList,
       "vedadudu: no 3RDPARTY.DAT in C:\\LORD\\\n"},
      {"uninstall", kHostList + fixture_.Entry(), kNoList,
       "vedadudu: no 3RDPARTY.DAT in C:\\LORD\\\n"},
  };
  for (const Case& c : cases) {
    WriteBytes(victim, c.victim);
    const auto before = Snapshot(fixture_.addon().parent_path());
    const HeadlessResult result = Run({c.command});
    EXPECT_EQ(result.status.exit_code, c.exit_code) << c.command << ": " << Describe(result.status);
    EXPECT_EQ(result.err, note + c.err) << c.command;
    EXPECT_EQ(Lines(result.out).at(0),
              "  VEDADUDU.CFG holds a directory of 256 characters, more than the 243")
        << result.out;
    EXPECT_EQ(Snapshot(fixture_.addon().parent_path()), before) << c.command;
  }
}

// With a blank in the program's directory the entry's first word ends before
// the program's name: status and uninstall still find the install's entry
// (which LORD could not run: it is forced in), and the list comes back byte
// for byte, with or without a mapped drive.
TEST_F(Commands, WithABlankInTheProgramsDirectoryTheEntryIsFoundAndRemoved) {
  const fs::path root = fixture_.addon().parent_path();
  const fs::path program = root / "door games" / "hoopalay";
  fs::create_directories(program);
  fs::copy_file(fixture_.Addon("vedadudu"), program / "vedadudu");
  // Without a drive map the entry carries the host's path as it is; with one it carries the DOS
  // form, in capitals and with backslashes.
  struct Case {
    const char* name;
    bool drive_map;
    std::string entry_dir;
  };
  const Case cases[] = {
      {"the directory as it is", false, program.string() + "/"},
      {"under drive C:", true, "C:\\DOOR GAMES\\HOOPALAY\\"},
  };
  for (const Case& c : cases) {
    LaunchOptions options = fixture_.UnmappedOptions();
    options.program = program / "vedadudu";
    options.working_dir = program;
    if (c.drive_map) options.env.emplace_back("VEDADUDU_DRIVE_C", root.string());
    const std::string lord_dir = c.drive_map ? "C:\\LORD\\" : LordArg();
    // Sets the argument list anew on each call and then adds the directory, so the four runs of a
    // round can share one set of options without piling up arguments.
    const auto run = [&](std::vector<std::string> args) {
      options.args = std::move(args);
      options.args.emplace_back("--lord-dir");
      options.args.push_back(lord_dir);
      return RunHeadless(options, "");
    };
    EXPECT_EQ(run({"install", "--no-announce", "--force"}).status.exit_code, kDone) << c.name;
    ASSERT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")),
              kHostList + Dos({c.entry_dir + "HOOPALAY.EXE *", kEntryMenuText}))
        << c.name;
    EXPECT_EQ(run({"status"}).status.exit_code, kDone) << c.name;
    const HeadlessResult removed = run({"uninstall"});
    EXPECT_EQ(removed.status.exit_code, kDone) << c.name << ": " << removed.err;
    EXPECT_NE(removed.out.find("BINGO!"), std::string::npos) << removed.out;
    EXPECT_EQ(run({"status"}).status.exit_code, kNotInstalled) << c.name;
    // This is also the starting state of the second round, which does not write the list again.
    EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList) << c.name;
  }
}

TEST_F(Commands, DryRunInstallChangesNothingAndShowsTheDiffsFirst) {
  // The remembered directory is already the one the install would write, so VEDADUDU.CFG would not
  // change and must get no diff.
  fixture_.RememberLordDir();
  const auto before = Snapshot(fixture_.addon().parent_path());
  const HeadlessResult result = Done({"install", "--dry-run"});
  EXPECT_EQ(Snapshot(fixture_.addon().parent_path()), before);
  const std::string list = fixture_.Lord("3RDPARTY.DAT").string();
  // The counts in the hunk header follow from the files: three lines before, and five with the
  // entry's two. The carriage returns belong to the list's lines; the header lines end with a line
  // feed alone.
  const std::string expected_list_diff = "--- " + list + "\n+++ " + list +
                                         "\n"
                                         "@@ -1,3 +1,5 @@\n"
                                         " ; LORD's add-ons: command line, then menu text\r\n"
                                         " C:\\DOORS\\OTHER.EXE *\r\n"
                                         " `2Other `0Place\r\n"
                                         "+" +
                                         fixture_.ProgramDir() +
                                         "HOOPALAY.EXE *\r\n"
                                         "+" +
                                         std::string(kEntryMenuText) + "\r\n";
  const std::size_t list_diff = result.out.find(expected_list_diff);
  EXPECT_NE(list_diff, std::string::npos) << result.out;
  // One diff for each file that would change, VEDADUDU.CFG unchanged.
  for (const char* name : {"LOGNOW.TXT", "bar.txt"}) {
    EXPECT_NE(result.out.find("+++ " + fixture_.Lord(name).string() + "\n"), std::string::npos)
        << name;
  }
  EXPECT_EQ(result.out.find("VEDADUDU.CFG"), std::string::npos) << result.out;
  const std::size_t transcript = result.out.find("  Please specify which directory");
  // Checked before the comparison, because npos is the largest value and would pass as a position
  // behind the diff.
  EXPECT_NE(transcript, std::string::npos);
  EXPECT_GT(transcript, list_diff);
  // The last hunk header of the whole output must also be the last one before the transcript. With
  // headers at 10 and 500 and the transcript at 900 both searches give 500; a header at 950 would
  // make the first give 950.
  EXPECT_EQ(result.out.rfind("@@ "), result.out.rfind("@@ ", transcript));
}

TEST_F(Commands, DryRunUninstallChangesNothingAndShowsTheRemovalAndTheDeletions) {
  WriteBytes(fixture_.Lord("3RDPARTY.DAT"), kHostList + fixture_.Entry());
  const auto before = Snapshot(fixture_.addon().parent_path());
  const HeadlessResult result =
      Done({"uninstall", "--dry-run", "--delete-files", "--lord-dir", LordArg()});
  EXPECT_EQ(Snapshot(fixture_.addon().parent_path()), before);
  const std::string list = fixture_.Lord("3RDPARTY.DAT").string();
  // The reverse of the install's diff: five lines become three, and the entry's two lines carry a
  // minus sign.
  EXPECT_NE(result.out.find("--- " + list + "\n+++ " + list +
                            "\n@@ -1,5 +1,3 @@\n"
                            " ; LORD's add-ons: command line, then menu text\r\n"
                            " C:\\DOORS\\OTHER.EXE *\r\n"
                            " `2Other `0Place\r\n"
                            "-" +
                            fixture_.ProgramDir() + "HOOPALAY.EXE *\r\n-" +
                            std::string(kEntryMenuText) + "\r\n"),
            std::string::npos)
      << result.out;
  for (const std::string& name : kAddonFiles) {
    // A deletion is shown as a diff whose new side is /dev/null.
    EXPECT_NE(result.out.find("--- " + fixture_.Addon(name).string() + "\n+++ /dev/null\n"),
              std::string::npos)
        << name;
  }
  // The transcript runs through to the farewell as in a real deletion, although the snapshot shows
  // that the files are still there.
  EXPECT_NE(result.out.find("  ALL DONE.  Goodbye.  <sniff>"), std::string::npos);
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* says;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

// Takes Run and fixture_ from Commands and one wrong command line from each parameter.
class CommandsUsage : public Commands, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(CommandsUsage, IsAnErrorOnStandardErrorAndTouchesNothing) {
  const auto before = Snapshot(fixture_.addon().parent_path());
  const HeadlessResult result = Run(GetParam().args);
  EXPECT_EQ(result.status.exit_code, kUsage) << Describe(result.status);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find(GetParam().says), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("usage: vedadudu"), std::string::npos) << result.err;
  EXPECT_EQ(Snapshot(fixture_.addon().parent_path()), before);
}

// The cases cover words the program does not know, known options given to the wrong command or to
// none, and arguments that are absent or too long. The last directory has 251 characters, a slash
// and 250 letters, against a limit of 243.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandsUsage,
    ::testing::Values(
        UsageCase{"UnknownCommand", {"setup"}, "unknown command 'setup'"},
        UsageCase{"UnknownOption", {"install", "--now"}, "unknown option '--now'"},
        UsageCase{"ForceWithoutInstall", {"status", "--force"}, "--force belongs to install"},
        UsageCase{"UnknownShortOption", {"-x"}, "unknown option '-x'"},
        UsageCase{"StrayArgument", {"install", "now"}, "unexpected argument 'now'"},
        UsageCase{"OptionWithoutCommand", {"--dry-run"}, "need a command"},
        UsageCase{"MissingDirectory", {"status", "--lord-dir"}, "--lord-dir needs an argument"},
        UsageCase{"OptionOfAnotherCommand", {"install", "--delete-files"}, "belongs to uninstall"},
        UsageCase{"DirectoryTooLong",
                  {"status", "--lord-dir", "/" + std::string(250, 'd')},
                  "at most 243"}),
    [](const ::testing::TestParamInfo<UsageCase>& c) { return std::string(c.param.name); });

TEST_F(Commands, HelpAndVersionGoToStandardOutput) {
  HeadlessResult result = Done({"--help"});
  for (const char* text : {"install", "uninstall", "status", "--lord-dir", "--dry-run",
                           "--delete-files", "--no-announce", "40", "41", "42", "43"}) {
    EXPECT_NE(result.out.find(text), std::string::npos) << text;
  }
  // --help wins over the command beside it: the output is the same help text, and no status is
  // printed.
  EXPECT_EQ(Done({"status", "--help"}).out, result.out);
  result = Done({"--version"});
  // VEDADUDU_VERSION has to be a string literal, because it is joined to its neighbours when the
  // file is compiled.
  EXPECT_EQ(result.out, "vedadudu " VEDADUDU_VERSION
                        "\n"
                        "Copyright (C) 2026 the VEDADUDU authors.\n"
                        "License MIT: <https://opensource.org/licenses/MIT>.\n"
                        "This is free software: you are free to change and redistribute it.\n"
                        "There is NO WARRANTY, to the extent permitted by law.\n");
}

}  // namespace
}  // namespace vedadudu::e2e
