// The real program started with standard input, output or error closed, as a
// careless cron job starts it (`vedadudu install <&- >&-`): every flow leaves
// the files exactly as it does with all three open. Without care the first
// file the program opens takes the closed descriptor's number, and the
// transcript, the notes for standard error or the keys go to or come from
// one of LORD's files.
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

// Every regular file under the scratch directory but the program itself,
// by its path below the directory, with its bytes.
using Files = std::map<std::string, std::string>;

Files Snapshot(const fs::path& root) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && entry.path().filename() != "vedadudu") {
      files[fs::relative(entry.path(), root).string()] = ReadBytes(entry.path());
    }
  }
  return files;
}

struct Flow {
  const char* name;
  std::vector<std::string> args;  // none: the menu, headless, with `keys` on standard input
  bool installed_before;          // the list holds the entry and the directory is remembered
  bool changes_files;
};

void PrintTo(const Flow& flow, std::ostream* os) { *os << flow.name; }

// The keys of the menu flows: an install with its announcement, an uninstall
// that keeps the add-on's files.
std::string MenuKeys(const FlowFixture& fixture, bool uninstall) {
  return uninstall ? std::string("u nq") : std::string("i") + fixture.TypedLordDir() + "\r\r ";
}

// What a flow leaves when it does its work, from the files before it.
Files AfterFlow(const FlowFixture& fixture, const Flow& flow, Files files) {
  if (!flow.changes_files) return files;
  if (flow.installed_before) {
    files["lord/3RDPARTY.DAT"] = kHostList;
    return files;
  }
  files["lord/3RDPARTY.DAT"] = kHostList + fixture.Entry();
  files["lord/LOGNOW.TXT"] = kHostNews + kNewsLines;
  files["lord/bar.txt"] = FlowFixture::NewBar();
  files["hoopalay/VEDADUDU.CFG"] = fixture.UpperLordDir() + "\r\n";
  return files;
}

class ClosedStandardDescriptors : public ::testing::TestWithParam<Flow> {};

TEST_P(ClosedStandardDescriptors, LeaveEveryFileAsWithAllThreeOpen) {
  const Flow& flow = GetParam();
  const std::vector<std::vector<int>> closed_sets = {{0}, {1}, {2}, {0, 1}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : closed_sets) {
    std::string closed_names;
    for (const int fd : closed) closed_names += std::to_string(fd) + " ";
    SCOPED_TRACE("closed: " + closed_names);
    const FlowFixture fixture;
    if (flow.installed_before) {
      WriteBytes(fixture.Lord("3RDPARTY.DAT"), kHostList + fixture.Entry());
      fixture.RememberLordDir();
    }
    const fs::path root = fixture.addon().parent_path();
    const Files before = Snapshot(root);
    LaunchOptions options = fixture.Options();
    options.closed_descriptors = closed;
    std::string keys;
    if (flow.args.empty()) {
      keys = MenuKeys(fixture, flow.installed_before);
    } else {
      options.args = flow.args;
      if (!flow.installed_before) {
        options.args.emplace_back("--lord-dir");
        options.args.push_back(fixture.lord().string());
      }
    }
    const bool keys_lost = flow.args.empty() && closed.front() == 0;
    const HeadlessResult result = RunHeadless(options, keys);

    // A menu without its standard input finds no key and ends as headless
    // input that has ended does, having written nothing.
    const int expected_exit = keys_lost ? 1 : 0;
    EXPECT_TRUE(result.status.exited && result.status.exit_code == expected_exit)
        << Describe(result.status) << "\n"
        << result.err;
    EXPECT_EQ(Snapshot(root), keys_lost ? before : AfterFlow(fixture, flow, before));
    if (std::find(closed.begin(), closed.end(), 1) != closed.end()) {
      EXPECT_EQ(result.out, "");
    }
    if (std::find(closed.begin(), closed.end(), 2) != closed.end()) {
      EXPECT_EQ(result.err, "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Flows, ClosedStandardDescriptors,
    ::testing::Values(Flow{"Install", {"install"}, false, true},
                      Flow{"InstallDryRun", {"install", "--dry-run"}, false, false},
                      Flow{"Uninstall", {"uninstall"}, true, true},
                      Flow{"UninstallDryRun", {"uninstall", "--dry-run"}, true, false},
                      Flow{"Status", {"status"}, true, false}, Flow{"MenuInstall", {}, false, true},
                      Flow{"MenuUninstall", {}, true, true}),
    [](const ::testing::TestParamInfo<Flow>& flow) { return std::string(flow.param.name); });

// On a terminal the keyboard and the screen are standard input and output;
// standard error alone may be closed.
TEST(ClosedStandardError, MenuInstallOnATerminalLeavesTheFilesAsWithItOpen) {
  const FlowFixture fixture;
  const fs::path root = fixture.addon().parent_path();
  const Files before = Snapshot(root);
  LaunchOptions options = fixture.Options();
  options.closed_descriptors = {2};
  PtyProgram program(options);
  ASSERT_TRUE(program.WaitForText("Current Directory is")) << program.ScreenText();
  program.Send("i");
  ASSERT_TRUE(program.WaitForText("  Directory :")) << program.ScreenText();
  program.Send(fixture.TypedLordDir() + "\r");
  ASSERT_TRUE(program.WaitForText("  Choice [Y] : ")) << program.ScreenText();
  program.Press(Key::kEnter);
  ASSERT_TRUE(program.WaitForText("<MORE>")) << program.ScreenText();
  program.Send(" ");
  const ExitStatus status = program.WaitForExit();
  EXPECT_TRUE(status.exited && status.exit_code == 0) << Describe(status);
  EXPECT_EQ(Snapshot(root), AfterFlow(fixture, Flow{"MenuInstall", {}, false, true}, before));
}

}  // namespace
}  // namespace vedadudu::e2e
