#include "platform/dos/dos_names.h"

#include <filesystem>

#include "platform/dos/dos.h"
#include "platform/dos/faulty_file_system.h"
#include "platform/dos/file_system.h"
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

// Within a flow each directory is listed once; what another program makes
// or removes meanwhile is still seen, and the program's own files are found
// as it made them.
TEST_F(DosNamesTest, AFlowListsADirectoryOnceAndSeesOtherPrograms) {
  WriteFile(dir.path() / "a.dat", "a");
  WriteFile(dir.path() / "B.DAT", "b");
  test::FaultyFileSystem faulty;
  int listings = 0;
  faulty.on_call = [&](test::FsOp op, const std::string& path) {
    if (op == test::FsOp::kListDirectory && path == dir.path().string()) ++listings;
  };
  file_system_state.Host = &faulty;
  const auto path_of = [&](const std::string& name) { return ResolveDosName(dir.prefix() + name); };
  {
    const KeptListings flow;
    EXPECT_EQ(path_of("A.DAT").path, dir.prefix() + "a.dat");
    EXPECT_EQ(path_of("b.dat").path, dir.prefix() + "B.DAT");
    EXPECT_EQ(path_of("a.DAT").status, NameStatus::kFound);
    EXPECT_EQ(listings, 1);

    // Another program's files: one made is found, one removed is gone.
    WriteFile(dir.path() / "c.DAT", "c");
    EXPECT_EQ(path_of("C.DAT").path, dir.prefix() + "c.DAT");
    std::filesystem::remove(dir.path() / "a.dat");
    EXPECT_EQ(path_of("A.DAT").status, NameStatus::kLeafMissing);
    // A second spelling made meanwhile waits for the next flow: the flow
    // goes on with the file it found.
    WriteFile(dir.path() / "C.DAT", "second");
    EXPECT_EQ(path_of("c.dat").path, dir.prefix() + "c.DAT");

    // The program's own creation, rename and erasure are found as they
    // left the directory, without listing it again.
    const auto unlisted = [&](const std::string& name) {
      const int before = listings;
      const HostName host = path_of(name);
      EXPECT_EQ(listings, before) << name;
      return host;
    };
    std::uint16_t handle = dos::kNoHandle;
    ASSERT_EQ(dos::Create(dir.prefix() + "NEW.DAT", handle).code, DosError::kNone);
    ASSERT_EQ(dos::Close(handle).code, DosError::kNone);
    EXPECT_EQ(unlisted("new.dat").path, dir.prefix() + "NEW.DAT");
    ASSERT_EQ(dos::Rename(dir.prefix() + "NEW.DAT", dir.prefix() + "OLD.DAT").code,
              DosError::kNone);
    EXPECT_EQ(unlisted("Old.Dat").path, dir.prefix() + "OLD.DAT");
    ASSERT_EQ(dos::Delete(dir.prefix() + "B.DAT").code, DosError::kNone);
    // Names now missing are looked for afresh, and stay missing.
    EXPECT_EQ(path_of("NEW.DAT").status, NameStatus::kLeafMissing);
    EXPECT_EQ(path_of("b.dat").status, NameStatus::kLeafMissing);
  }
  // The next flow lists afresh and takes the first spelling in byte order.
  EXPECT_EQ(path_of("c.dat").path, dir.prefix() + "C.DAT");
  file_system_state.Host = nullptr;
}

// The other spellings of each component, beside the one the name takes: a
// directory on the way counts only other directories, a missing last
// component none.
TEST_F(DosNamesTest, OtherSpellingsNameEachComponentsOthersAndTheOneTaken) {
  namespace fs = std::filesystem;
  fs::create_directories(dir.path() / "lord");
  fs::create_directories(dir.path() / "LORD" / "sub");
  WriteFile(dir.path() / "Lord", "a file, not a directory");
  WriteFile(dir.path() / "LORD" / "3RDPARTY.DAT", "a");
  WriteFile(dir.path() / "LORD" / "3rdparty.dat", "b");
  const std::string p = dir.prefix();
  struct Choice {
    std::string used;
    std::string other;
    bool directory;
  };
  struct Case {
    std::string name;
    std::vector<Choice> choices;
  };
  const Case cases[] = {
      // "lord" exists as spelled on the way; no list in it.
      {p + "lord\\3rdparty.dat", {{p + "lord", p + "LORD", true}}},
      {"C:" + p + "LORD\\3rdparty.dat",
       {{p + "LORD", p + "lord", true}, {p + "LORD/3RDPARTY.DAT", p + "LORD/3rdparty.dat", false}}},
      // Not as spelled: the first in byte order; the file Lord is no
      // directory, and "." is no name of its own.
      {p + "lORD\\.\\SUB\\", {{p + "LORD", p + "lord", true}}},
      {p + "nowhere\\3RDPARTY.DAT", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SpellingChoice> choices = OtherSpellings(c.name);
    ASSERT_EQ(choices.size(), c.choices.size());
    for (std::size_t i = 0; i < choices.size(); ++i) {
      EXPECT_EQ(choices[i].used, c.choices[i].used);
      EXPECT_EQ(choices[i].others, std::vector<std::string>{c.choices[i].other});
      EXPECT_EQ(choices[i].directory, c.choices[i].directory);
    }
  }
}

}  // namespace
}  // namespace vedadudu
