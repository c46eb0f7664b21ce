/*
 * Exercises text files opened through the sharing layer: where an append starts, which open mode
 * byte is chosen, and how failures turn into the pending I/O error. ShareAssign ties a name to a
 * record, and the ordinary text calls then open, use and close it. Device failures come from a
 * file system double put in place of the host's. The last tests fork a child that holds a file
 * open or locked, because sharing conflicts need a second process.
 */
#include "files/share_device.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "files/file_probes.h"
#include "files/share_device_detail.h"
#include "platform/dos/dos.h"
#include "platform/dos/faulty_file_system.h"
#include "platform/dos/io_error.h"
#include "platform/dos/text_file.h"
#include "test_support.h"

namespace vedadudu {
namespace {

using test::ProgramTest;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

class ShareDeviceTest : public ProgramTest {
 protected:
  // A name as the program would pass it to DOS. Its case may differ from the file on the host, as
  // when t.txt is reopened as T.TXT.
  std::string Name(const std::string& leaf) const { return dir.prefix() + leaf; }
  TempDir dir;
};

// Builds size letters running A to Z over and over, with Ctrl-Z at the given indexes, which must
// be below size. The varied letters make a write at the wrong position show up in the comparison.
std::string WithCtrlZAt(std::size_t size, std::initializer_list<std::size_t> at) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>('A' + i % 26);
  for (const std::size_t i : at) bytes[i] = '\x1A';
  return bytes;
}

TEST_F(ShareDeviceTest, AppendStartsAtTheFirstCtrlZOfTheLastBlock) {
  struct Case {
    const char* what;
    std::string bytes;
    std::int32_t offset;
  };
  // Blocks are 128 bytes counted from the start of the file. With 300 bytes the last one starts at
  // 256, so a Ctrl-Z at 260 is found but one at 200 is not, and the text goes to the end. With
  // exactly 256 bytes the last block is the full one from 128, not an empty one at 256.
  const Case cases[] = {
      {"empty", "", 0},
      {"300 bytes, no Ctrl-Z", WithCtrlZAt(300, {}), 300},
      {"Ctrl-Z at 260 and 280", WithCtrlZAt(300, {260, 280}), 260},
      {"Ctrl-Z only at 200", WithCtrlZAt(300, {200}), 300},
      {"256 bytes, last block starts at 128", WithCtrlZAt(256, {130}), 130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir.path() / "f.txt", c.bytes);
    // The text goes in at the append position; the file is not shortened.
    TextRec f;
    ShareAssign(f, Name("f.txt"));
    TextAppend(f);
    EXPECT_EQ(f.mode, kFmOutput);
    TextWrite(f, "new");
    TextClose(f);
    std::string expected = c.bytes;
    // At offset 260 this overwrites bytes 260 to 262 and keeps the tail, including the second
    // Ctrl-Z at 280. At offset 300 or in the empty file nothing is left to replace, so the text is
    // simply added.
    expected.replace(static_cast<std::size_t>(c.offset), 3, "new");
    EXPECT_EQ(ReadFile(dir.path() / "f.txt"), expected);
  }
}

TEST_F(ShareDeviceTest, AppendingToAMissingFileCreatesIt) {
  TextRec f;
  ShareAssign(f, Name("NEW.TXT"));
  TextAppend(f);
  TextWriteLn(f, "first");
  TextClose(f);
  EXPECT_EQ(ReadFile(dir.path() / "NEW.TXT"), "first\r\n");
  EXPECT_EQ(share_state.FileOpenMode, 0x02);
}

TEST_F(ShareDeviceTest, ReadsAndRewritesThroughTheLayer) {
  TextRec out;
  ShareAssign(out, Name("t.txt"));
  TextRewrite(out);
  // 130 characters do not fit in one 128-byte block, so the line has to survive being split on the
  // way out and back in.
  TextWriteLn(out, std::string(130, 'x'));
  TextWriteLn(out, "two");
  TextClose(out);
  TextRec in;
  ShareAssign(in, Name("T.TXT"));
  TextReset(in);
  EXPECT_EQ(TextReadLn(in).str(), std::string(130, 'x'));
  EXPECT_EQ(TextReadLn(in), "two");
  EXPECT_TRUE(TextEof(in));
  TextClose(in);
  EXPECT_EQ(in.mode, kFmClosed);
  EXPECT_FALSE(IoPending());
}

TEST_F(ShareDeviceTest, SetShareModeFollowsTheDosVersion) {
  struct Case {
    int kind;
    std::uint8_t dos3;
    std::uint8_t dos2;
  };
  // The DOS 2 byte is the DOS 3 byte without its sharing bits, which DOS knows only from version 3
  // on: 0x41 becomes 0x01 and 0x20 becomes 0x00. Kind 2 has no sharing bits, so it is the same in
  // both.
  const Case cases[] = {
      {0, 0x20, 0x00}, {1, 0x11, 0x01}, {2, 0x02, 0x02}, {3, 0x40, 0x00}, {4, 0x41, 0x01}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    dos::dos_state.Version = {3, 30};
    share_detail::SetShareMode(c.kind);
    EXPECT_EQ(share_state.FileOpenMode, c.dos3);
    dos::dos_state.Version = {2, 11};
    share_detail::SetShareMode(c.kind);
    EXPECT_EQ(share_state.FileOpenMode, c.dos2);
  }
  for (const int kind : {7, -1, 5}) {
    // None of the valid kinds yields 0x55, so finding it again proves that a kind outside 0 to 4
    // leaves the byte alone.
    share_state.FileOpenMode = 0x55;
    share_detail::SetShareMode(kind);
    EXPECT_EQ(share_state.FileOpenMode, 0x55);
  }
}

TEST_F(ShareDeviceTest, OpenFailureBecomesThePendingErrorAndTheRecordStaysClosed) {
  const IoCheckOff check_off;
  TextRec f;
  ShareAssign(f, Name("nodir\\x.txt"));
  TextReset(f);
  EXPECT_EQ(TakeIoResult(), DosError::kPathNotFound);
  // The layer's own record of the error is still there after the pending one has been taken.
  EXPECT_EQ(share_state.ShareDosError.code, DosError::kPathNotFound);
  EXPECT_EQ(f.mode, kFmClosed);
  EXPECT_EQ(f.handle, dos::kNoHandle);
  TextAppend(f);  // the open and the create both fail
  EXPECT_EQ(TakeIoResult(), DosError::kPathNotFound);
  EXPECT_EQ(share_state.FileOpenMode, 0x02);
}

TEST_F(ShareDeviceTest, LongNamesReachDosWhole) {
  // The directory part reaches at least 100 characters, and the 12 of the file name make 112 or
  // more.
  std::string path = dir.prefix();
  while (path.size() < 100) path += "long-directory-name/";
  std::filesystem::create_directories(path);
  const std::string name = path + "3RDPARTY.DAT";
  WriteFile(name, "x\r\n");
  TextRec f;
  ShareAssign(f, name);
  EXPECT_EQ(f.name, name);
  TextReset(f);
  EXPECT_EQ(TextReadLn(f), "x");
  TextClose(f);
}

TEST_F(ShareDeviceTest, DeviceFailuresAreReported) {
  test::FaultyFileSystem faulty;
  file_system_state.Host = &faulty;
  WriteFile(dir.path() / "f.txt", WithCtrlZAt(300, {260}));
  const IoCheckOff check_off;
  {
    // A failed read while looking for the append position fails the append.
    faulty.read_errno = EIO;
    TextRec f;
    ShareAssign(f, Name("f.txt"));
    TextAppend(f);
    EXPECT_EQ(TakeIoResult(), DosError::kDiskRead);
    EXPECT_EQ(f.mode, kFmClosed);
    EXPECT_TRUE(!dos::dos_state.Files[0].host.is_open());  // the handle was given back
    // A failed read delivers nothing.
    faulty.read_errno = 0;
    TextReset(f);
    // The fault is switched on only after the reset has succeeded, so that it hits the read and
    // not the open.
    faulty.read_errno = EIO;
    EXPECT_EQ(TextReadLn(f), "");
    EXPECT_EQ(TakeIoResult(), DosError::kDiskRead);
    faulty.read_errno = 0;
    TextClose(f);
  }
  {
    // A short write is 101.
    TextRec f;
    ShareAssign(f, Name("f.txt"));
    TextRewrite(f);
    // Of the 200 characters 10 reach the file before the write fails, and those 10 are what the
    // final check finds. The write error is taken before the close, so the second result belongs
    // to the close alone.
    faulty.write_budget = 10;
    TextWrite(f, std::string(200, 'y'));
    EXPECT_EQ(TakeIoResult(), DosError::kDiskWrite);
    faulty.close_errno = EIO;
    TextClose(f);
    EXPECT_EQ(TakeIoResult(), DosError::kDiskWrite);
  }
  EXPECT_EQ(ReadFile(dir.path() / "f.txt"), std::string(10, 'y'));
}

// A child process does `hold` (opens or locks a file) and keeps what it did
// until the object ends, while the parent works on the file; held() tells
// whether the child succeeded.
class AnotherProcess {
 public:
  // Returns only after the child has reported, so the caller can rely on the hold being in place.
  // A fork is needed because POSIX record locks belong to a process and never conflict with its
  // own requests.
  explicit AnotherProcess(const std::function<bool()>& hold) {
    int ready[2];
    int done[2];
    if (pipe(ready) != 0 || pipe(done) != 0) throw std::runtime_error("pipe");
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      close(done[1]);  // so that the parent's close is the end of `done`
      const char result = hold() ? 'y' : 'n';
      (void)!write(ready[1], &result, 1);
      char ignored = 0;
      (void)!read(done[0], &ignored, 1);
      // Leaves without running the test program's exit handlers or flushing its copied output
      // buffers, and keeps the child from going on with the test.
      _exit(0);
    }
    // With this copy closed, a child that dies before reporting ends the pipe. The read below then
    // returns 0 and held() is false instead of the parent waiting forever.
    close(ready[1]);
    close(done[0]);
    done_ = done[1];
    char result = 0;
    held_ = read(ready[0], &result, 1) == 1 && result == 'y';
    close(ready[0]);
  }
  // Closing the pipe must come first: it ends the child's read, whereas waiting first would hang.
  // Once waitpid returns, the system has dropped the child's open files and locks, so the file is
  // free again.
  ~AnotherProcess() {
    close(done_);
    int status = 0;
    waitpid(child_, &status, 0);
  }
  // A copy would close the same pipe end and wait for the same child a second time.
  AnotherProcess(const AnotherProcess&) = delete;
  AnotherProcess& operator=(const AnotherProcess&) = delete;
  [[nodiscard]] bool held() const { return held_; }

