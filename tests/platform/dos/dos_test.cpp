/*
 * Checks the DOS file calls against real files in a temporary directory: the error number each
 * situation gives, the counts and positions handed back, and what is left on the disk afterwards.
 * Handles run from Open or Create through Read, Write, Seek and Commit to Close, after which the
 * number is refused. Host failures that are hard to provoke are injected by placing a
 * FaultyFileSystem in file_system_state.Host, the shared pointer the calls go through. The sharing
 * test opens one file twice within the process and looks at which pairs of modes get along.
 */
#include "platform/dos/dos.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/dos/faulty_file_system.h"
#include "test_support.h"

namespace vedadudu {
namespace {

using test::ProgramTest;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Keeps a test's files in its own directory; Name turns a leaf into the path given to the DOS
// calls, while dir.path() reaches the same file directly on the host.
class DosTest : public ProgramTest {
 protected:
  std::string Name(const std::string& leaf) const { return dir.prefix() + leaf; }
  // Removes the write bit for owner, group and others and leaves the remaining permissions alone,
  // so the file can still be read.
  void MakeReadOnly(const std::string& leaf) const {
    std::filesystem::permissions(dir.path() / leaf,
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
  }
  TempDir dir;
};

// The file has 11 bytes, so 5 back from the end is position 6 and the read gives "world". Writing
// HELLO from the start leaves the position at 5, and one step on makes it 6. The empty write then
// ends the file there, leaving "HELLO " with its space.
TEST_F(DosTest, OpenReadSeekWriteClose) {
  WriteFile(dir.path() / "a.txt", "hello world");
  std::uint16_t h = dos::kNoHandle;
  ASSERT_EQ(dos::Open(Name("A.TXT"), dos::kAccessReadWrite, h).code, DosError::kNone);
  EXPECT_GE(h, dos::kFirstHandle);
  std::int32_t at = 0;
  EXPECT_EQ(dos::Seek(h, -5, dos::kSeekEnd, at).code, DosError::kNone);
  EXPECT_EQ(at, 6);
  std::uint8_t buf[16];
  std::uint16_t n = 0;
  // Asking for 16 bytes with 5 left is no error; the count in n tells how much of the buffer is
  // filled.
  EXPECT_EQ(dos::Read(h, buf, 16, n).code, DosError::kNone);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "world");
  EXPECT_EQ(dos::Seek(h, 0, dos::kSeekStart, at).code, DosError::kNone);
  EXPECT_EQ(dos::Write(h, reinterpret_cast<const std::uint8_t*>("HELLO"), 5, n).code,
            DosError::kNone);
  EXPECT_EQ(dos::Seek(h, 1, dos::kSeekCurrent, at).code, DosError::kNone);
  EXPECT_EQ(at, 6);
  EXPECT_EQ(dos::Write(h, nullptr, 0, n).code, DosError::kNone);  // cuts the file here
  EXPECT_EQ(dos::Commit(h).code, DosError::kNone);
  EXPECT_EQ(dos::Close(h).code, DosError::kNone);
  EXPECT_EQ(ReadFile(dir.path() / "a.txt"), "HELLO ");
  // The first Close gave the handle up, so closing or seeking it again is an invalid handle.
  EXPECT_EQ(dos::Close(h).code, DosError::kInvalidHandle);
  EXPECT_EQ(dos::Seek(h, 0, dos::kSeekStart, at).code, DosError::kInvalidHandle);
}

// Works through refusals that must leave the disk as it was. The missing-file and
// missing-directory cases are kept apart, because DOS programs get a different number for each.
TEST_F(DosTest, ErrorNumbers) {
  WriteFile(dir.path() / "ro.txt", "x");
  WriteFile(dir.path() / "b.txt", "x");
  MakeReadOnly("ro.txt");
  std::filesystem::create_directory(dir.path() / "sub");
  std::uint16_t h = dos::kNoHandle;
  EXPECT_EQ(dos::Open(Name("none.txt"), dos::kAccessRead, h).code, DosError::kFileNotFound);
  // A failed open leaves no handle behind for the caller to close by mistake.
  EXPECT_EQ(h, dos::kNoHandle);
  EXPECT_EQ(dos::Open(Name("nodir\\a.txt"), dos::kAccessRead, h).code, DosError::kPathNotFound);
  EXPECT_EQ(dos::Open("", dos::kAccessRead, h).code, DosError::kFileNotFound);
  EXPECT_EQ(dos::Open(Name("SUB"), dos::kAccessRead, h).code, DosError::kAccessDenied);
  EXPECT_EQ(dos::Open(Name("ro.txt"), dos::kAccessWrite, h).code, DosError::kAccessDenied);
  // The access value 3 is refused with an error of its own, although the file exists and could be
  // opened.
  EXPECT_EQ(dos::Open(Name("b.txt"), 0x03, h).code, DosError::kInvalidAccess);
  EXPECT_EQ(dos::Create(Name("ro.txt"), h).code, DosError::kAccessDenied);
  EXPECT_EQ(dos::Create(Name("sub"), h).code, DosError::kAccessDenied);
  EXPECT_EQ(dos::Create(Name("nodir/x"), h).code, DosError::kPathNotFound);
  EXPECT_EQ(dos::Delete(Name("ro.txt")).code, DosError::kAccessDenied);
  EXPECT_EQ(dos::Delete(Name("sub")).code, DosError::kAccessDenied);
  EXPECT_EQ(dos::Delete(Name("none.txt")).code, DosError::kFileNotFound);
  EXPECT_EQ(dos::Delete(Name("nodir\\x")).code, DosError::kPathNotFound);
  // RO.TXT matches the existing ro.txt in spite of its case, so the rename is refused and b.txt
  // stays where it is.
  EXPECT_EQ(dos::Rename(Name("b.txt"), Name("RO.TXT")).code, DosError::kAccessDenied);
  EXPECT_EQ(dos::Rename(Name("none.txt"), Name("c.txt")).code, DosError::kFileNotFound);
  EXPECT_EQ(dos::Rename(Name("b.txt"), Name("nodir\\c.txt")).code, DosError::kPathNotFound);
  // A read-only file still reads, and nothing above touched it.
  EXPECT_EQ(dos::Open(Name("RO.TXT"), dos::kAccessRead, h).code, DosError::kNone);
  std::uint16_t n = 0;
  // The handle was opened for reading, so writing through it is denied; the two ReadFile checks
  // below confirm that no content changed.
  EXPECT_EQ(dos::Write(h, reinterpret_cast<const std::uint8_t*>("y"), 1, n).code,
            DosError::kAccessDenied);
  EXPECT_EQ(dos::Close(h).code, DosError::kNone);
  EXPECT_EQ(ReadFile(dir.path() / "ro.txt"), "x");
  EXPECT_EQ(ReadFile(dir.path() / "b.txt"), "x");
}

// The one table from errno to DOS error, for every errno the file calls can
// give; those without a DOS meaning of their own take the caller's fallback.
TEST(DosErrorTest, EveryErrnoOfTheFileCallsHasItsNumber) {
  struct Case {
    int err;
    DosError expected;
  };
  // No errno in the table maps to kDiskRead in its own right, so this result can only have come
  // from the fallback.
  constexpr DosError kFallback = DosError::kDiskRead;
  const Case cases[] = {
      {0, DosError::kNone},
      {ENOENT, DosError::kFileNotFound},
      {ENOTDIR, DosError::kPathNotFound},
      {ENAMETOOLONG, DosError::kPathNotFound},
      {ELOOP, DosError::kPathNotFound},
      {EMFILE, DosError::kTooManyOpenFiles},
      {ENFILE, DosError::kTooManyOpenFiles},
      {EACCES, DosError::kAccessDenied},
      {EPERM, DosError::kAccessDenied},
      {EISDIR, DosError::kAccessDenied},
      {EROFS, DosError::kAccessDenied},
      {EEXIST, DosError::kAccessDenied},
      {ENOTEMPTY, DosError::kAccessDenied},
      {ETXTBSY, DosError::kAccessDenied},
      {EMLINK, DosError::kAccessDenied},
      {ENXIO, DosError::kAccessDenied},
      {ENODEV, DosError::kAccessDenied},
      {ENOSYS, DosError::kInvalidFunction},
      {EOPNOTSUPP, DosError::kInvalidFunction},
      {EAGAIN, DosError::kSharingViolation},
      {EBUSY, DosError::kSharingViolation},
      {ENOLCK, DosError::kSharingBufferExceeded},
      {EBADF, DosError::kInvalidHandle},
      {EXDEV, DosError::kNotSameDevice},
      {ENOSPC, DosError::kDiskWrite},
      {EDQUOT, DosError::kDiskWrite},
      {EFBIG, DosError::kDiskWrite},
      {ENOMEM, DosError::kOutOfMemory},
      {EIO, kFallback},
      {EINVAL, kFallback},
      {EOVERFLOW, kFallback},
      {ESPIPE, kFallback},
      {EPIPE, kFallback},
      {EFAULT, kFallback},
      {EINTR, kFallback},
  };
  for (const Case& c : cases) {
    // strerrorname_np gives null for a number it has no name for, and the trace needs a string.
    SCOPED_TRACE(strerrorname_np(c.err) == nullptr ? "0" : strerrorname_np(c.err));
    EXPECT_EQ(DosErrorFromErrno(c.err, kFallback), c.expected);
  }
}

// No descriptor left is DOS's "too many open files" wherever the host says
// so: in the listing that finds a name's spelling (before, a missing path),
// in the open of the file, and in the open of its sharing markers.
TEST_F(DosTest, NoDescriptorLeftIsTooManyOpenFiles) {
  std::filesystem::create_directory(dir.path() / "lord");
  WriteFile(dir.path() / "lord" / "3rdparty.dat", "x");
  test::FaultyFileSystem faulty;
  file_system_state.Host = &faulty;
  // The index counts calls of op within one Open: 0 fails the first, 1 lets the first through and
  // fails the second.
  struct Case {
    const char* name;
    test::FsOp op;
    int index;
    std::string failed;  // the host path the failure names
  };
  const std::string lord = dir.prefix() + "lord";
  // LORD is not spelled as on the disk, so its parent is listed, and that listing fails. In the
  // second row lord exists as spelled and only the file name needs a listing, so the failure is in
  // lord itself. The last two names match exactly; there the open of the file fails first, then
  // the open of its markers, and both report the file's path.
  const Case cases[] = {
      {"LORD\\3rdparty.dat", test::FsOp::kListDirectory, 0, dir.path().string()},
      {"lord\\3RDPARTY.DAT", test::FsOp::kListDirectory, 0, lord},
      {"lord\\3rdparty.dat", test::FsOp::kOpen, 0, lord + "/3rdparty.dat"},
      {"lord\\3rdparty.dat", test::FsOp::kOpen, 1, lord + "/3rdparty.dat"},
  };
  // EMFILE is the limit of the process and ENFILE that of the whole system; a DOS program sees the
  // same error for both.
  for (const int err : {EMFILE, ENFILE}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + test::FsOpName(c.op).data() + " " +
                   std::to_string(c.index) + " " + strerrorname_np(err));
      // The call counter runs on through the loops, so the failing call is given relative to the
      // count so far.
      faulty.FailOnce(c.op, faulty.calls(c.op) + c.index, err);
      std::uint16_t h = dos::kNoHandle;
      const DosResult result = dos::Open(Name(c.name), dos::kAccessRead, h);
      EXPECT_EQ(result.code, DosError::kTooManyOpenFiles);
      // Makes sure the planned failure was reached, so that the error cannot have come from
      // somewhere else.
      EXPECT_TRUE(faulty.fault_fired());
      EXPECT_EQ(h, dos::kNoHandle);
      EXPECT_EQ(result.path, c.failed);
    }
  }
  // The injector is a local of this test, so the shared pointer to it is cleared before it goes
  // away.
  file_system_state.Host = nullptr;
}

