/*
 * Runs the headless backend on pipes in place of a terminal: ReadKey takes keys from one
 * descriptor, and Finish writes the last screen to the other as text. The tests cover the end of
 * the input, a signal during the wait, and which blanks and rows the text leaves out. A reader
 * sees the end of a pipe only when its write end is closed, so Pipe lets a test close that end
 * early.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "platform/ascii.h"
#include "platform/console/cp437.h"
#include "platform/console/headless_backend.h"
#include "platform/signals.h"
#include "test_support.h"

namespace vedadudu {
namespace {

// A pipe whose ends are closed with the test.
class Pipe {
 public:
  Pipe() {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    read_ = fds[0];
    write_ = fds[1];
  }
  ~Pipe() {
    CloseWrite();
    close(read_);
  }
  // A copy would close the same descriptors a second time.
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  void Send(std::string_view bytes) {
    // Nobody reads while this writes, so the bytes must fit in the pipe's buffer or the call would
    // block.
    ASSERT_EQ(write(write_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWrite() {
    if (write_ >= 0) close(write_);
    // The -1 keeps the destructor from closing the descriptor again, when its number may already
    // belong to another file.
    write_ = -1;
  }
  std::string ReadAll() {
    // With the write end still open, the last read would wait for more bytes instead of returning
    // 0.
    CloseWrite();
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(read_, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }
  [[nodiscard]] int read_end() const { return read_; }
  [[nodiscard]] int write_end() const { return write_; }

 private:
  int read_ = -1;
  int write_ = -1;
};

class HeadlessTest : public test::ProgramTest {};

TEST_F(HeadlessTest, EachInputByteIsOneKeyAndTheEndOfInputIsFinal) {
  Pipe in;
  // The length is given because the literal holds a NUL, at which the string would otherwise end.
  in.Send(std::string("q\0H\r\x1b\x08\xfb", 7));
  in.CloseWrite();
  HeadlessBackend backend(in.read_end(), STDOUT_FILENO);
  const Screen screen;
  for (const int expected : {int{'q'}, 0, 72, 13, 27, 8, 251}) {
    EXPECT_EQ(backend.ReadKey(screen), expected);
  }
  EXPECT_EQ(backend.ReadKey(screen), kKeyInputEnded);
  EXPECT_EQ(backend.ReadKey(screen), kKeyInputEnded);
}

TEST_F(HeadlessTest, ReadsNoMoreInputThanTheKeysTaken) {
  Pipe in;
  in.Send("ab rest");
  HeadlessBackend backend(in.read_end(), STDOUT_FILENO);
  const Screen screen;
  EXPECT_EQ(backend.ReadKey(screen), 'a');
  EXPECT_EQ(backend.ReadKey(screen), 'b');
  // Read straight from the pipe: a backend that read ahead would have taken some of these bytes.
  EXPECT_EQ(in.ReadAll(), " rest");
}

TEST_F(HeadlessTest, TheProgramEndsWhenTheInputEndsWhileAKeyIsAwaited) {
  Pipe in;
  in.Send("x");
  in.CloseWrite();
  HeadlessBackend backend(in.read_end(), STDOUT_FILENO);
  // ConReadKey reads through this pointer and turns the end of input into a ProgramEnd, where
  // ReadKey itself returns kKeyInputEnded.
  console.Backend = &backend;
  EXPECT_EQ(ConReadKey(), 'x');
  try {
    ConReadKey();
    FAIL() << "the program went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.kind, EndKind::kInputEnded);
    EXPECT_NE(end.exit_code, 0);
  }
}

TEST_F(HeadlessTest, ASignalEndsTheWait) {
  Pipe in;  // stays open and empty: the read blocks
  // Must come before the thread starts, since the default action of SIGTERM would end the test
  // process.
  InstallSignalHandlers();
  // Taken here because inside the lambda pthread_self would name the interrupter, and the signal
  // has to reach the thread that is reading.
  const pthread_t reader = pthread_self();
  std::thread interrupter([reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pthread_kill(reader, SIGTERM);
  });
  HeadlessBackend backend(in.read_end(), STDOUT_FILENO);
  EXPECT_EQ(backend.ReadKey(Screen{}), kKeyInterrupted);
  interrupter.join();
  EXPECT_EQ(PendingSignal(), SIGTERM);
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT}) signal(s, SIG_DFL);
}

TEST_F(HeadlessTest, FinishWritesTheLastScreenAsTrimmedText) {
  ConWrite("loading..");
  ConWriteLn();
  ConWriteLn();
  ConSetBack(colour::kBlue);
  ConWrite("  \xfb ok   ");  // check mark; trailing blanks, even coloured ones, are dropped
  // The 79 blanks before this glyph must be kept, as they are not at the end of the row. The empty
  // rows below row 4 are dropped.
  ConGoto(80, 4);
  ConWriteChar(ascii::kEscape);
  Pipe out;
  HeadlessBackend backend(STDIN_FILENO, out.write_end());
  backend.Finish(console.Model, EndKind::kLastScreen);
  EXPECT_EQ(out.ReadAll(),
            "loading..\n\n  \xe2\x88\x9a ok\n" + std::string(79, ' ') + "\xe2\x86\x90\n");
}

TEST_F(HeadlessTest, LastScreenTextOfABlankScreenIsEmpty) {
  EXPECT_EQ(LastScreenText(Screen{}), "");
  Screen s;
  s.cells[Screen::Offset(1, 25)] = 0;  // byte 0 shows blank
  EXPECT_EQ(LastScreenText(s), "");
  s.cells[Screen::Offset(2, 25)] = 'z';
  // Rows 1 to 24 give one newline each, and the NUL in column 1 becomes the blank before the z.
  EXPECT_EQ(LastScreenText(s), std::string(24, '\n') + " z\n");
}

// Every CP437 byte goes out as its glyph, ASCII as itself; blanks and
// NULs at the end of the row are left out, inside it they stay.
TEST(RowTextTest, EveryByteIsItsGlyphAndTheRowEndsAtItsLastGlyph) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    std::string row(kScreenColumns, ' ');
    row[0] = 'a';
    row[3] = static_cast<char>(byte);
    row[5] = 0;  // a NUL shows as a blank
    row[6] = 'z';
    // Text already in the string must survive, as the row is appended to it. The z in column 7
    // keeps the blanks before it, and the 73 after it are dropped.
    std::string text = "kept ";
    AppendRowText(text, row);
    EXPECT_EQ(text,
              "kept a  " + std::string(Cp437Utf8(byte)) + " " + std::string(Cp437Utf8(0)) + "z")
        << b;
  }
}

}  // namespace
}  // namespace vedadudu