 private:
  pid_t child_ = -1;
  int done_ = -1;
  bool held_ = false;
};

// The child holds the file open through DOS with a sharing byte.
bool OpenThroughDos(const std::string& name, std::uint8_t mode) {
  // The handle is not closed, so the sharing claim lasts until the child exits.
  std::uint16_t h = dos::kNoHandle;
  return dos::Open(name, mode, h).ok();
}

TEST_F(ShareDeviceTest, FileExistsHonoursAnotherProcessesSharingMode) {
  WriteFile(dir.path() / "lord.exe", "MZ");
  struct Case {
    const char* what;
    std::uint8_t mode;
    bool exists;
  };
  // FileExists needs to be able to read the file: a holder that denies reading makes an existing
  // file count as absent, while one that denies writing does not matter.
  const Case cases[] = {
      {"deny read", dos::kAccessRead | dos::kShareDenyRead, false},
      {"exclusive", dos::kAccessReadWrite | dos::kShareDenyAll, false},
      {"deny write", dos::kAccessRead | dos::kShareDenyWrite, true},
      {"deny none", dos::kAccessReadWrite | dos::kShareDenyNone, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      const AnotherProcess holder([&] { return OpenThroughDos(Name("lord.exe"), c.mode); });
      ASSERT_TRUE(holder.held());
      EXPECT_EQ(FileExists(Name("LORD.EXE")), c.exists);
      EXPECT_FALSE(IoPending());
      EXPECT_EQ(share_state.FileOpenMode, 0x02);
    }
    EXPECT_TRUE(FileExists(Name("LORD.EXE")));  // released when the holder ends
  }
}