// Create finds a.txt under the name A.TXT and empties it without changing its spelling. Rename
// gives the file the spelling the program asked for, B.TXT, and Delete finds it again as b.txt.
TEST_F(DosTest, CreateEmptiesAndRenameMoves) {
  WriteFile(dir.path() / "a.txt", "old");
  std::uint16_t h = dos::kNoHandle;
  ASSERT_EQ(dos::Create(Name("A.TXT"), h).code, DosError::kNone);
  EXPECT_EQ(dos::Close(h).code, DosError::kNone);
  EXPECT_EQ(ReadFile(dir.path() / "a.txt"), "");
  EXPECT_EQ(dos::Rename(Name("A.TXT"), Name("B.TXT")).code, DosError::kNone);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "B.TXT"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.txt"));
  EXPECT_EQ(dos::Delete(Name("b.txt")).code, DosError::kNone);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "B.TXT"));
}

TEST_F(DosTest, ShortWriteAndFullDiskAre101) {
  test::FaultyFileSystem faulty;
  file_system_state.Host = &faulty;
  std::uint16_t h = dos::kNoHandle;
  ASSERT_EQ(dos::Create(Name("a.txt"), h).code, DosError::kNone);
  // Only 3 of the 6 bytes fit, so the write fails and n still tells the caller that 3 went out.
  faulty.write_budget = 3;
  std::uint16_t n = 0;
  EXPECT_EQ(dos::Write(h, reinterpret_cast<const std::uint8_t*>("abcdef"), 6, n).code,
            DosError::kDiskWrite);
  EXPECT_EQ(n, 3);
  // The budget is raised well above the one byte written next, so that failure comes from the
  // injected errno and not from a full disk.
  faulty.write_budget = 100;
  faulty.write_errno = EIO;
  EXPECT_EQ(dos::Write(h, reinterpret_cast<const std::uint8_t*>("x"), 1, n).code,
            DosError::kDiskWrite);
  faulty.read_errno = EIO;
  std::uint8_t buf[4];
  std::int32_t at = 0;
  // Goes back to the start, where the 3 written bytes are, so that the read fails by its injected
  // error and not for lack of data.
  EXPECT_EQ(dos::Seek(h, 0, dos::kSeekStart, at).code, DosError::kNone);
  EXPECT_EQ(dos::Read(h, buf, 4, n).code, DosError::kDiskRead);
  EXPECT_EQ(n, 0);
  faulty.sync_errno = EIO;
  EXPECT_EQ(dos::Commit(h).code, DosError::kDiskWrite);
  faulty.close_errno = EIO;
  EXPECT_EQ(dos::Close(h).code, DosError::kDiskWrite);
  EXPECT_EQ(dos::Close(h).code, DosError::kInvalidHandle);  // released all the same
}

