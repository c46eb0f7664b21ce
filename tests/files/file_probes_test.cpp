/*
 * Checks two file operations against a temporary directory: asking whether a file exists, and
 * deleting it if it can be deleted. Names go in with DOS spelling and the outcome is read back
 * through the host file system. The last two tests follow the pending I/O error, shared state that
 * outlives a call: a failed erase leaves it behind, and a later console write or probe meets it.
 */
#include "files/file_probes.h"

#include <filesystem>
#include <string>

#include "files/share_device.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/io_error.h"
#include "platform/program_end.h"
#include "test_support.h"

namespace vedadudu {
namespace {

using test::ProgramTest;
using test::ReadFile;
using test::RowTrimmed;
using test::TempDir;
using test::WriteFile;

class FileProbesTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    WriteFile(dir.path() / "file.txt", "x");
    WriteFile(dir.path() / "ro.txt", "x");
    std::filesystem::permissions(dir.path() / "ro.txt", std::filesystem::perms::owner_read);
    std::filesystem::create_directory(dir.path() / "sub");
    // The directory part is padded and cut to 107 characters, and the 13 of "/HOOPALAY.DAT" bring
    // it to 120. The temporary prefix must fit in those 107, or the cut would lead out of dir.
    long_path = dir.prefix();
    while (long_path.size() < 107) long_path += "deep/";
    long_path.resize(107);
    long_path += "/HOOPALAY.DAT";  // 120 characters
    std::filesystem::create_directories(std::filesystem::path(long_path).parent_path());
    WriteFile(long_path, "x");
  }
  std::string Name(const std::string& leaf) const { return dir.prefix() + leaf; }
  TempDir dir;
  std::string long_path;
};

TEST_F(FileProbesTest, FileExistsAnswersWithoutLeavingAnError) {
  ASSERT_EQ(long_path.size(), 120u);
  struct Case {
    std::string path;
    bool exists;
  };
  const Case cases[] = {
      {Name("FILE.TXT"), true},  {Name("ro.txt"), true},
      {Name("none.txt"), false}, {Name("nodir\\file.txt"), false},
      {Name("sub"), false},      {"", false},
      {long_path, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    share_state.FileOpenMode = 0x02;
    EXPECT_EQ(FileExists(c.path), c.exists);
    EXPECT_FALSE(IoPending());
    EXPECT_EQ(share_state.FileOpenMode, 0x02);
    // Nothing is left open.
    for (const dos::OpenFile& open : dos::dos_state.Files) EXPECT_FALSE(open.host.is_open());
  }
  EXPECT_EQ(ReadFile(dir.path() / "file.txt"), "x");
}

TEST_F(FileProbesTest, DeleteIfExistsRemovesWhatItCanAndIgnoresTheRest) {
  // The names that cannot be deleted come first, so the loop also shows that a miss does not stop
  // the later deletions.
  for (const std::string& path : {Name("none.txt"), Name("nodir\\x"), Name("SUB"), std::string(),
                                  long_path, Name("File.Txt")}) {
    SCOPED_TRACE(path);
    DeleteIfExists(path);
    EXPECT_FALSE(IoPending());
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "file.txt"));
  EXPECT_FALSE(std::filesystem::exists(long_path));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "sub"));
}

TEST_F(FileProbesTest, FailedEraseStaysPendingForTheNextCheckedWrite) {
  DeleteIfExists(Name("RO.TXT"));  // returns: the check is off inside
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "ro.txt"));
  EXPECT_EQ(io_state.Pending, DosError::kAccessDenied);
  const std::string message = "Runtime error 5 at erase " + Name("RO.TXT") + ".";
  try {
    // The leftover error surfaces here and ends the program with exit code 5. The report on row 1
    // has just the DOS name, while the exception's message adds the host name and the reason.
    ConWrite("`%Ok!");
    FAIL() << "the console write did not end the program";
  } catch (const ProgramEnd& end) {
    ConWriteEndReport(end);
    EXPECT_EQ(end.exit_code, 5);
    EXPECT_EQ(end.message, "Runtime error 5 at erase " + Name("RO.TXT") + ": " + Name("ro.txt") +
                               ": read-only (exit code 5)");
  }
  EXPECT_EQ(RowTrimmed(1), message);  // and the write itself drew nothing
}

TEST_F(FileProbesTest, PendingErrorIsNotTakenForTheProbesOwn) {
  const IoCheckOff check_off;
  SetIoError(DosError::kAccessDenied, "erase elsewhere");
  // The file is there, yet the answer is false while an older error is pending. That error and its
  // place must survive the probe.
  EXPECT_FALSE(FileExists(Name("file.txt")));
  EXPECT_EQ(io_state.Place, "erase elsewhere");
  EXPECT_EQ(TakeIoResult(), DosError::kAccessDenied);
}

}  // namespace
}  // namespace vedadudu
