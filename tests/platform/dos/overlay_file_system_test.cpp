#include "platform/dos/overlay_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "installer/addon_list.h"
#include "installer/announce.h"
#include "installer_test_support.h"

namespace vedadudu {
namespace {

using test::Dos;
using test::ReadFile;
using test::WriteFile;

class OverlayTest : public test::InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    installer.LordDir = Text(LordPrefix());
    file_system_state.Host = &overlay_;
  }
  std::string Read(const std::string& path) {
    const int fd = overlay_.Open(path, OpenAccess::kRead, false);
    if (fd < 0) return "errno " + std::to_string(-fd);
    std::string bytes(4096, '\0');
    const std::int64_t n = overlay_.Read(fd, bytes.data(), bytes.size());
    overlay_.Close(fd);
    bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
    return bytes;
  }

  PosixFileSystem posix_;
  OverlayFileSystem overlay_{posix_};
};

// The program's own rewrite through 3RDPARTY.HOL: the disk keeps the old
// list, the overlay holds the new one under the old name, and the hold file
// that came and went is no change.
TEST_F(OverlayTest, TheListRewriteChangesOnlyTheCopy) {
  const std::string old_list = Dos({"; list", "X:\\HOOPALAY.EXE *", "`%Hoopalay", "B.EXE", "`%B"});
  MakeLord(old_list);
  ASSERT_TRUE(RewriteWithoutEntry());
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), old_list);
  EXPECT_FALSE(std::filesystem::exists(Lord("3RDPARTY.HOL")));
  const std::string new_list = Dos({"; list", "B.EXE", "`%B"});
  EXPECT_EQ(Read(Lord("3RDPARTY.DAT")), new_list);
  const auto changes = overlay_.Changes();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].path, Lord("3RDPARTY.DAT").string());
  EXPECT_TRUE(changes[0].existed && changes[0].exists);
  EXPECT_EQ(changes[0].before, old_list);
  EXPECT_EQ(changes[0].after, new_list);
}

// The announcement appends to one file and replaces another through
// BAR1.BAK: both are changes, the disk is as it was.
TEST_F(OverlayTest, TheAnnouncementChangesOnlyTheCopies) {
  WriteFile(Lord("LOGNOW.TXT"), Dos({"news"}));
  WriteFile(Lord("bar.txt"), Dos({"a", "b"}));
  AnnounceAddon();
  EXPECT_EQ(ReadFile(Lord("LOGNOW.TXT")), Dos({"news"}));
  EXPECT_EQ(ReadFile(Lord("bar.txt")), Dos({"a", "b"}));
  std::vector<std::string> changed;
  for (const auto& change : overlay_.Changes()) changed.push_back(change.path);
  EXPECT_EQ(changed, (std::vector<std::string>{Lord("LOGNOW.TXT"), Lord("bar.txt")}));
  EXPECT_EQ(Read(Lord("LOGNOW.TXT")).substr(0, 6), "news\r\n");
}

TEST_F(OverlayTest, ErasedAndCreatedFilesShowInStatAndListings) {
  WriteFile(Addon("OLD.TXT"), "old");
  ASSERT_EQ(overlay_.Unlink(Addon("OLD.TXT")), 0);
  const int fd = overlay_.Open("NEW.TXT", OpenAccess::kWrite, true);  // relative to the cwd
  ASSERT_GE(fd, OverlayFileSystem::kFirstCopyFd);
  ASSERT_EQ(overlay_.Write(fd, "new", 3), 3);
  ASSERT_EQ(overlay_.Close(fd), 0);

  FileStatus status;
  EXPECT_EQ(overlay_.Stat(Addon("OLD.TXT"), status), -ENOENT);
  ASSERT_EQ(overlay_.Stat(Addon("NEW.TXT"), status), 0);
  EXPECT_EQ(status.size, 3);
  std::vector<std::string> names;
  ASSERT_EQ(overlay_.ListDirectory(addon_.string(), names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"NEW.TXT"});
  EXPECT_TRUE(std::filesystem::exists(Addon("OLD.TXT")));
  EXPECT_FALSE(std::filesystem::exists(Addon("NEW.TXT")));
  EXPECT_EQ(overlay_.RenameNoReplace(Addon("NEW.TXT"), Addon("OLD.TXT")), 0);
  EXPECT_EQ(Read(Addon("OLD.TXT")), "new");
  EXPECT_EQ(overlay_.RenameNoReplace(Addon("OLD.TXT"), Addon("OLD.TXT")), -EEXIST);
}

// As on the host, a file erased while open stays readable through it.
TEST_F(OverlayTest, AnOpenCopyOutlivesItsName) {
  WriteFile(Addon("F"), "data");
  const int fd = overlay_.Open(Addon("F"), OpenAccess::kReadWrite, false);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(overlay_.Unlink(Addon("F")), 0);
  char bytes[4];
  EXPECT_EQ(overlay_.Read(fd, bytes, 4), 4);
  EXPECT_EQ(std::string(bytes, 4), "data");
  EXPECT_EQ(overlay_.Close(fd), 0);
}

}  // namespace
}  // namespace vedadudu
