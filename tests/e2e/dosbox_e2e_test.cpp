// The entry an install writes, run the way the host game runs an add-on:
// inside dosbox, headless, with the drives of the BBS's own dosbox
// configuration (C: is drive_c). A tiny DOS program stands in for the
// add-on: it creates MARKER.TXT in the current directory, which is LORD's,
// and ends.
//
// A table of layouts: where the program can tell that LORD could not run
// the entry, the command refuses it (46, the reason and the fix on standard
// error, nothing written), --force writes it, status tells it, and dosbox
// indeed does not run it; where it tells nothing, dosbox runs the entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "dosbox_cases.h"
#include "e2e_support.h"
#include "pty_harness.h"

namespace vedadudu::e2e {
namespace {

namespace fs = std::filesystem;

// org 100h: create MARKER.TXT (INT 21h 3Ch), close it (3Eh), exit (4C00h).
// Without an MZ header DOS loads a .EXE as a .COM image.
const std::string kMarkerProgram(
    "\xb4\x3c\x31\xc9\xba\x16\x01\xcd\x21\x72\x06\x89\xc3\xb4\x3e\xcd\x21\xb8\x00\x4c\xcd\x21"
    "MARKER.TXT\x00",
    33);

const std::string kHostList = "; LORD's add-ons\r\n";
constexpr int kCannotRun = 46;

fs::path FindDosbox() {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    fs::path candidate = fs::path(dirs.substr(0, colon)) / "dosbox";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    dirs.remove_prefix(colon == std::string_view::npos ? dirs.size() : colon + 1);
  }
  return {};
}

// The first row that begins with `text`; 0 when none does.
int RowOf(const PtyProgram& program, std::string_view text) {
  for (int row = 1; row <= 25; ++row) {
    if (program.Row(row).starts_with(text)) return row;
  }
  return 0;
}

// The rows of the screen, trimmed, joined by blanks: the text of a
// paragraph broken into rows.
std::string Paragraphs(const PtyProgram& program) {
  std::string text;
  for (int row = 1; row <= 25; ++row) {
    std::string line = program.Row(row);
    const std::size_t start = line.find_first_not_of(' ');
    text += ' ';
    if (start != std::string::npos) text += line.substr(start);
  }
  return text;
}

// The rows that hold `text`.
int CountRows(const PtyProgram& program, std::string_view text) {
  int count = 0;
  for (int row = 1; row <= 25; ++row) {
    if (program.Row(row).find(text) != std::string::npos) ++count;
  }
  return count;
}

class EntryInDosbox : public ::testing::Test {
 protected:
  void SetUp() override {
    dosbox_ = FindDosbox();
    drive_c_ = scratch_.path() / "drive_c";
    home_ = scratch_.path() / "home";
    fs::create_directories(drive_c_ / "lord");
    fs::create_directories(home_);
    WriteBytes(drive_c_ / "lord" / "LORD.EXE", "MZ");
    WriteBytes(drive_c_ / "lord" / "3RDPARTY.DAT", kHostList);
  }

  // The add-on, with the program, in `dir` under the scratch directory.
  [[nodiscard]] fs::path Addon(const std::string& dir, bool with_program = true) const {
    fs::path addon = scratch_.path() / dir;
    fs::create_directories(addon);
    if (with_program) WriteBytes(addon / "HOOPALAY.EXE", kMarkerProgram);
    fs::copy_file(ProgramUnderTest(), addon / "vedadudu", fs::copy_options::overwrite_existing);
    return addon;
  }

  // The BBS's dosbox configuration, whose [autoexec] holds `mounts`.
  [[nodiscard]] fs::path Conf(const std::string& mounts) const {
    const fs::path conf = scratch_.path() / "dosbox.conf";
    WriteBytes(conf, "[sdl]\nfullscreen=false\n[autoexec]\n# the BBS's drives\n" + mounts);
    return conf;
  }
  [[nodiscard]] std::string MountC() const { return "mount c \"" + drive_c_.string() + "\"\n"; }

