// The DOS services on odd host files: replacing a file in one step with its
// owner and mode, hold files made new, files that are not regular, symbolic
// links and whom they belong to, and offsets beyond 4 GiB.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/dos/faulty_file_system.h"
#include "platform/dos/host_report.h"
#include "platform/dos/io_error.h"
#include "platform/dos/text_file.h"
#include "platform/program_end.h"
#include "program_state.h"
#include "test_support.h"

namespace vedadudu {
namespace {

namespace fs = std::filesystem;
using test::ProgramTest;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr uid_t kOtherUser = 65534;  // nobody
constexpr gid_t kOtherGroup = 65534;

struct Stat {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  bool link = false;
};
Stat StatOf(const fs::path& path) {
  struct stat st {};
  Stat out;
  if (lstat(path.c_str(), &st) == 0) {
    out = {st.st_uid, st.st_gid, st.st_mode & 07777, S_ISLNK(st.st_mode)};
  }
  return out;
}

class HostFilesTest : public ProgramTest {
 protected:
  [[nodiscard]] std::string Name(const std::string& leaf) const { return dir.prefix() + leaf; }
  [[nodiscard]] fs::path Path(const std::string& leaf) const { return dir.path() / leaf; }
  static bool Root() { return geteuid() == 0; }
  DosError Replace(const std::string& new_leaf, const std::string& old_leaf) {
    bool at_rename = false;
    return dos::Replace(Name(new_leaf), Name(old_leaf), at_rename);
  }
  TempDir dir;
};

// The checks before a replace are the erase's, with its numbers; whatever
// they refuse leaves both files as they were.
TEST_F(HostFilesTest, ReplaceRefusesWhatAnEraseRefuses) {
  WriteFile(Path("ro.dat"), "old");
  fs::permissions(Path("ro.dat"), fs::perms::owner_read);
  fs::create_directory(Path("dir.dat"));
  WriteFile(Path("held.dat"), "old");
  WriteFile(Path("new.hol"), "new");
  std::uint16_t holder = dos::kNoHandle;
  ASSERT_EQ(dos::Open(Name("held.dat"), dos::kAccessRead | dos::kShareDenyNone, holder),
            DosError::kNone);
  struct Case {
    const char* old_leaf;
    DosError expected;
    const char* reason;
  };
  const Case cases[] = {
      {"none.dat", DosError::kFileNotFound, "No such file or directory"},
      {"nodir/x.dat", DosError::kPathNotFound, "a directory on the way is missing"},
      {"ro.dat", DosError::kAccessDenied, "read-only"},
      {"dir.dat", DosError::kAccessDenied, "not a regular file: a directory"},
      {"held.dat", DosError::kSharingViolation, "held open by another program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old_leaf);
    dos::ClearHostFailure();
    bool at_rename = true;
    EXPECT_EQ(dos::Replace(Name("new.hol"), Name(c.old_leaf), at_rename), c.expected);
    EXPECT_FALSE(at_rename);
    EXPECT_EQ(dos::LastHostFailure().reason, c.reason);
    EXPECT_EQ(ReadFile(Path("new.hol")), "new");
  }
  dos::Close(holder);
  EXPECT_EQ(ReadFile(Path("ro.dat")), "old");
  EXPECT_EQ(ReadFile(Path("held.dat")), "old");
}

// A reader that looks at the name all the while never finds it missing.
TEST_F(HostFilesTest, TheNameIsNeverMissingWhileItIsReplaced) {
  WriteFile(Path("3RDPARTY.DAT"), "0");
  std::atomic<bool> done = false;
  std::atomic<int> missing = 0;
  std::atomic<int> looks = 0;
  std::thread reader([&] {
    const std::string path = Path("3RDPARTY.DAT").string();
    while (!done) {
      if (access(path.c_str(), F_OK) != 0) ++missing;
      ++looks;
    }
  });
  for (int i = 1; i <= 200; ++i) {
    WriteFile(Path("3RDPARTY.HOL"), std::to_string(i));
    ASSERT_EQ(Replace("3RDPARTY.HOL", "3rdparty.dat"), DosError::kNone);
  }
  done = true;
  reader.join();
  EXPECT_GT(looks, 0);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(ReadFile(Path("3RDPARTY.DAT")), "200");
  EXPECT_FALSE(fs::exists(Path("3RDPARTY.HOL")));
}

// The files this process holds open that have lost their last name.
int HeldUnnamedFiles() {
  int held = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = fs::read_symlink(entry.path(), error).string();
    if (!error && target.ends_with(" (deleted)")) ++held;
  }
  return held;
}

// The file a replace takes the name of is held open, so that the host frees
// it when it is let go, not in the rename; one replace lets go of the one
// before, and so does a reset.
TEST_F(HostFilesTest, TheReplacedFileIsFreedWhenLetGo) {
  const int before = HeldUnnamedFiles();
  WriteFile(Path("LIST.DAT"), "old");
  WriteFile(Path("LIST.HOL"), "new");
  ASSERT_EQ(Replace("LIST.HOL", "LIST.DAT"), DosError::kNone);
  EXPECT_EQ(ReadFile(Path("LIST.DAT")), "new");
  EXPECT_EQ(HeldUnnamedFiles(), before + 1);
  WriteFile(Path("LIST.HOL"), "newer");
  ASSERT_EQ(Replace("LIST.HOL", "LIST.DAT"), DosError::kNone);
  EXPECT_EQ(HeldUnnamedFiles(), before + 1);
  dos::ReleaseReplaced();
  EXPECT_EQ(HeldUnnamedFiles(), before);
  WriteFile(Path("LIST.HOL"), "newest");
  ASSERT_EQ(Replace("LIST.HOL", "LIST.DAT"), DosError::kNone);
  ResetProgramState();
  EXPECT_EQ(HeldUnnamedFiles(), before);
  EXPECT_EQ(ReadFile(Path("LIST.DAT")), "newest");
}

TEST_F(HostFilesTest, AReplacedFileKeepsItsOwnerGroupAndMode) {
  if (!Root()) GTEST_SKIP() << "needs root to give the old file another owner";
  WriteFile(Path("bar.txt"), "old");
  ASSERT_EQ(chown(Path("bar.txt").c_str(), kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(chmod(Path("bar.txt").c_str(), 0664), 0);
  WriteFile(Path("BAR1.BAK"), "new");
  ASSERT_EQ(chmod(Path("BAR1.BAK").c_str(), 0600), 0);
  ASSERT_EQ(Replace("BAR1.BAK", "bar.txt"), DosError::kNone);
  const Stat bar = StatOf(Path("bar.txt"));
  EXPECT_EQ(bar.owner, kOtherUser);
  EXPECT_EQ(bar.group, kOtherGroup);
  EXPECT_EQ(bar.mode, 0664U);
  EXPECT_EQ(ReadFile(Path("bar.txt")), "new");
}

// A run that may not give a file away keeps the mode and goes on.
TEST_F(HostFilesTest, AnOwnerThatCannotBeSetLeavesTheModeKept) {
  test::FaultyFileSystem faulty;
  file_system_state.Host = &faulty;
  WriteFile(Path("VEDADUDU.CFG"), "old");
  ASSERT_EQ(chmod(Path("VEDADUDU.CFG").c_str(), 0640), 0);
  if (Root()) {
    ASSERT_EQ(chown(Path("VEDADUDU.CFG").c_str(), kOtherUser, kOtherGroup), 0);
  }
  WriteFile(Path("VEDADUDU.HOL"), "new");
  faulty.FailOnce(test::FsOp::kChangeOwner, 0, EPERM);
  EXPECT_EQ(Replace("VEDADUDU.HOL", "VEDADUDU.CFG"), DosError::kNone);
  EXPECT_EQ(StatOf(Path("VEDADUDU.CFG")).mode, 0640U);
  EXPECT_EQ(ReadFile(Path("VEDADUDU.CFG")), "new");
}

// A link planted at a hold file's name is removed, never written through;
// the file made in its place is new.
TEST_F(HostFilesTest, CreateRemovesALinkAndMakesTheFileNew) {
  WriteFile(Path("victim"), "keep me");
  for (const char* hold : {"3RDPARTY.HOL", "BAR1.BAK", "VEDADUDU.HOL"}) {
    SCOPED_TRACE(hold);
    fs::create_symlink(Path("victim"), Path(hold));
    TextRec f;
    TextAssign(f, Name(hold));
    TextRewrite(f);
    TextWriteLn(f, "ours");
    TextClose(f);
    EXPECT_FALSE(StatOf(Path(hold)).link);
    EXPECT_EQ(ReadFile(Path(hold)), "ours\r\n");
    EXPECT_EQ(ReadFile(Path("victim")), "keep me");
  }
}

// Nothing but a regular file is opened, and no open waits (a FIFO without a
// writer or a reader would block an open that waits).
TEST_F(HostFilesTest, OnlyRegularFilesOpenAndNothingWaits) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  fs::create_directory(Path("dir"));
  struct Case {
    std::string name;
    std::uint8_t mode;
    const char* reason;
  };
  const Case cases[] = {
      {Name("fifo"), dos::kAccessRead, "not a regular file: a FIFO"},
      {Name("fifo"), dos::kAccessWrite, "not a regular file: a FIFO"},
      {Name("dir"), dos::kAccessRead, "not a regular file: a directory"},
      {"/dev/zero", dos::kAccessRead, "not a regular file: a device"},
      {"/dev/null", dos::kAccessReadWrite, "not a regular file: a device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.mode));
    dos::ClearHostFailure();
    std::uint16_t h = dos::kNoHandle;
    EXPECT_EQ(dos::Open(c.name, c.mode, h), DosError::kAccessDenied);
    EXPECT_EQ(h, dos::kNoHandle);
    EXPECT_EQ(dos::LastHostFailure().reason, c.reason);
  }
}

// A link is followed when its owner is trusted (root, the effective user)
// or owns what it leads to; a followed link is replaced where it points and
// stays a link.
TEST_F(HostFilesTest, LinksAreFollowedOnlyWhenTheirOwnerIsTrusted) {
  if (!Root()) GTEST_SKIP() << "needs root to plant links of another user";
  fs::create_directory(Path("elsewhere"));
  WriteFile(Path("elsewhere/root.dat"), "root's");
  WriteFile(Path("elsewhere/bbs.dat"), "the bbs user's");
  ASSERT_EQ(chown(Path("elsewhere/bbs.dat").c_str(), kOtherUser, kOtherGroup), 0);
  struct Case {
    const char* link;
    const char* target;
    uid_t owner;
    DosError expected;
  };
  const Case cases[] = {
      {"by-root", "elsewhere/root.dat", 0, DosError::kNone},
      {"by-bbs-to-root", "elsewhere/root.dat", kOtherUser, DosError::kAccessDenied},
      {"by-bbs-to-bbs", "elsewhere/bbs.dat", kOtherUser, DosError::kNone},
      // A chain is judged link by link: root's link to the user's link to root's file.
      {"chain", "by-bbs-to-root", 0, DosError::kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    fs::create_symlink(Path(c.target), Path(c.link));
    ASSERT_EQ(lchown(Path(c.link).c_str(), c.owner, c.owner), 0);
    std::uint16_t h = dos::kNoHandle;
    EXPECT_EQ(dos::Open(Name(c.link), dos::kAccessRead, h), c.expected);
    if (h != dos::kNoHandle) dos::Close(h);
  }
  // Replaced where it points: the link stays, the target keeps its owner.
  WriteFile(Path("new.hol"), "new");
  EXPECT_EQ(Replace("new.hol", "by-bbs-to-bbs"), DosError::kNone);
  EXPECT_TRUE(StatOf(Path("by-bbs-to-bbs")).link);
  EXPECT_EQ(ReadFile(Path("elsewhere/bbs.dat")), "new");
  EXPECT_EQ(StatOf(Path("elsewhere/bbs.dat")).owner, kOtherUser);
  WriteFile(Path("new.hol"), "new");
  EXPECT_EQ(Replace("new.hol", "by-bbs-to-root"), DosError::kAccessDenied);
  EXPECT_EQ(ReadFile(Path("elsewhere/root.dat")), "root's");
}

// An append to a file beyond 4 GiB lands at its end, not at its size
// modulo 2^32 (a sparse file): the news, appended after its last line.
TEST_F(HostFilesTest, AppendsBeyondFourGibLandAtTheEnd) {
  const std::int64_t size = (std::int64_t{1} << 32) + 10;
  struct Case {
    const char* name;
    void (*open)(TextRec&);
  };
  // (The installer's appends, which read the text to its first Ctrl-Z, take
  // the same 64-bit path; reading 4 GiB is left out here.)
  const Case cases[] = {{"LOGNOW.TXT", TextAppend}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      const int fd = open(Path(c.name).c_str(), O_CREAT | O_WRONLY, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(pwrite(fd, "last\r\n", 6, size - 6), 6);
      close(fd);
    }
    TextRec f;
    TextAssign(f, Name(c.name));
    c.open(f);
    TextWriteLn(f, "news");
    TextClose(f);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(Path(c.name))), size + 6);
    const int fd = open(Path(c.name).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char tail[12] = {};
    EXPECT_EQ(pread(fd, tail, 12, size - 6), 12);
    close(fd);
    EXPECT_EQ(std::string(tail, 12), "last\r\nnews\r\n");
  }
  // The 32-bit DOS seek says it cannot, rather than give a position cut short.
  std::uint16_t h = dos::kNoHandle;
  ASSERT_EQ(dos::Open(Name("LOGNOW.TXT"), dos::kAccessRead, h), DosError::kNone);
  std::int32_t at = 0;
  EXPECT_EQ(dos::Seek(h, 0, dos::kSeekEnd, at), DosError::kInvalidFunction);
  dos::Close(h);
}

TEST(HostReportTest, ControlCharactersAreEscaped) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"/srv/bbs/lord/", "/srv/bbs/lord/"},
      {"a\x1b]0;title\x07z", "a\\x1b]0;title\\x07z"},
      {"cr\rlf\ndel\x7f", R"(cr\x0dlf\x0adel\x7f)"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},  // UTF-8 stays
      {"c1\xc2\x9b", "c1\\xc2\\x9b"},  // a C1 control in UTF-8 does not
      {"raw\x9b", "raw\\x9b"},         // nor does a byte that is no part of UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.bytes), c.shown);
}

}  // namespace
}  // namespace vedadudu
