// Symbolic links on the way to LORD's files, under the real program's
// commands: a LORD directory that is a link of another user's is refused as
// a link at a file is, with its reason on standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "pty_harness.h"

namespace vedadudu::e2e {
namespace {

constexpr uid_t kBbsUser = 65534;  // nobody
constexpr int kNoLordExe = 42;
constexpr int kNoList = 43;

// Every file under a directory with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[entry.path().string()] = ReadBytes(entry.path());
  }
  return files;
}

// The LORD directory moved into a directory only root may enter, and a link
// `lord` of `owner`'s in its place, given to the commands as --lord-dir.
class LinkedLordDir : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link of another user";
    WriteBytes(fixture_.Lord("3RDPARTY.DAT"), kHostList + fixture_.Entry());
    fs::create_directory(RootOnly());
    ASSERT_EQ(chmod(RootOnly().c_str(), 0700), 0);
    fs::rename(fixture_.lord(), Lord());
  }
  [[nodiscard]] fs::path RootOnly() const { return fixture_.lord().parent_path() / "root-only"; }
  [[nodiscard]] fs::path Lord() const { return RootOnly() / "lord"; }
  void PlantLink(uid_t owner) const {
    fs::create_directory_symlink(Lord(), fixture_.lord());
    ASSERT_EQ(lchown(fixture_.lord().c_str(), owner, owner), 0);
  }
  HeadlessResult Run(const std::string& command) const {
    LaunchOptions options = fixture_.Options();
    options.args = {command, "--lord-dir", fixture_.lord().string()};
    return RunHeadless(options, "");
  }

  FlowFixture fixture_;
};

// The link is judged as a link at a file would be: the files behind it are
// not there, the reason is on standard error, and nothing is written.
TEST_F(LinkedLordDir, ADirectoryLinkOfAnotherUserIsRefused) {
  PlantLink(kBbsUser);
  const std::string link = fixture_.lord().string();
  const std::string refusal =
      "vedadudu: " + link +
      ": symbolic link owned by uid 65534, leading to a directory of uid 0, not followed; taken "
      "as not there\n";
  struct Case {
    const char* command;
    int exit_code;
    std::string last_line;
  };
  const Case cases[] = {
      {"uninstall", kNoList, "vedadudu: no 3RDPARTY.DAT in " + link + "/\n"},
      {"status", kNoList, "vedadudu: no 3RDPARTY.DAT in " + link + "/\n"},
      {"install", kNoLordExe, "vedadudu: LORD.EXE not found in " + link + "/\n"},
  };
  const auto lord_before = Snapshot(RootOnly());
  const auto addon_before = Snapshot(fixture_.addon());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const HeadlessResult result = Run(c.command);
    ASSERT_TRUE(result.status.exited) << Describe(result.status);
    EXPECT_EQ(result.status.exit_code, c.exit_code) << result.err;
    EXPECT_EQ(result.err, refusal + c.last_line);
    EXPECT_EQ(Snapshot(RootOnly()), lord_before);
    EXPECT_EQ(Snapshot(fixture_.addon()), addon_before);
  }
}

// Root's own link is followed: the uninstall goes through it.
TEST_F(LinkedLordDir, RootsDirectoryLinkIsFollowed) {
  PlantLink(0);
  const HeadlessResult result = Run("uninstall");
  ASSERT_TRUE(result.status.exited) << Describe(result.status);
  EXPECT_EQ(result.status.exit_code, 0) << result.err;
  EXPECT_EQ(ReadBytes(Lord() / "3RDPARTY.DAT"), kHostList);
  EXPECT_TRUE(fs::is_symlink(fixture_.lord()));
}

}  // namespace
}  // namespace vedadudu::e2e