  // The program at `program` with the environment a sysop's shell gives it:
  // HOME without a dosbox configuration, and `conf` read when given.
  [[nodiscard]] LaunchOptions Options(const fs::path& program, const fs::path& conf) const {
    LaunchOptions options;
    options.program = program;
    options.working_dir = program.parent_path();
    options.env = {{"HOME", home_.string()}};
    if (!conf.empty()) options.env.emplace_back("VEDADUDU_DOSBOX_CONF", conf.string());
    options.unset_env = {"VEDADUDU_DRIVE_C", "VEDADUDU_DRIVE_D", "VEDADUDU_DRIVE_X"};
    if (conf.empty()) options.unset_env.emplace_back("VEDADUDU_DOSBOX_CONF");
    return options;
  }

  [[nodiscard]] std::string List() const { return ReadBytes(drive_c_ / "lord" / "3RDPARTY.DAT"); }

  // The entry's command line, as the install appended it to 3RDPARTY.DAT.
  [[nodiscard]] std::string Entry() const {
    const std::string list = List();
    const std::string added = list.substr(std::min(list.size(), kHostList.size()));
    return added.substr(0, added.find("\r\n"));
  }

  // Runs `entry` from LORD's directory in dosbox with the BBS's mounts;
  // whether the stand-in add-on ran.
  bool RunsInDosbox(const std::string& mounts, const std::string& entry) {
    const fs::path conf = scratch_.path() / "run.conf";
    WriteBytes(conf,
               "[mixer]\nnosound=true\n[sblaster]\nsbtype=none\n[speaker]\n"
               "pcspeaker=false\n[autoexec]\n" +
                   mounts + "c:\ncd \\lord\n" + entry + "\nexit\n");
    fs::remove(drive_c_ / "lord" / "MARKER.TXT");
    LaunchOptions options;
    options.program = dosbox_;
    options.args = {"-conf", conf.string(), "-exit"};
    options.env = {
        {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"HOME", home_.string()}};
    const HeadlessResult result = RunHeadless(options, "");
    EXPECT_TRUE(result.status.exited) << Describe(result.status) << result.err;
    return fs::exists(drive_c_ / "lord" / "MARKER.TXT");
  }