// The child knows nothing of DOS sharing: it holds a POSIX record lock over
// the whole file.
enum class LockHow { kFcntlShared, kFcntlExclusive, kLockf };
// The descriptor stays open on success, since closing it would drop the lock at once. A shared
// lock needs a readable descriptor, an exclusive one or lockf a writable one. Neither call waits:
// a lock that cannot be had gives false.
bool LockWholeFile(const std::string& path, LockHow how) {
  const int fd = open(path.c_str(), how == LockHow::kFcntlShared ? O_RDONLY : O_RDWR);
  bool locked = false;
  if (how == LockHow::kLockf) {
    locked = fd >= 0 && lockf(fd, F_TLOCK, 0) == 0;
  } else {
    // The zeroed start and length mean from the first byte to the end of the file, however long it
    // grows.
    struct flock lock {};
    lock.l_type = how == LockHow::kFcntlShared ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    locked = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0;
  }
  return locked;
}

// Such a lock counts as what it means: a shared lock denies writing only, an
// exclusive one (lockf's is always exclusive) denies everything. Either
// keeps the file from being erased.
TEST_F(ShareDeviceTest, ForeignLocksCountAsWhatTheyMean) {
  WriteFile(dir.path() / "LORD.EXE", "MZ");
  using How = LockHow;
  struct Case {
    const char* what;
    How how;
    bool exists;
    DosError write;
  };
  const Case cases[] = {
      {"fcntl shared", How::kFcntlShared, true, DosError::kSharingViolation},
      {"fcntl exclusive", How::kFcntlExclusive, false, DosError::kSharingViolation},
      {"lockf", How::kLockf, false, DosError::kSharingViolation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      const AnotherProcess holder(
          [&] { return LockWholeFile((dir.path() / "LORD.EXE").string(), c.how); });
      ASSERT_TRUE(holder.held());
      EXPECT_EQ(FileExists(Name("lord.exe")), c.exists);
      std::uint16_t h = dos::kNoHandle;
      // The open asks for write access and itself denies nothing, so the refusal comes from the
      // lock alone, even from a shared one that lets FileExists answer true.
      EXPECT_EQ(dos::Open(Name("lord.exe"), dos::kAccessReadWrite | dos::kShareDenyNone, h).code,
                c.write);
      const DosResult erased = dos::Delete(Name("lord.exe"));
      EXPECT_EQ(erased.code, DosError::kSharingViolation);
      EXPECT_EQ(erased.reason, "locked by another program (a POSIX record lock)");
    }
    // This also shows that the refused erase left the file in place, which the next case depends
    // on.
    EXPECT_TRUE(FileExists(Name("LORD.EXE")));  // released when the holder ends
  }
}

}  // namespace
}  // namespace vedadudu
