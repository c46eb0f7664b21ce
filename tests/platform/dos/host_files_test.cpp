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
    return dos::Replace(Name(new_leaf), Name(old_leaf), at_rename).code;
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
  ASSERT_EQ(dos::Open(Name("held.dat"), dos::kAccessRead | dos::kShareDenyNone, holder).code,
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
    bool at_rename = true;
    const DosResult result = dos::Replace(Name("new.hol"), Name(c.old_leaf), at_rename);
    EXPECT_EQ(result.code, c.expected);
    EXPECT_FALSE(at_rename);
    EXPECT_EQ(result.reason, c.reason);
    EXPECT_EQ(ReadFile(Path("new.hol")), "new");
  }
  (void)dos::Close(holder);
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

// The file a replace takes the name of is held open through the rename and
// let go when the replace is over: no descriptor keeps it.
TEST_F(HostFilesTest, TheReplacedFileIsLetGo) {
  const int before = HeldUnnamedFiles();
  WriteFile(Path("LIST.DAT"), "old");
  WriteFile(Path("LIST.HOL"), "new");
  ASSERT_EQ(Replace("LIST.HOL", "LIST.DAT"), DosError::kNone);
  EXPECT_EQ(ReadFile(Path("LIST.DAT")), "new");
  EXPECT_EQ(HeldUnnamedFiles(), before);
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

// A user who may write the directory swaps the name, back and forth, with a
// link of theirs to a set-uid program of root's (renameat2 RENAME_EXCHANGE)
// while root replaces the file: the new file takes the owner and mode of the
// file at the name, never the program's, and the name holds the old file or
// the new one, whichever way each replace went.
TEST_F(HostFilesTest, ASwapOfTheNameForALinkHandsOutNoPrivilege) {
  if (!Root()) GTEST_SKIP() << "needs root to own the set-uid program and plant the user's link";
  fs::create_directory(Path("bin"));
  const fs::path program = Path("bin/program");
  WriteFile(program, "root's program");
  ASSERT_EQ(chmod(program.c_str(), 04755), 0);
  const std::string list = Path("3RDPARTY.DAT").string();
  const std::string swap = Path("swap").string();
  constexpr int kRuns = 100;
  int set_id_runs = 0;  // runs that left a set-id file
  int wrong_owner = 0;  // runs that left the new list not the user's, or not 0664
  int strange = 0;      // runs that left at the name a file neither old nor new
  int replaced = 0;
  for (int run = 0; run < kRuns; ++run) {
    const std::string old_bytes = "old " + std::to_string(run);
    const std::string new_bytes = "new " + std::to_string(run);
    fs::remove(list);
    fs::remove(swap);
    WriteFile(list, old_bytes);
    ASSERT_EQ(chown(list.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(chmod(list.c_str(), 0664), 0);
    fs::create_symlink(program, swap);
    ASSERT_EQ(lchown(swap.c_str(), kOtherUser, kOtherGroup), 0);
    WriteFile(Path("3RDPARTY.HOL"), new_bytes);
    std::atomic<bool> stop = false;
    std::atomic<int> swaps = 0;
    std::thread swapper([&] {
      while (!stop) {
        if (renameat2(AT_FDCWD, list.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0) {
          ++swaps;
        }
      }
    });
    while (swaps == 0) std::this_thread::yield();
    if (Replace("3RDPARTY.HOL", "3RDPARTY.DAT") == DosError::kNone) ++replaced;
    stop = true;
    swapper.join();
    if (StatOf(list).link) {
      ASSERT_EQ(renameat2(AT_FDCWD, list.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE), 0);
    }
    bool set_id = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
      const Stat st = StatOf(entry.path());
      if (!st.link && (st.mode & 06000) != 0) set_id = true;
    }
    const std::string at_name = ReadFile(list);
    const Stat listed = StatOf(list);
    if (set_id) ++set_id_runs;
    if (at_name == new_bytes && (listed.owner != kOtherUser || listed.mode != 0664)) ++wrong_owner;
    if (at_name != old_bytes && at_name != new_bytes) ++strange;
    ASSERT_EQ(ReadFile(program), "root's program");
    ASSERT_EQ(StatOf(program).mode, 04755U);
    fs::remove(Path("3RDPARTY.HOL"));
  }
  RecordProperty("set_id_runs", set_id_runs);
  RecordProperty("replaced", replaced);
  EXPECT_EQ(set_id_runs, 0) << "of " << kRuns << " runs, " << replaced << " replaced";
  EXPECT_EQ(wrong_owner, 0);
  EXPECT_EQ(strange, 0);
}

// Only the permission bits are copied: a set-id or sticky bit of the old
// file (a group member's list of mode 4755) never reaches the new one.
TEST_F(HostFilesTest, SetIdAndStickyBitsAreNeverCopied) {
  struct Case {
    mode_t old_mode;
    mode_t new_mode;
  };
  const Case cases[] = {{04755, 0755}, {02775, 0775}, {06750, 0750}, {01777, 0777}, {0640, 0640}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old_mode);
    WriteFile(Path("3RDPARTY.DAT"), "old");
    if (Root()) {
      ASSERT_EQ(chown(Path("3RDPARTY.DAT").c_str(), kOtherUser, kOtherGroup), 0);
    }
    ASSERT_EQ(chmod(Path("3RDPARTY.DAT").c_str(), c.old_mode), 0);
    ASSERT_EQ(StatOf(Path("3RDPARTY.DAT")).mode, c.old_mode);
    WriteFile(Path("3RDPARTY.HOL"), "new");
    ASSERT_EQ(Replace("3RDPARTY.HOL", "3RDPARTY.DAT"), DosError::kNone);
    const Stat list = StatOf(Path("3RDPARTY.DAT"));
    EXPECT_EQ(list.mode, c.new_mode);
    if (Root()) {
      EXPECT_EQ(list.owner, kOtherUser);
    }
    EXPECT_EQ(ReadFile(Path("3RDPARTY.DAT")), "new");
  }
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
    std::uint16_t h = dos::kNoHandle;
    const DosResult result = dos::Open(c.name, c.mode, h);
    EXPECT_EQ(result.code, DosError::kAccessDenied);
    EXPECT_EQ(h, dos::kNoHandle);
    EXPECT_EQ(result.reason, c.reason);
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
    EXPECT_EQ(dos::Open(Name(c.link), dos::kAccessRead, h).code, c.expected);
    if (h != dos::kNoHandle) (void)dos::Close(h);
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

// The rule holds for every link on the way, not only the last: a directory
// link of the BBS user's into root's directory is refused, so is a link
// whose own text goes through it, and a directory link that leads nowhere
// leaves the path missing.
TEST_F(HostFilesTest, EveryLinkOnTheWayIsJudged) {
  if (!Root()) GTEST_SKIP() << "needs root to plant links of another user";
  fs::create_directory(Path("roots"));
  WriteFile(Path("roots/f"), "root's");
  fs::create_directory(Path("bbs"));
  WriteFile(Path("bbs/g"), "the bbs user's");
  ASSERT_EQ(chown(Path("bbs").c_str(), kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(chown(Path("bbs/g").c_str(), kOtherUser, kOtherGroup), 0);
  struct Link {
    const char* name;
    const char* text;
    uid_t owner;
  };
  for (const Link& link : {Link{"bbs-to-roots", "roots", kOtherUser},
                           Link{"bbs-to-bbs", "bbs", kOtherUser}, Link{"root-to-roots", "roots", 0},
                           Link{"through", "bbs-to-roots/f", 0}, Link{"nowhere", "none", 0}}) {
    fs::create_symlink(link.text, Path(link.name));
    ASSERT_EQ(lchown(Path(link.name).c_str(), link.owner, link.owner), 0);
  }
  const std::string refused_link =
      Path("bbs-to-roots").string() +
      ": symbolic link owned by uid 65534, leading to a directory of uid 0, not followed";
  struct Case {
    const char* name;
    DosError expected;
    std::string failure;  // the host's side: PATH: REASON
  };
  const Case cases[] = {
      {"bbs-to-roots/f", DosError::kAccessDenied, refused_link},
      {"BBS-TO-ROOTS\\F", DosError::kAccessDenied, refused_link},
      {"bbs-to-bbs/g", DosError::kNone, ""},
      {"root-to-roots/f", DosError::kNone, ""},
      {"through", DosError::kAccessDenied, refused_link},
      {"nowhere/f", DosError::kPathNotFound,
       Path("nowhere/f").string() + ": a directory on the way is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint16_t h = dos::kNoHandle;
    const DosResult failure = dos::Open(Name(c.name), dos::kAccessRead, h);
    EXPECT_EQ(failure.code, c.expected);
    if (h != dos::kNoHandle) (void)dos::Close(h);
    EXPECT_EQ(failure.path.empty() ? "" : failure.path + ": " + failure.reason, c.failure);
    EXPECT_EQ(failure.file_refused, c.expected == DosError::kAccessDenied);
  }
  // Nothing is made or replaced behind a refused link either.
  std::uint16_t h = dos::kNoHandle;
  EXPECT_EQ(dos::Create(Name("bbs-to-roots/new"), h).code, DosError::kAccessDenied);
  WriteFile(Path("new.hol"), "new");
  EXPECT_EQ(Replace("new.hol", "bbs-to-roots/f"), DosError::kAccessDenied);
  EXPECT_EQ(ReadFile(Path("roots/f")), "root's");
  EXPECT_FALSE(fs::exists(Path("roots/new")));
}

// Each component of a name, and of each link's text, is looked at once: a
// name through twice as many directory links costs twice as many calls.
TEST_F(HostFilesTest, ResolvingANameIsLinearInItsDepth) {
  test::FaultyFileSystem faulty;
  const auto calls_for_depth = [&](int depth) {
    const fs::path base = Path("depth" + std::to_string(depth));
    fs::path real = base;
    std::string name = base.string();
    for (int level = 0; level < depth; ++level) {
      fs::create_directories(real / "d");
      fs::create_symlink("d", real / "l");
      real /= "d";
      name += "/L";  // through the link, in another case
    }
    WriteFile(real / "file", "x");
    file_system_state.Host = &faulty;
    int before = 0;
    for (std::size_t k = 0; k < test::kFsOpCount; ++k) before += faulty.calls(test::FsOp(k));
    std::uint16_t h = dos::kNoHandle;
    EXPECT_EQ(dos::Open(name + "/FILE", dos::kAccessRead, h).code, DosError::kNone);
    int after = 0;
    for (std::size_t k = 0; k < test::kFsOpCount; ++k) after += faulty.calls(test::FsOp(k));
    (void)dos::Close(h);
    file_system_state.Host = nullptr;
    return after - before;
  };
  const int eight = calls_for_depth(8);
  const int sixteen = calls_for_depth(16);
  const int thirty_two = calls_for_depth(32);
  EXPECT_EQ(thirty_two - sixteen, 2 * (sixteen - eight));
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
  ASSERT_EQ(dos::Open(Name("LOGNOW.TXT"), dos::kAccessRead, h).code, DosError::kNone);
  std::int32_t at = 0;
  EXPECT_EQ(dos::Seek(h, 0, dos::kSeekEnd, at).code, DosError::kInvalidFunction);
  (void)dos::Close(h);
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
  // A report escaped where it was made is escaped once more where it is
  // written to standard error; the second pass leaves it as it is.
  for (const Case& c : cases) {
    EXPECT_EQ(StandardErrorLine(c.bytes), "vedadudu: " + c.shown + "\n");
    EXPECT_EQ(StandardErrorLine(c.shown), "vedadudu: " + c.shown + "\n");
  }
}

}  // namespace
}  // namespace vedadudu
