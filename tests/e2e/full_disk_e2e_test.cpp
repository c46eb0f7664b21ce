// The real program on a real full file system: the LORD directory lies on a
// small tmpfs that is filled up before the program runs. Mounting needs root;
// elsewhere the tests are skipped with a message.
//
// tmpfs hands out whole pages, so the host files are laid out in pages: a
// write that stays inside a file's last page always succeeds, and one that
// needs a new page fails once none is free (a write that needs a new page
// part-way is cut short there).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e_support.h"
#include "pty_harness.h"

namespace vedadudu::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPage = 4096;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Lines of text, each ended by CR LF, padded with comment lines of `filler`
// to exactly `size` bytes.
std::string Padded(const std::string& lines, std::size_t size, const std::string& filler) {
  std::string text = lines;
  while (text.size() + filler.size() + 2 <= size) text += filler + "\r\n";
  const std::size_t rest = size - text.size();
  if (rest >= 2) text += std::string(rest - 2, ';') + "\r\n";
  return text;
}

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0)
      GTEST_SKIP() << "mounting a tmpfs needs root; the real full disk is not tried";
    addon_ = scratch_.path() / "hoopalay";
    lord_ = scratch_.path() / "lord";
    fs::create_directories(addon_);
    fs::create_directories(lord_);
    if (mount("tmpfs", lord_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
      GTEST_SKIP() << "mount of a tmpfs failed (" << std::strerror(errno)
                   << "); the real full disk is not tried";
    }
    mounted_ = true;
    fs::copy_file(ProgramUnderTest(), addon_ / "vedadudu");
    WriteBytes(addon_ / "HOOPALAY.EXE", "MZ");
    // The program's own directory is not on the small file system: the
    // configuration is written there as usual.
    WriteBytes(addon_ / "VEDADUDU.CFG", lord_.string() + "/\r\n");
  }
  void TearDown() override {
    if (mounted_) umount2(lord_.c_str(), MNT_DETACH);
  }

  // Fills the file system with page-sized files, then frees `free_pages` of
  // them again.
  void Fill(int free_pages) {
    const std::string page(kPage, 'f');
    int n = 0;
    for (;; ++n) {
      const fs::path filler = lord_ / ("FILL" + std::to_string(n) + ".BIN");
      if (!WriteBytes(filler, page)) {
        fs::remove(filler);
        break;
      }
    }
    ASSERT_GT(n, free_pages);
    for (int i = 0; i < free_pages; ++i) fs::remove(lord_ / ("FILL" + std::to_string(i) + ".BIN"));
  }

  HeadlessResult Run(const std::string& keys) {
    LaunchOptions options;
    options.program = addon_ / "vedadudu";
    options.working_dir = addon_;
    // The emulator's drive D: holds the add-on, so the entry is one LORD runs.
    options.env = {{"VEDADUDU_DRIVE_D", scratch_.path().string()}};
    return RunHeadless(options, keys);
  }

  // The LORD directory as the program names it: upper-cased, as typed.
  [[nodiscard]] std::string LordName() const { return Upper(lord_.string() + "/"); }

  ScratchDir scratch_;
  fs::path addon_;
  fs::path lord_;
  bool mounted_ = false;
};

// 3RDPARTY.DAT and LOGNOW.TXT fill their last pages (the list all of it, the
// news all but 200 bytes), and one page is free: the entry takes it, and the
// news, written in one piece at its close, runs out of room after 200 bytes.
TEST_F(FullDisk, AnInstallWhoseNewsDoesNotFitEndsWith101AndTheNewsAsItWas) {
  const std::string list =
      Padded("C:\\DOORS\\OTHER.EXE *\r\n`2Other `0Place\r\n", kPage, "; padding");
  const std::string news = Padded("  `2The news of the day\r\n", kPage - 200, "  `0More news.");
  const std::string bar = "  `%Zirov:\r\n  `0Hello.\r\n";
  ASSERT_TRUE(WriteBytes(lord_ / "LORD.EXE", "MZ"));
  ASSERT_TRUE(WriteBytes(lord_ / "3RDPARTY.DAT", list));
  ASSERT_TRUE(WriteBytes(lord_ / "LOGNOW.TXT", news));
  ASSERT_TRUE(WriteBytes(lord_ / "bar.txt", bar));
  Fill(1);

  // The menu, Enter on the remembered directory, Enter: announce.
  const HeadlessResult result = Run("i\r\r");
  ASSERT_TRUE(result.status.exited) << Describe(result.status);
  const std::string message = "Runtime error 101 at write " + LordName() + "LOGNOW.TXT.";
  EXPECT_EQ(result.status.exit_code, 101) << result.err << result.out;
  // Standard error names the file as found on disk and the reason.
  EXPECT_EQ(result.err, "vedadudu: Runtime error 101 at write " + LordName() +
                            "LOGNOW.TXT: " + lord_.string() +
                            "/LOGNOW.TXT: No space left on device (exit code 101)\n");
  EXPECT_NE(result.out.find(message), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Runtime error 101 at"), std::string::npos) << result.out;
  EXPECT_EQ(ReadBytes(lord_ / "3RDPARTY.DAT"),
            list + "D:\\HOOPALAY\\HOOPALAY.EXE *\r\n" +
                "`%L`9ook `%F`9or `%Z`9orbo `%P`9lum's `%H`9oopalay\r\n");
  EXPECT_EQ(ReadBytes(lord_ / "LOGNOW.TXT"), news) << "the part of the news that fitted is cut off";
  EXPECT_EQ(ReadBytes(lord_ / "bar.txt"), bar);
  EXPECT_FALSE(fs::exists(lord_ / "BAR1.BAK"));
}

// No page free at all: the rewrite of the list cannot write 3RDPARTY.HOL, and
// 3RDPARTY.DAT stays as it was.
TEST_F(FullDisk, AnUninstallOnAFullDiskEndsWith101AndTheListAsItWas) {
  const std::string list =
      "C:\\DOORS\\OTHER.EXE *\r\n`2Other `0Place\r\n" + addon_.string() +
      "/HOOPALAY.EXE *\r\n`%L`9ook `%F`9or `%Z`9orbo `%P`9lum's `%H`9oopalay\r\n" +
      Padded("", 300, "; padding");
  ASSERT_TRUE(WriteBytes(lord_ / "LORD.EXE", "MZ"));
  ASSERT_TRUE(WriteBytes(lord_ / "3RDPARTY.DAT", list));
  Fill(0);

  const HeadlessResult result = Run("u");
  ASSERT_TRUE(result.status.exited) << Describe(result.status);
  EXPECT_EQ(result.status.exit_code, 101) << result.err << result.out;
  // Found without a prompt, the directory is named as the configuration has it.
  const std::string hold = lord_.string() + "/3RDPARTY.HOL";
  EXPECT_EQ(result.err, "vedadudu: Runtime error 101 at write " + hold + ": " + hold +
                            ": No space left on device (exit code 101)\n");
  EXPECT_EQ(ReadBytes(lord_ / "3RDPARTY.DAT"), list);
}

}  // namespace
}  // namespace vedadudu::e2e
