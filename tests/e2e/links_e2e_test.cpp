// Symbolic links on the way to LORD's files, under the real program's
// commands: a LORD directory that is a link of another user's is refused as
// a link at a file is, with its reason on standard error; a followed link
// into another file system is replaced where its target lies; and a target
// whose directory takes no new file stops the install before it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// Sets or clears the immutable flag of a directory: then not even root
// makes a file in it. False when the file system cannot.
bool SetImmutable(const fs::path& dir, bool on) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}

// A directory for the targets of the links: on another file system than the
// scratch directory when one can be had (/dev/shm), removed afterwards.
class ElsewhereDir {
 public:
  explicit ElsewhereDir(const fs::path& fallback) {
    std::string templ = "/dev/shm/vedadudu-e2e-XXXXXX";
    if (mkdtemp(templ.data()) != nullptr) {
      path_ = templ;
    } else {
      path_ = fallback;
      fs::create_directories(path_);
    }
  }
  ~ElsewhereDir() {
    // Writable again, whatever a test made of it.
    SetImmutable(path_, false);
    chmod(path_.c_str(), 0755);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ElsewhereDir(const ElsewhereDir&) = delete;
  ElsewhereDir& operator=(const ElsewhereDir&) = delete;
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

class LinksElsewhere : public ::testing::Test {
 protected:
  // Moves `file` to the other directory and leaves the test's own link to it.
  [[nodiscard]] fs::path MoveAndLink(const fs::path& file) const {
    const fs::path target = elsewhere_.path() / file.filename();
    fs::copy_file(file, target);
    fs::remove(file);
    fs::create_symlink(target, file);
    return target;
  }
  HeadlessResult Run(const std::string& command) const {
    LaunchOptions options = fixture_.Options();
    options.args = {command, "--lord-dir", fixture_.lord().string()};
    return RunHeadless(options, "");
  }

  FlowFixture fixture_;
  ElsewhereDir elsewhere_{fixture_.lord().parent_path() / "elsewhere"};
};

// The hold files are made beside the targets, so each rename stays in one
// directory: the links stay links, the targets get the new bytes, no hold
// file is left on either side (across file systems that rename was 17,
// after the entry and the news had been written).
TEST_F(LinksElsewhere, AFollowedLinkIsReplacedInItsTargetsDirectory) {
  fixture_.RememberLordDir();
  const fs::path bar = MoveAndLink(fixture_.Lord("bar.txt"));
  const fs::path config = MoveAndLink(fixture_.Addon("VEDADUDU.CFG"));
  HeadlessResult result = Run("install");
  ASSERT_TRUE(result.status.exited) << Describe(result.status);
  EXPECT_EQ(result.status.exit_code, 0) << result.err;
  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList + fixture_.Entry());
  EXPECT_EQ(ReadBytes(fixture_.Lord("LOGNOW.TXT")), kHostNews + kNewsLines);
  EXPECT_EQ(fs::read_symlink(fixture_.Lord("bar.txt")), bar);
  EXPECT_EQ(ReadBytes(bar), FlowFixture::NewBar());
  EXPECT_EQ(fs::read_symlink(fixture_.Addon("VEDADUDU.CFG")), config);
  EXPECT_EQ(ReadBytes(config), fixture_.UpperLordDir() + "\r\n");

  const fs::path list = MoveAndLink(fixture_.Lord("3RDPARTY.DAT"));
  result = Run("uninstall");
  ASSERT_TRUE(result.status.exited) << Describe(result.status);
  EXPECT_EQ(result.status.exit_code, 0) << result.err;
  EXPECT_EQ(fs::read_symlink(fixture_.Lord("3RDPARTY.DAT")), list);
  EXPECT_EQ(ReadBytes(list), kHostList);
  for (const fs::path& dir : {fixture_.lord(), fixture_.addon(), elsewhere_.path()}) {
    for (const char* hold : {"BAR1.BAK", "VEDADUDU.HOL", "3RDPARTY.HOL"}) {
      EXPECT_FALSE(fs::exists(dir / hold)) << dir / hold;
    }
  }
}

// bar.txt leads into a directory where no file can be made: the install
// stops before the entry, names bar.txt, the directory and the reason, and
// leaves every LORD file as it was.
TEST_F(LinksElsewhere, ATargetDirectoryThatTakesNoFileStopsTheInstallBeforeItWrites) {
  fixture_.RememberLordDir();
  const fs::path bar = MoveAndLink(fixture_.Lord("bar.txt"));
  const bool root = geteuid() == 0;
  int reason = EACCES;
  if (root) {
    if (!SetImmutable(elsewhere_.path(), true)) GTEST_SKIP() << "no immutable directory here";
    reason = EPERM;
  } else {
    ASSERT_EQ(chmod(elsewhere_.path().c_str(), 0555), 0);
  }
  const auto lord_before = Snapshot(fixture_.lord());
  const std::string bar_before = ReadBytes(bar);
  const HeadlessResult result = Run("install");
  ASSERT_TRUE(result.status.exited) << Describe(result.status);
  EXPECT_EQ(result.status.exit_code, 44) << result.err;
  EXPECT_EQ(result.err, "vedadudu: install refused: " + fixture_.Lord("bar.txt").string() +
                            " could not be rewritten: " + elsewhere_.path().string() +
                            ": no file can be made in this directory: " + std::strerror(reason) +
                            "; 3RDPARTY.DAT, LOGNOW.TXT and bar.txt were left as they were\n");
  EXPECT_NE(result.out.find("Nothing was added to 3RDPARTY.DAT."), std::string::npos) << result.out;
  EXPECT_EQ(Snapshot(fixture_.lord()), lord_before);
  EXPECT_EQ(ReadBytes(bar), bar_before);
  EXPECT_EQ(fs::read_symlink(fixture_.Lord("bar.txt")), bar);
}

}  // namespace
}  // namespace vedadudu::e2e
