#include "platform/dos/dos_names.h"

#include <filesystem>

#include "test_support.h"

namespace vedadudu {
namespace {

using test::ProgramTest;
using test::TempDir;
using test::WriteFile;

class DosNamesTest : public ProgramTest {
 protected:
  TempDir dir;
};

TEST_F(DosNamesTest, LettersMatchWithoutRegardToCaseComponentByComponent) {
  std::filesystem::create_directory(dir.path() / "lord");
  WriteFile(dir.path() / "lord" / "3rdParty.dat", "x");
  // A drive letter stands for the root; both separators work.
  const HostName host = ResolveDosName("C:" + dir.prefix() + "LORD\\3RDPARTY.DAT");
  EXPECT_EQ(host.status, NameStatus::kFound);
  EXPECT_EQ(host.path, dir.prefix() + "lord/3rdParty.dat");
}

// Every spelling of a file name finds the same file: the first in byte
// order. A directory on the way is taken as spelled when it exists so.
TEST_F(DosNamesTest, EverySpellingFindsTheFirstInByteOrder) {
  WriteFile(dir.path() / "bar.txt", "a");
  WriteFile(dir.path() / "Bar.txt", "b");
  WriteFile(dir.path() / "BAR.txt", "c");
  for (const char* spelling : {"bar.txt", "Bar.txt", "BAR.TXT", "bAR.TXT"}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(ResolveDosName(dir.prefix() + spelling).path, dir.prefix() + "BAR.txt");
  }
  std::filesystem::create_directory(dir.path() / "lord");
  std::filesystem::create_directory(dir.path() / "LORD");
  EXPECT_EQ(ResolveDosName(dir.prefix() + "lord/x").path, dir.prefix() + "lord/x");
  EXPECT_EQ(ResolveDosName(dir.prefix() + "Lord/x").path, dir.prefix() + "LORD/x");
}

TEST_F(DosNamesTest, OnlyAsciiLettersFoldCase) {
  WriteFile(dir.path() / "\x84.txt", "x");  // code page 437 a-umlaut: no case here
  EXPECT_EQ(ResolveDosName(dir.prefix() + "\x8E.TXT").status, NameStatus::kLeafMissing);
}

TEST_F(DosNamesTest, StatusTellsAMissingFileFromAMissingDirectory) {
  WriteFile(dir.path() / "file", "x");
  EXPECT_EQ(ResolveDosName(dir.prefix() + "none.txt").status, NameStatus::kLeafMissing);
  EXPECT_EQ(ResolveDosName(dir.prefix() + "nodir\\x.txt").status, NameStatus::kPathMissing);
  EXPECT_EQ(ResolveDosName(dir.prefix() + "file\\x.txt").status, NameStatus::kPathMissing);
  EXPECT_EQ(ResolveDosName("").status, NameStatus::kEmpty);
}

TEST_F(DosNamesTest, NameWithoutDirectoryIsRelativeToTheCurrentDirectory) {
  WriteFile(dir.path() / "HooPalay.dat", "x");
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const HostName host = ResolveDosName("HOOPALAY.DAT");
  std::filesystem::current_path(saved);
  EXPECT_EQ(host.status, NameStatus::kFound);
  EXPECT_EQ(host.path, "HooPalay.dat");
}

TEST_F(DosNamesTest, UnseenNameKeepsTheProgramsSpellingSeenNameTheHosts) {
  EXPECT_EQ(ResolveDosName(dir.prefix() + "NEW.TXT").path, dir.prefix() + "NEW.TXT");
  WriteFile(dir.path() / "bar.txt", "x");
  ResolveDosName(dir.prefix() + "BAR.TXT");
  std::filesystem::remove(dir.path() / "bar.txt");
  const HostName again = ResolveDosName(dir.prefix() + "Bar.Txt");
  EXPECT_EQ(again.status, NameStatus::kLeafMissing);
  EXPECT_EQ(again.path, dir.prefix() + "bar.txt");
}

}  // namespace
}  // namespace vedadudu
