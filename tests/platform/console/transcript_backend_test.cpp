#include "platform/console/transcript_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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

}  // namespace
}  // namespace vedadudu
