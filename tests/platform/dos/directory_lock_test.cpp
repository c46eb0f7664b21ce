#include "platform/dos/directory_lock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "test_support.h"

namespace vedadudu {
namespace {

using dos::DirectoryLock;
using Outcome = DirectoryLock::Outcome;

class DirectoryLockTest : public test::ProgramTest {
 protected:
  test::TempDir dir;
};

// One holder at a time, whatever name of the directory each takes it by, in
// this process or another; nothing is made on the disk, and the lock goes
// with its owner.
TEST_F(DirectoryLockTest, OneHolderAtATime) {
  std::filesystem::create_directory(dir.path() / "lord");
  const std::string lord = dir.prefix() + "lord/";
  {
    DirectoryLock first;
    ASSERT_EQ(first.Take(lord + "3RDPARTY.DAT"), Outcome::kHeld);
    DirectoryLock second;
    EXPECT_EQ(second.Take(dir.prefix() + "LORD\\LORD.EXE"), Outcome::kHeldByOther);
    EXPECT_EQ(second.host_directory(), dir.prefix() + "lord");
    EXPECT_FALSE(second.held());
    const pid_t child = fork();
    if (child == 0) {
      DirectoryLock other;
      _exit(other.Take(lord + "3RDPARTY.DAT") == Outcome::kHeldByOther ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    first.Release();
    EXPECT_EQ(second.Take(lord + "3RDPARTY.DAT"), Outcome::kHeld);
  }
  DirectoryLock again;
  EXPECT_EQ(again.Take(lord + "3RDPARTY.DAT"), Outcome::kHeld);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "lord"));
  // A directory that is not there cannot be locked; the flow goes on to
  // find that out for itself.
  DirectoryLock missing;
  EXPECT_EQ(missing.Take(dir.prefix() + "nowhere/3RDPARTY.DAT"), Outcome::kNotLocked);
}

}  // namespace
}  // namespace vedadudu