  ScratchDir scratch_;
  fs::path dosbox_;
  fs::path drive_c_;
  fs::path home_;
};

// What the program is told of the BBS's drives.
enum class Told {
  kConf,               // the BBS's dosbox configuration, which mounts C:
  kNothing,            // no drive setting and no configuration
  kConfWithoutMounts,  // a configuration whose drives are mounted elsewhere
};

// How the operator starts the program.
enum class Started {
  kByItsPath,          // its path, through a link when there is one
  kFromItsDirectory,   // cd into the directory (through the link), ./vedadudu
  kFoundAlongThePath,  // vedadudu, with the directory (through the link) in PATH
};

struct Layout {
  const char* name;
  std::string addon{};  // the add-on's directory, under the scratch directory
  Told told = Told::kConf;
  bool with_program = true;  // HOOPALAY.EXE in it
  std::string link{};        // a symbolic link to the add-on's directory, started through
  Started started = Started::kByItsPath;
  std::string mounts{};  // the BBS's further mount lines, beyond C:; $SCRATCH the scratch directory
  // Refused (46): what standard error says, and how many problems status
  // lists; "" and 0 for an entry the program finds good.
  std::string says{};
  int problems = 0;
  std::string entry{};  // the entry written ("" for the Linux path of the directory)
  bool runs = false;    // in dosbox
};

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

class Layouts : public EntryInDosbox, public ::testing::WithParamInterface<Layout> {
 protected:
  // Runs `args` as the layout's operator does.
  HeadlessResult Run(const fs::path& addon, const fs::path& conf, std::vector<std::string> args) {
    const Layout& layout = GetParam();
    const fs::path through = layout.link.empty() ? addon : scratch_.path() / layout.link;
    LaunchOptions options = Options(addon / "vedadudu", conf);
    options.working_dir = scratch_.path();
    args.emplace_back("--lord-dir");
    args.push_back((drive_c_ / "lord").string());
    switch (layout.started) {
      case Started::kByItsPath:
        options.program = through / "vedadudu";
        options.args = std::move(args);
        return RunHeadless(options, "");
      case Started::kFromItsDirectory:
        // The shell keeps the way it went in PWD, links and all.
        options.args = {"-c", "cd \"$0\" && export PWD && exec ./vedadudu \"$@\"",
                        through.string()};
        break;
      case Started::kFoundAlongThePath:
        options.args = {"-c", "PATH=\"$0:$PATH\" exec vedadudu \"$@\"", through.string()};
        break;
    }
    options.program = "/bin/sh";
    options.args.insert(options.args.end(), args.begin(), args.end());
    return RunHeadless(options, "");
  }
};

TEST_P(Layouts, ARefusedEntryIsOneDosboxCannotRun) {
  const Layout& layout = GetParam();
  const fs::path addon = Addon(layout.addon, layout.with_program);
  if (!layout.link.empty()) {
    fs::create_directories((scratch_.path() / layout.link).parent_path());
    fs::create_directory_symlink(addon, scratch_.path() / layout.link);
  }
  std::string mounts = MountC() + layout.mounts;
  if (const std::size_t at = mounts.find("$SCRATCH"); at != std::string::npos) {
    mounts.replace(at, std::string_view("$SCRATCH").size(), scratch_.path().string());
  }
  fs::path conf;
  if (layout.told == Told::kConf) conf = Conf(mounts);
  if (layout.told == Told::kConfWithoutMounts) conf = Conf("");
  const std::string entry =
      layout.entry.empty() ? addon.string() + "/HOOPALAY.EXE *" : layout.entry;

  const HeadlessResult status = Run(addon, conf, {"status"});
  EXPECT_EQ(status.status.exit_code, 41) << Describe(status.status) << status.err;
  int problems = 0;
  for (const std::string& line : Lines(status.out)) {
    if (line.starts_with("  The entry cannot run: ")) ++problems;
  }
  EXPECT_EQ(problems, layout.problems) << status.out;

  const HeadlessResult install = Run(addon, conf, {"install", "--no-announce"});
  if (!layout.says.empty()) {
    EXPECT_EQ(install.status.exit_code, kCannotRun) << Describe(install.status) << install.err;
    EXPECT_NE(install.err.find(layout.says), std::string::npos) << install.err;
    EXPECT_NE(install.err.find("vedadudu: install refused: LORD in its DOS emulator could not run "
                               "the entry " +
                               entry + "; nothing was written (--force writes it all the same)\n"),
              std::string::npos)
        << install.err;
    EXPECT_NE(install.out.find("Nothing was written"), std::string::npos) << install.out;
    EXPECT_EQ(List(), kHostList);
    EXPECT_FALSE(fs::exists(addon / "VEDADUDU.CFG"));

    const HeadlessResult forced = Run(addon, conf, {"install", "--no-announce", "--force"});
    EXPECT_EQ(forced.status.exit_code, 0) << Describe(forced.status) << forced.err;
    EXPECT_NE(forced.err.find(layout.says), std::string::npos) << forced.err;
    EXPECT_NE(forced.err.find("the entry " + entry +
                              " was written, but LORD in its DOS emulator will not be able to "
                              "run it\n"),
              std::string::npos)
        << forced.err;
    EXPECT_NE(forced.out.find("will not be able to run it."), std::string::npos) << forced.out;
  } else {
    EXPECT_EQ(install.status.exit_code, 0) << Describe(install.status) << install.err;
    EXPECT_EQ(install.err, "");
    EXPECT_NE(install.out.find("Successfully installed"), std::string::npos) << install.out;
  }
  ASSERT_EQ(Entry(), entry);
  if (dosbox_.empty()) GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
  EXPECT_EQ(RunsInDosbox(mounts, entry), layout.runs);
}

INSTANTIATE_TEST_SUITE_P(
    EntryInDosbox, Layouts,
    ::testing::Values(
        Layout{.name = "Good",
               .addon = "drive_c/hoopalay",
               .entry = "C:\\HOOPALAY\\HOOPALAY.EXE *",
               .runs = true},
        Layout{.name = "NoDriveKnown",
               .addon = "drive_c/hoopalay",
               .told = Told::kNothing,
               .says = "vedadudu: This program knows no drive of the DOS emulator, so the entry "
                       "is a Linux path",
               .problems = 1},
        Layout{.name = "NoDriveKnownNorHoopalayExe",
               .addon = "drive_c/hoopalay",
               .told = Told::kNothing,
               .with_program = false,
               .says = "vedadudu: HOOPALAY.EXE is not in the program's directory",
               .problems = 2},
        Layout{.name = "AConfigurationWithoutMountLines",
               .addon = "drive_c/hoopalay",
               .told = Told::kConfWithoutMounts,
               .says = "mounts no drive, so the entry is a Linux path",
               .problems = 1},
        Layout{.name = "OutsideEveryMountedDirectory",
               .addon = "elsewhere/hoopalay",
               .says = "vedadudu: The program's directory lies on none of the emulator's drives "
                       "(C: is ",
               .problems = 1},
        Layout{.name = "NoHoopalayExe",
               .addon = "drive_c/hoopalay",
               .with_program = false,
               .says = "vedadudu: HOOPALAY.EXE is not in the program's directory",
               .problems = 1,
               .entry = "C:\\HOOPALAY\\HOOPALAY.EXE *"},
        Layout{.name = "AByteAbove127",
               .addon = "drive_c/hoop\xc3\xa4",
               .says = "\"hoop\xc3\xa4\" holds a byte above 127 (195)",
               .problems = 1,
               .entry = "C:\\HOOP\xc3\xa4\\HOOPALAY.EXE *"},
        Layout{.name = "ANameLongerThan8",
               .addon = "drive_c/doors/hoopalay-1.0",
               .says = "\"hoopalay-1.0\" has more than 8 characters before its dot.",
               .problems = 1,
               .entry = "C:\\DOORS\\HOOPALAY-1.0\\HOOPALAY.EXE *"},
        // The way out the refusal names: a drive of its own.
        Layout{.name = "ALongNameAsADriveOfItsOwn",
               .addon = "drive_c/doors/hoopalay-1.0",
               .mounts = "mount x \"$SCRATCH/drive_c/doors/hoopalay-1.0\"\n",
               .entry = "X:\\HOOPALAY.EXE *",
               .runs = true},
        // Reached through a link inside drive C: the way through the link runs.
        Layout{.name = "ThroughALinkByItsPath",
               .addon = "elsewhere/hoopalay",
               .link = "drive_c/hoopalay",
               .entry = "C:\\HOOPALAY\\HOOPALAY.EXE *",
               .runs = true},
        Layout{.name = "ThroughALinkFromItsDirectory",
               .addon = "elsewhere/hoopalay",
               .link = "drive_c/hoopalay",
               .started = Started::kFromItsDirectory,
               .entry = "C:\\HOOPALAY\\HOOPALAY.EXE *",
               .runs = true},
        Layout{.name = "ThroughALinkFoundAlongThePath",
               .addon = "elsewhere/hoopalay",
               .link = "drive_c/games/hoop",
               .started = Started::kFoundAlongThePath,
               .entry = "C:\\GAMES\\HOOP\\HOOPALAY.EXE *",
               .runs = true}),
    [](const ::testing::TestParamInfo<Layout>& layout) { return std::string(layout.param.name); });

// The menu: the warning before the append, the entry written all the same,
// and a success text that says LORD will not run it. Only the install
// warns: an uninstall in the same layout goes as it always did.
TEST_F(EntryInDosbox, TheMenuWarnsBeforeTheAppendAndSaysSoAtTheEnd) {
  const fs::path addon = Addon("elsewhere/hoopalay");
  const fs::path conf = Conf(MountC());
  {
    PtyProgram program(Options(addon / "vedadudu", conf));
    ASSERT_TRUE(program.WaitForText("Current Directory is")) << program.ScreenText();
    program.Send("i");
    ASSERT_TRUE(program.WaitForText("Directory :")) << program.ScreenText();
    program.Send(drive_c_.string() + "/lord/\r");
    ASSERT_TRUE(program.WaitForText("The entry is written all the same.  <MORE>"))
        << program.ScreenText();
    EXPECT_EQ(CountRows(program, "Appending Line"), 0) << "not yet written";
    const int warning = RowOf(program,
                              "  WARNING!  LORD, in its DOS emulator, will not be able to "
                              "run this entry:");
    ASSERT_GT(warning, 0) << program.ScreenText();
    EXPECT_EQ(program.Color(warning, 3).DosForeground(), 4);
    EXPECT_EQ(program.Color(warning, 13).DosForeground(), 10);
    EXPECT_EQ(program.Row(warning + 1), "  " + addon.string() + "/HOOPALAY.EXE *");
    EXPECT_EQ(program.Color(warning + 1, 3).DosForeground(), 15);
    EXPECT_EQ(program.Row(warning + 3),
              "  The program's directory lies on none of the emulator's drives (C: is")
        << program.ScreenText();
    EXPECT_EQ(program.Color(warning + 3, 3).DosForeground(), 10);
    const int fix =
        RowOf(program, "  Move the add-on onto one of those drives, or make the add-on's");
    ASSERT_GT(fix, warning) << program.ScreenText();
    EXPECT_EQ(program.Color(fix, 3).DosForeground(), 2);
    EXPECT_NE(Paragraphs(program).find("\"mount d " + addon.string() +
                                       "\" in the [autoexec] "
                                       "section of " +
                                       conf.string() + ")"),
              std::string::npos)
        << program.ScreenText();
    program.Send(" ");
    ASSERT_TRUE(program.WaitForText("Choice [Y] :")) << program.ScreenText();
    EXPECT_GT(CountRows(program, "Appending Line 2: Look For Zorbo Plum's Hoopalay"), 0);
    program.Send("n");
    ASSERT_TRUE(program.WaitForText("<MORE>")) << program.ScreenText();
    const int said = RowOf(program,
                           "  Zorbo Plum's Hoopalay is in 3RDPARTY.DAT, but LORD in its DOS "
                           "emulator");
    ASSERT_GT(said, 0) << program.ScreenText();
    EXPECT_EQ(program.Color(said, 50).DosForeground(), 4);
    EXPECT_EQ(program.Row(said + 1),
              "  will not be able to run it.  Put right what the warning named, then");
    EXPECT_EQ(program.Row(said + 2), "  uninstall and install again.");
    EXPECT_EQ(CountRows(program, "Successfully installed"), 0);
    program.Send(" ");
    const ExitStatus status = program.WaitForExit();
    EXPECT_TRUE(status.exited && status.exit_code == 0) << Describe(status);
  }
  ASSERT_EQ(Entry(), addon.string() + "/HOOPALAY.EXE *");

  // U, a key at <MORE>, no auto deletion, Q: no warning, no extra key.
  const HeadlessResult uninstall = RunHeadless(Options(addon / "vedadudu", conf), "u nq");
  EXPECT_TRUE(uninstall.status.exited && uninstall.status.exit_code == 0)
      << Describe(uninstall.status) << uninstall.err;
  EXPECT_EQ(List(), kHostList);
}

// Each configuration of the table, run in dosbox and read by the program:
// the drives dosbox mounts, the drives `status --dosbox-conf` shows, and the
// table's, are one and the same.
class ConfigurationsInDosbox : public ::testing::Test {
 protected:
  void SetUp() override {
    dosbox_ = FindDosbox();
    if (dosbox_.empty()) GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
    home_ = scratch_.path() / "home";
    const std::pair<char, fs::path> dirs[] = {{'A', scratch_.path() / "a"},
                                              {'B', scratch_.path() / "b"},
                                              {'S', scratch_.path() / "s p"},
                                              {'H', home_ / "x"}};
    for (const auto& [tag, dir] : dirs) {
      fs::create_directories(dir);
      WriteBytes(dir / (std::string(1, tag) + ".TAG"), "");
      tags_[fs::canonical(dir).string()] = tag;
    }
    fs::create_directories(scratch_.path() / "out");
    fs::create_directories(scratch_.path() / "lord");
    WriteBytes(scratch_.path() / "lord" / "LORD.EXE", "MZ");
    WriteBytes(scratch_.path() / "lord" / "3RDPARTY.DAT", kHostList);
  }