// Version answers from dos_state, so a replacement shows at the next call.
TEST_F(DosTest, VersionIsFiveUnlessReplaced) {
  EXPECT_EQ(dos::Version().major, 5);
  EXPECT_EQ(dos::Version().minor, 0);
  dos::dos_state.Version = {3, 30};
  EXPECT_EQ(dos::Version().major, 3);
  EXPECT_EQ(dos::Version().minor, 30);
}

// Sharing between handles of one process: every open is its own party.
TEST_F(DosTest, SharingModesBetweenHandles) {
  WriteFile(dir.path() / "s.txt", "x");
  // Both modes combine what an open wants to do with what it denies to others, and expected is the
  // result of the second open while the first is still held.
  struct Case {
    std::uint8_t first;
    std::uint8_t second;
    DosError expected;
  };
  // The check runs both ways. A first open that denies writing lets a reader in and stops a
  // writer; one that denies reading does the reverse. Two opens in compatibility mode get along
  // even when the second wants to write.
  const Case cases[] = {
      {dos::kAccessRead | dos::kShareDenyNone, dos::kAccessReadWrite | dos::kShareDenyNone,
       DosError::kNone},
      {dos::kAccessRead | dos::kShareDenyAll, dos::kAccessRead | dos::kShareDenyNone,
       DosError::kSharingViolation},
      {dos::kAccessRead | dos::kShareDenyWrite, dos::kAccessRead | dos::kShareDenyNone,
       DosError::kNone},
      {dos::kAccessRead | dos::kShareDenyWrite, dos::kAccessWrite | dos::kShareDenyNone,
       DosError::kSharingViolation},
      {dos::kAccessRead | dos::kShareDenyRead, dos::kAccessRead | dos::kShareDenyNone,
       DosError::kSharingViolation},
      {dos::kAccessRead | dos::kShareDenyRead, dos::kAccessWrite | dos::kShareDenyNone,
       DosError::kNone},
      // An open that would deny what an earlier open has.
      {dos::kAccessWrite | dos::kShareDenyNone, dos::kAccessRead | dos::kShareDenyWrite,
       DosError::kSharingViolation},
      {dos::kAccessRead | dos::kShareCompatibility,
       dos::kAccessReadWrite | dos::kShareCompatibility, DosError::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
    std::uint16_t first = dos::kNoHandle;
    std::uint16_t second = dos::kNoHandle;
    ASSERT_EQ(dos::Open(Name("s.txt"), c.first, first).code, DosError::kNone);
    EXPECT_EQ(dos::Open(Name("s.txt"), c.second, second).code, c.expected);
    // Deletion is refused while the first handle is open, whatever became of the second, and so
    // the file is still there for the next round.
    EXPECT_EQ(dos::Delete(Name("s.txt")).code, DosError::kSharingViolation);  // in use
    (void)dos::Close(first);
    // A refused open leaves kNoHandle, so there is a second handle to close only in the rows that
    // allow it.
    if (second != dos::kNoHandle) (void)dos::Close(second);
  }
  // All closed: nothing is left holding the file.
  std::uint16_t h = dos::kNoHandle;
  // An open that denies everything to others would fail if a handle or marker from the rounds
  // above were still in place.
  ASSERT_EQ(dos::Open(Name("s.txt"), dos::kAccessRead | dos::kShareDenyAll, h).code,
            DosError::kNone);
  (void)dos::Close(h);
  EXPECT_EQ(dos::Delete(Name("s.txt")).code, DosError::kNone);
}

}  // namespace
}  // namespace vedadudu
