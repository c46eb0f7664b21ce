#include "platform/console/transcript_backend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "output/writer.h"
#include "platform/console/console.h"
#include "test_support.h"

namespace vedadudu {
namespace {

class TranscriptTest : public test::ProgramTest {
 protected:
  void Use(TranscriptBackend& backend) { console.Backend = &backend; }
};

TEST_F(TranscriptTest, EachScreenLineBecomesOnePlainLine) {
  TranscriptBackend backend([](const Screen&) { return kKeyInputEnded; }, -1);
  Use(backend);
  WriteCodesLn("");  // blank lines before the first text are left out
  WriteCodesLn("  `2green `%white   ");
  WriteCodesLn("");
  ConWriteChar(251);  // the check mark, as UTF-8
  ConWriteLn();
  WriteCodesLn(Text(std::string(85, 'x')));  // a row that wraps is two lines
  WriteCodes("`c");                          // a clear and its line ends, at the end: left out
  backend.Finish(console.Model, EndKind::kLastScreen);
  std::string expected = "  green white\n\n\u221a\n";
  expected.append(80, 'x');
  expected += "\nxxxxx\n";
  EXPECT_EQ(backend.Transcript(), expected);
}

TEST_F(TranscriptTest, LinesReachTheDescriptorBeforeEachKeyIsAnswered) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string seen;
  TranscriptBackend backend(
      [&](const Screen&) {
        char bytes[64];
        const ssize_t n = read(fds[0], bytes, sizeof bytes);
        seen.assign(bytes, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        return 'Y';
      },
      fds[1]);
  Use(backend);
  WriteCodesLn("question?");
  EXPECT_EQ(ConReadKey(), 'Y');
  EXPECT_EQ(seen, "question?\n");
  // The end takes the row not yet ended.
  WriteCodes("answer");
  backend.Finish(console.Model, EndKind::kLastScreen);
  char bytes[64];
  const ssize_t n = read(fds[0], bytes, sizeof bytes);
  EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "answer\n");
  EXPECT_EQ(backend.Transcript(), "");
  close(fds[0]);
  close(fds[1]);
}

// A long list reaches a file in whole blocks of 64 KiB while it goes on, the
// lines of a run of empty ones as well, and the rest at the end.
TEST_F(TranscriptTest, ALongListIsWrittenInWholeBlocks) {
  FILE* const file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const int fd = fileno(file);
  const auto size = [fd] {
    struct stat st {};
    return fstat(fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : std::size_t{0};
  };
  std::string expected;
  {
    TranscriptBackend backend([](const Screen&) { return kKeyInputEnded; }, fd);
    Use(backend);
    NumberedLines listed("  `2(`0", "`2) ");
    for (std::int16_t n = 1; n <= 4'000; ++n) {
      listed.WriteLn(n, "C:\\DOORS\\SOME\\DOOR.EXE *");
      expected += "  (" + std::to_string(n) + ") C:\\DOORS\\SOME\\DOOR.EXE *\n";
    }
    listed.WriteEmptyLn(4'001, 3'000);
    for (int n = 4'001; n <= 7'000; ++n) expected += "  (" + std::to_string(n) + ")\n";
    ASSERT_GT(expected.size(), std::size_t{128} << 10);
    EXPECT_EQ(size() % (std::size_t{64} << 10), 0U);
    EXPECT_GE(size(), expected.size() - (std::size_t{64} << 10));
    backend.Finish(console.Model, EndKind::kLastScreen);
    console.Backend = nullptr;
  }
  std::string written(size(), '\0');
  ASSERT_EQ(pread(fd, written.data(), written.size(), 0), static_cast<ssize_t>(written.size()));
  EXPECT_EQ(written, expected);
  std::fclose(file);
}

}  // namespace
}  // namespace vedadudu