  [[nodiscard]] std::string Conf(std::string_view table_conf) const {
    std::string conf(table_conf);
    for (const auto& [dir, tag] : tags_) {
      if (tag == 'H') continue;  // written as ~/x
      const std::string token = std::string("{") + tag + "}";
      for (std::size_t at = conf.find(token); at != std::string::npos; at = conf.find(token)) {
        conf.replace(at, token.size(), dir);
      }
    }
    return conf;
  }

  // The drives dosbox mounts: a last [autoexec] of its own mounts Y: and
  // writes there which tagged directory each letter shows.
  std::string InDosbox(const std::string& conf) {
    const fs::path out = scratch_.path() / "out" / "OUT.TXT";
    fs::remove(out);
    std::string probe = "\n[autoexec]\nmount y \"" + (scratch_.path() / "out").string() + "\"\n";
    for (const char letter : dosbox_cases::kLetters) {
      for (const char tag : dosbox_cases::kTags) {
        probe += std::string("if exist ") + letter + ":\\" + tag + ".TAG echo " + letter + "=" +
                 tag + ">> Y:\\OUT.TXT\n";
      }
    }
    probe += "exit\n[mixer]\nnosound=true\n[sblaster]\nsbtype=none\n[speaker]\npcspeaker=false\n";
    const fs::path file = scratch_.path() / "case.conf";
    WriteBytes(file, conf + probe);
    LaunchOptions options;
    options.program = dosbox_;
    options.args = {"-conf", file.string(), "-exit"};
    options.env = {
        {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"HOME", home_.string()}};
    const HeadlessResult result = RunHeadless(options, "");
    EXPECT_TRUE(result.status.exited) << Describe(result.status) << result.err;
    std::string drives;
    for (std::string line : Lines(ReadBytes(out))) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      drives += (drives.empty() ? "" : " ") + line;
    }
    return drives;
  }

