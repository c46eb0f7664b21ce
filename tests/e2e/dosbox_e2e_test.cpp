// The entry an install writes, run the way the host game runs an add-on:
// inside dosbox, headless. The drives come from the BBS's own dosbox
// configuration. A tiny DOS program stands in for the add-on: it creates
// MARKER.TXT in the current directory, which is LORD's, and ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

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

class EntryInDosbox : public ::testing::Test {
 protected:
  void SetUp() override {
    dosbox_ = FindDosbox();
    if (dosbox_.empty()) GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
    drive_c_ = scratch_.path() / "drive_c";
    home_ = scratch_.path() / "home";
    fs::create_directories(drive_c_ / "lord");
    fs::create_directories(home_);
    WriteBytes(drive_c_ / "lord" / "LORD.EXE", "MZ");
  }

  // The add-on, with the program, in `dir` under drive C.
  [[nodiscard]] fs::path Addon(const std::string& dir) const {
    fs::path addon = drive_c_ / dir;
    fs::create_directories(addon);
    WriteBytes(addon / "HOOPALAY.EXE", kMarkerProgram);
    fs::copy_file(ProgramUnderTest(), addon / "vedadudu", fs::copy_options::overwrite_existing);
    return addon;
  }

  // Installs from `addon` with the drives of the BBS's dosbox configuration,
  // whose [autoexec] holds `mounts`; the run's screen.
  std::string Install(const fs::path& addon, const std::string& mounts, std::string_view keys) {
    WriteBytes(drive_c_ / "lord" / "3RDPARTY.DAT", kHostList);
    conf_ = scratch_.path() / "dosbox.conf";
    WriteBytes(conf_, "[sdl]\nfullscreen=false\n[autoexec]\n# the BBS's drives\n" + mounts);
    LaunchOptions options;
    options.program = addon / "vedadudu";
    options.working_dir = addon;
    options.env = {{"VEDADUDU_DOSBOX_CONF", conf_.string()}, {"HOME", home_.string()}};
    const HeadlessResult result = RunHeadless(options, keys);
    EXPECT_TRUE(result.status.exited && result.status.exit_code == 0) << Describe(result.status);
    return result.out;
  }

  // The entry's command line, as the install appended it to 3RDPARTY.DAT.
  [[nodiscard]] std::string Entry() const {
    const std::string list = ReadBytes(drive_c_ / "lord" / "3RDPARTY.DAT");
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
  fs::path conf_;
};

TEST_F(EntryInDosbox, TheEntryRuns) {
  const std::string mounts = "mount c \"" + drive_c_.string() + "\"\n";
  const std::string screen = Install(Addon("hoopalay"), mounts, "i\rn ");
  EXPECT_EQ(screen.find("cannot run"), std::string::npos) << screen;
  ASSERT_EQ(Entry(), "C:\\HOOPALAY\\HOOPALAY.EXE *");
  EXPECT_TRUE(RunsInDosbox(mounts, Entry()));
}

TEST_F(EntryInDosbox, ANameDosCannotTakeIsWarnedOfAndTheWayOutRuns) {
  const fs::path addon = Addon("doors/hoopalay-1.0");
  const std::string mounts = "mount c \"" + drive_c_.string() + "\"\n";
  const std::string screen = Install(addon, mounts, " i\rn ");
  EXPECT_NE(screen.find("The host cannot run an entry naming C:\\DOORS\\HOOPALAY-1.0\\:"),
            std::string::npos)
      << screen;
  ASSERT_EQ(Entry(), "C:\\DOORS\\HOOPALAY-1.0\\HOOPALAY.EXE *");
  EXPECT_FALSE(RunsInDosbox(mounts, Entry()));  // what the warning is about

  // The way out it names: a drive of the emulator for the directory.
  const std::string with_x = mounts + "mount x \"" + addon.string() + "\"\n";
  const std::string fixed = Install(addon, with_x, "i\rn ");
  EXPECT_EQ(fixed.find("cannot run"), std::string::npos) << fixed;
  ASSERT_EQ(Entry(), "X:\\HOOPALAY.EXE *");
  EXPECT_TRUE(RunsInDosbox(with_x, Entry()));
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
      drives += (drives.empty() ? "" : " ") + line.substr(8, 1) + "=" + tag_text;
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