  // The drives `status` shows for the configuration, as tags.
  std::string InStatus(const std::string& conf) {
    const fs::path file = scratch_.path() / "status.conf";
    WriteBytes(file, conf);
    LaunchOptions options;
    options.program = ProgramUnderTest();
    options.args = {"status", "--dosbox-conf", file.string(), "--lord-dir",
                    (scratch_.path() / "lord").string()};
    options.env = {{"HOME", home_.string()}};
    options.unset_env = {"VEDADUDU_DOSBOX_CONF"};
    const HeadlessResult result = RunHeadless(options, "");
    EXPECT_TRUE(result.status.exited && result.status.exit_code == 41)
        << Describe(result.status) << result.err;
    std::string drives;
    for (const std::string& line : Lines(result.out)) {
      // "  Drive C: /srv/dos (from FILE line 3, mount c /srv/dos)"
      if (!line.starts_with("  Drive ") || line.size() < 12) continue;
      const std::size_t from = line.find(" (from ");
      const auto tag = tags_.find(line.substr(11, from - 11));
      const std::string tag_text = tag == tags_.end() ? "?" : std::string(1, tag->second);
      if (!drives.empty()) drives += ' ';
      drives += line[8];
      drives += '=';
      drives += tag_text;
    }
    return drives;
  }

  ScratchDir scratch_;
  fs::path dosbox_;
  fs::path home_;
  std::map<std::string, char> tags_;  // directory -> tag
};

TEST_F(ConfigurationsInDosbox, DosboxAndStatusShowTheDrivesOfTheTable) {
  for (const dosbox_cases::Case& c : dosbox_cases::kCases) {
    const std::string conf = Conf(c.conf);
    EXPECT_EQ(InDosbox(conf), c.drives) << "dosbox, " << c.name << "\n" << conf;
    EXPECT_EQ(InStatus(conf), c.drives) << "status, " << c.name << "\n" << conf;
  }
}

}  // namespace
}  // namespace vedadudu::e2e
