#include "platform/dos/text_file.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "files/share_device.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/faulty_file_system.h"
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

class TextFileTest : public ProgramTest {
 protected:
  std::string Name(const std::string& leaf) const { return dir.prefix() + leaf; }

  // The lines as TextReadLn reads them, or, `whole`, as TextReadLnView does.
  std::vector<std::string> ReadLines(const std::string& bytes, bool whole = false) {
    WriteFile(dir.path() / "in.txt", bytes);
    TextRec f;
    TextAssign(f, Name("in.txt"));
    TextReset(f);
    std::vector<std::string> lines;
    std::string spill;
    while (!TextEof(f)) {
      lines.push_back(whole ? std::string(TextReadLnView(f, spill)) : TextReadLn(f).str());
    }
    TextClose(f);
    return lines;
  }

  std::string AppendTo(const std::string& bytes, bool when_written) {
    WriteFile(dir.path() / "log.txt", bytes);
    TextRec f;
    TextAssign(f, Name("LOG.TXT"));
    when_written ? TextAppendWhenWritten(f, Name("LOG.HOL")) : TextAppend(f);
    TextWriteLn(f, "new");
    TextClose(f);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "LOG.HOL"));
    return ReadFile(dir.path() / "log.txt");
  }

  // Runs `operation` with the check on and returns the end it caused.
  template <typename Operation>
  ProgramEnd EndOf(Operation operation) {
    try {
      operation();
    } catch (const ProgramEnd& end) {
      ConWriteEndReport(end);
      return end;
    }
    ADD_FAILURE() << "the program did not end";
    return {};
  }

  TempDir dir;
};

TEST_F(TextFileTest, LineEnds) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},                  // lone LF; no final line end
      {"one\r\rtwo\n\r\n", {"one", "", "two", ""}},  // CR alone ends a line too
      {"one\r\ntwo\x1Ahidden\r\n", {"one", "two"}},  // Ctrl-Z ends the text
      {"\x1A", {}},
      {"", {}},
      // Other bytes below 27 stay in the line, before and after a line end
      // that lies in a run of eight bytes read at once.
      {"\t\x01\x0c\x19\x1b seven\x02 eight!\rnext\x1a",
       {"\t\x01\x0c\x19\x1b seven\x02 eight!", "next"}},
      {"abcdefg\nabcdefgh\r\nabcdefghi\x1a", {"abcdefg", "abcdefgh", "abcdefghi"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(ReadLines(c.bytes), c.lines);
    EXPECT_EQ(ReadLines(c.bytes, /*whole=*/true), c.lines);
  }
}

TEST_F(TextFileTest, CrLfSplitAcrossTheBufferIsOneLineEnd) {
  // Lines up to the last byte of the first block, which is a CR; its LF is the
  // first byte of the next refill.
  std::vector<std::string> lines;
  std::string bytes;
  const std::string filler(100, 'f');
  while (bytes.size() + 2 * (filler.size() + 2) < kDiskBufferSize) {
    lines.push_back(filler);
    bytes += filler + "\r\n";
  }
  lines.emplace_back(kDiskBufferSize - 1 - bytes.size(), 'a');
  bytes += lines.back() + "\r\nb\r\n";
  lines.emplace_back("b");
  ASSERT_EQ(bytes[kDiskBufferSize - 1], '\r');
  EXPECT_EQ(ReadLines(bytes), lines);
  EXPECT_EQ(ReadLines(bytes, /*whole=*/true), lines);
}

TEST_F(TextFileTest, WholeLinesAreReadWhereTheyLieOrGatheredAcrossBlocks) {
  // Lines that end in the buffer, one that goes on into the next block and
  // beyond 255 characters, a lone CR as the last byte of a block, a Ctrl-Z
  // as the first byte of one.
  std::vector<std::string> lines;
  std::string bytes;
  while (bytes.size() < kDiskBufferSize - 300) {
    lines.push_back("line " + std::to_string(lines.size()));
    bytes += lines.back() + "\r\n";
  }
  lines.emplace_back(600, 'w');
  bytes += lines.back() + "\r\n";
  lines.emplace_back(2 * kDiskBufferSize - 1 - bytes.size(), 'c');
  bytes += lines.back() + "\r";
  ASSERT_EQ(bytes.size(), 2 * std::size_t{kDiskBufferSize});
  lines.emplace_back("after the lone CR");
  bytes += lines.back() + "\n";
  EXPECT_EQ(ReadLines(bytes + "\x1a" + "hidden\r\n", /*whole=*/true), lines);
  // The last line goes on up to the end of the third block; a Ctrl-Z opens the fourth.
  bytes.pop_back();
  const std::size_t more = 3 * std::size_t{kDiskBufferSize} - bytes.size();
  lines.back().append(more, 'z');
  bytes.append(more, 'z');
  EXPECT_EQ(ReadLines(bytes + "\x1ahidden", /*whole=*/true), lines);
}

TEST_F(TextFileTest, LongLinesKeep255AndSkipTheRest) {
  const std::string line(300, 'x');
  EXPECT_EQ(ReadLines(line + "\r\nnext\r\n"),
            (std::vector<std::string>{std::string(255, 'x'), "next"}));
}

TEST_F(TextFileTest, ReadingPastTheEndGivesEmptyTextsAndNoError) {
  WriteFile(dir.path() / "in.txt", "only\r\n");
  TextRec f;
  TextAssign(f, Name("in.txt"));
  TextReset(f);
  EXPECT_FALSE(TextEof(f));
  EXPECT_EQ(TextReadLn(f), "only");
  EXPECT_TRUE(TextEof(f));
  EXPECT_EQ(TextReadLn(f), "");
  EXPECT_EQ(TextReadLn(f), "");
  EXPECT_FALSE(IoPending());
  TextClose(f);
}

TEST_F(TextFileTest, RewriteWritesCrLfLines) {
  WriteFile(dir.path() / "out.txt", "old contents that are longer");
  TextRec f;
  TextAssign(f, Name("OUT.TXT"));
  TextRewrite(f);
  TextWrite(f, "a");
  TextWriteLn(f, "b");
  const std::string long_line(kDiskBufferSize + 200, 'c');  // more than one buffer
  TextWriteLn(f, long_line);
  TextClose(f);
  EXPECT_EQ(ReadFile(dir.path() / "out.txt"), "ab\r\n" + long_line + "\r\n");
  EXPECT_EQ(f.mode, kFmClosed);
}

// TextAppend cuts at the first Ctrl-Z of the last 128 bytes.
// TextAppendWhenWritten ends an open last line first and goes in front of
// the first Ctrl-Z wherever it is, keeping every byte from it on unless
// they are all Ctrl-Z.
TEST_F(TextFileTest, AppendsAndTheFirstCtrlZ) {
  struct Case {
    bool when_written;
    std::string bytes;
    std::string expected;
  };
  const std::string early = "a\x1A" + std::string(200, 'b');  // Ctrl-Z before the last 128
  const std::string far = std::string(3 * kDiskBufferSize, 'f') + "\r\n";  // beyond a buffer
  const Case cases[] = {
      {false, "", "new\r\n"},
      {false, "old\r\n", "old\r\nnew\r\n"},
      {false, "old\r\n\x1A\x1Ajunk", "old\r\nnew\r\n"},
      {false, "old", "oldnew\r\n"},  // no line end is added
      {false, early, early + "new\r\n"},
      {true, "old", "old\r\nnew\r\n"},
      {true, "old\r\n", "old\r\nnew\r\n"},
      {true, "old\n", "old\nnew\r\n"},
      {true, "", "new\r\n"},
      {true, "old\x1A", "old\r\nnew\r\n"},
      {true, "old\r\n\x1A\x1A", "old\r\nnew\r\n"},
      {true, "\x1A", "new\r\n"},
      {true, early, "a\r\nnew\r\n\x1A" + std::string(200, 'b')},
      {true, "old\r\n\x1A\x1Akept\r\n", "old\r\nnew\r\n\x1A\x1Akept\r\n"},
      {true, far + "\x1A" + far, far + "new\r\n\x1A" + far},
      {true, far + "\x1A" + std::string(kDiskBufferSize, '\x1A') + "k",
       far + "new\r\n\x1A" + std::string(kDiskBufferSize, '\x1A') + "k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.when_written ? "when written: " : "") + c.bytes.substr(0, 40));
    EXPECT_EQ(AppendTo(c.bytes, c.when_written), c.expected);
  }
}

// All that is written goes in one write at the close, however many
// statements and buffers it took, so that no line another program appends
// can come in between or be written over.
TEST_F(TextFileTest, AnAppendWhenWrittenIsOneWrite) {
  test::FaultyFileSystem faulty;
  file_system_state.Host = &faulty;
  WriteFile(dir.path() / "log.txt", "old");
  const std::string long_line(kDiskBufferSize, 'l');
  int writes = 0;
  faulty.on_call = [&](test::FsOp op, const std::string&) {
    if (op == test::FsOp::kWrite) ++writes;
  };
  TextRec f;
  TextAssign(f, Name("LOG.TXT"));
  TextAppendWhenWritten(f, Name("LOG.HOL"));
  TextWriteLn(f, "one");
  TextWriteLn(f, long_line);
  TextWriteLn(f, "three");
  EXPECT_EQ(writes, 0);
  TextClose(f);
  faulty.on_call = nullptr;
  file_system_state.Host = nullptr;
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(faulty.write_sizes().back(), 2 + 5 + long_line.size() + 2 + 7);
  EXPECT_EQ(ReadFile(dir.path() / "log.txt"), "old\r\none\r\n" + long_line + "\r\nthree\r\n");
}

// A long file written has the host's write-out started after every MiB, so
// that the sync at its close waits for little; a short one has none.
TEST_F(TextFileTest, ALongFileHasItsWriteOutStartedEveryMiB) {
  test::FaultyFileSystem faulty;
  file_system_state.Host = &faulty;
  const std::string line(1022, 'w');  // 1 KiB a line with its CR LF
  for (const auto& [name, lines, starts] :
       {std::tuple{"short.txt", 100, 0}, std::tuple{"long.txt", 3 * 1024 + 512, 3}}) {
    SCOPED_TRACE(name);
    faulty.write_outs_started = 0;
    TextRec f;
    TextAssign(f, Name(name));
    TextRewriteCopy(f);
    for (int i = 0; i < lines; ++i) TextWriteLn(f, line);
    TextClose(f);
    EXPECT_EQ(faulty.write_outs_started, starts);
    EXPECT_EQ(std::filesystem::file_size(dir.path() / name),
              static_cast<std::uintmax_t>(lines) * 1024);
  }
  file_system_state.Host = nullptr;
}

TEST_F(TextFileTest, UpperCasedPathFindsLowerCaseDirectoryAndFile) {
  std::filesystem::create_directories(dir.path() / "srv" / "lord");
  WriteFile(dir.path() / "srv" / "lord" / "lognow.txt", "day\r\n");
  std::string upper = dir.prefix();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The temporary directory itself is lower case on the host.
  TextRec f;
  TextAssign(f, upper + "SRV\\LORD\\LOGNOW.TXT");
  TextReset(f);
  EXPECT_EQ(TextReadLn(f), "day");
  TextClose(f);
}

TEST_F(TextFileTest, EraseAndRenameKeepTheHostSpelling) {
  WriteFile(dir.path() / "3rdParty.Dat", "old\r\n");
  TextRec list;
  TextAssign(list, Name("3RDPARTY.DAT"));
  TextReset(list);
  TextClose(list);
  TextRec hol;
  TextAssign(hol, Name("3RDPARTY.HOL"));
  TextRewrite(hol);
  TextWriteLn(hol, "new");
  TextClose(hol);
  FileErase(list);
  FileRename(hol, Name("3rdparty.dat"));
  EXPECT_FALSE(IoPending());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"3rdParty.Dat"});
  EXPECT_EQ(ReadFile(dir.path() / "3rdParty.Dat"), "new\r\n");
  EXPECT_EQ(hol.name, Name("3rdparty.dat"));
}

TEST_F(TextFileTest, FailuresLeaveTheirDosNumberPendingWithThePlace) {
  WriteFile(dir.path() / "ro.txt", "x");
  WriteFile(dir.path() / "a.txt", "x");
  std::filesystem::permissions(dir.path() / "ro.txt", std::filesystem::perms::owner_read);
  std::filesystem::create_directory(dir.path() / "sub");
  struct Case {
    const char* what;
    void (*run)(TextRec&, const std::string&);
    std::string name;
    DosError code;
    std::string place;
  };
  const Case cases[] = {
      {"missing file", [](TextRec& f, const std::string&) { TextReset(f); }, "none.txt",
       DosError::kFileNotFound, "open "},
      {"missing dir", [](TextRec& f, const std::string&) { TextReset(f); }, "nodir\\x.txt",
       DosError::kPathNotFound, "open "},
      {"append missing", [](TextRec& f, const std::string&) { TextAppend(f); }, "none.txt",
       DosError::kFileNotFound, "append "},
      {"read-only erase", [](TextRec& f, const std::string&) { FileErase(f); }, "ro.txt",
       DosError::kAccessDenied, "erase "},
      {"read-only rewrite", [](TextRec& f, const std::string&) { TextRewrite(f); }, "ro.txt",
       DosError::kAccessDenied, "create "},
      {"directory opened", [](TextRec& f, const std::string&) { TextReset(f); }, "sub",
       DosError::kAccessDenied, "open "},
      {"closed closed", [](TextRec& f, const std::string&) { TextClose(f); }, "a.txt",
       DosError::kFileNotOpen, "close "},
      {"read unopened", [](TextRec& f, const std::string&) { TextReadLn(f); }, "a.txt",
       DosError::kFileNotOpen, "read "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const IoCheckOff check_off;
    TextRec f;
    TextAssign(f, Name(c.name));
    c.run(f, dir.prefix());
    EXPECT_EQ(io_state.Place, c.place + Name(c.name));
    EXPECT_EQ(TakeIoResult(), c.code);
    EXPECT_EQ(f.mode, kFmClosed);
  }
  const IoCheckOff check_off;
  TextRec f;
  TextAssign(f, Name("a.txt"));
  FileRename(f, Name("RO.TXT"));
  EXPECT_EQ(io_state.Place, "rename " + Name("a.txt") + " to " + Name("RO.TXT"));
  EXPECT_EQ(TakeIoResult(), DosError::kAccessDenied);
  EXPECT_EQ(ReadFile(dir.path() / "a.txt"), "x");
}

// The screen shows the DOS report; standard error gets the file as found on
// disk (not as typed) and the host's reason, with control characters escaped.
TEST_F(TextFileTest, RuntimeErrorReportEndsTheProgramWithTheNumber) {
  const std::string lord = "lord\x1b]0;owned\x07";
  std::filesystem::create_directory(dir.path() / lord);
  WriteFile(dir.path() / lord / "3rdparty.dat", "x");
  std::filesystem::permissions(dir.path() / lord / "3rdparty.dat",
                               std::filesystem::perms::owner_read);
  TextRec f;
  TextAssign(f, Name(lord + "/3RDPARTY.DAT"));
  const ProgramEnd end = EndOf([&] { FileErase(f); });
  EXPECT_EQ(end.exit_code, 5);
  EXPECT_EQ(end.kind, EndKind::kLastScreen);
  const std::string escaped = "lord\\x1b]0;owned\\x07";
  EXPECT_EQ(end.message, "Runtime error 5 at erase " + Name(escaped + "/3RDPARTY.DAT") + ": " +
                             Name(escaped + "/3rdparty.dat") + ": read-only (exit code 5)");
  EXPECT_EQ(test::RowText(1).rfind("Runtime error 5 at erase ", 0),
            0U);  // the screen keeps its report
}

TEST_F(TextFileTest, NothingHappensWhileAnErrorIsPending) {
  WriteFile(dir.path() / "a.txt", "line\r\n");
  TextRec f;
  TextAssign(f, Name("a.txt"));
  TextReset(f);
  {
    const IoCheckOff check_off;
    SetIoError(DosError::kFileNotFound, "open elsewhere");
    EXPECT_EQ(TextReadLn(f), "");
    EXPECT_TRUE(TextEof(f));
    TextClose(f);
    EXPECT_EQ(f.mode, kFmInput);
    TextRec g;
    TextAssign(g, Name("b.txt"));
    TextRewrite(g);
    FileErase(f);
    EXPECT_EQ(io_state.Place, "open elsewhere");
    EXPECT_EQ(TakeIoResult(), DosError::kFileNotFound);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "b.txt"));
  EXPECT_EQ(TextReadLn(f), "line");  // the record was left as it was
  TextClose(f);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "a.txt"));
  // With the check on, a pending error ends the program at the next operation.
  SetIoError(DosError::kAccessDenied, "erase x");
  const ProgramEnd end = EndOf([&] { TextReset(f); });
  EXPECT_EQ(end.exit_code, 5);
  EXPECT_EQ(f.mode, kFmClosed);
}

TEST_F(TextFileTest, FailedWritesAndClosesAreNotLost) {
  test::FaultyFileSystem faulty;
  file_system_state.Host = &faulty;
  {
    TextRec f;
    TextAssign(f, Name("full.txt"));
    TextRewrite(f);
    faulty.write_budget = 100;
    const IoCheckOff check_off;
    TextWriteLn(f, std::string(kDiskBufferSize + 72, 'x'));  // the first full buffer is cut short
    EXPECT_EQ(io_state.Place, "write " + Name("full.txt"));
    EXPECT_EQ(TakeIoResult(), DosError::kDiskWrite);
    TextClose(f);
    EXPECT_EQ(f.mode, kFmClosed);
  }
  {
    TextRec f;
    TextAssign(f, Name("last.txt"));
    TextRewrite(f);
    TextWriteLn(f, "kept in the buffer");
    faulty.write_budget = 0;  // the disk is full when the buffer is written out
    const IoCheckOff check_off;
    TextClose(f);
    EXPECT_EQ(io_state.Place, "write " + Name("last.txt"));
    EXPECT_EQ(TakeIoResult(), DosError::kDiskWrite);
    EXPECT_EQ(f.mode, kFmClosed);
    EXPECT_TRUE(dos::dos_state.Files.empty() || !dos::dos_state.Files[0].host.is_open());
  }
  faulty.write_budget = 1'000;
  {
    TextRec f;
    TextAssign(f, Name("sync.txt"));
    TextRewrite(f);
    TextWriteLn(f, "x");
    faulty.sync_errno = EIO;
    const ProgramEnd end = EndOf([&] { TextClose(f); });
    EXPECT_EQ(end.exit_code, 101);
    EXPECT_EQ(end.message, "Runtime error 101 at close " + Name("sync.txt") + ": " +
                               Name("sync.txt") + ": Input/output error (exit code 101)");
    faulty.sync_errno = 0;
  }
  {
    WriteFile(dir.path() / "in.txt", "abc\r\n");
    TextRec f;
    TextAssign(f, Name("in.txt"));
    TextReset(f);
    faulty.read_errno = EIO;
    const IoCheckOff check_off;
    EXPECT_EQ(TextReadLn(f), "");  // nothing delivered
    EXPECT_EQ(TakeIoResult(), DosError::kDiskRead);
    faulty.read_errno = 0;
    faulty.close_errno = EIO;
    TextClose(f);
    EXPECT_EQ(TakeIoResult(), DosError::kDiskWrite);
  }
}

std::size_t OpenDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++n;
  }
  return n;
}

TEST_F(TextFileTest, AnEndThrownThroughAFlowLeavesNoDescriptor) {
  WriteFile(dir.path() / "in.txt", "abc\r\n");
  const std::size_t before = OpenDescriptors();
  const ProgramEnd end = EndOf([&] {
    TextRec in;
    TextAssign(in, Name("in.txt"));
    TextReset(in);
    TextRec out;
    TextAssign(out, Name("out.txt"));
    TextRewrite(out);
    TextWriteLn(out, "x");
    SetIoError(DosError::kAccessDenied, "erase x");
    TextWriteLn(out, "y");  // the check ends the program with both files open
  });
  EXPECT_EQ(end.exit_code, 5);
  EXPECT_EQ(end.message, "Runtime error 5 at erase x (exit code 5)");
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(ReadFile(dir.path() / "out.txt"), "");  // the buffer is not written out
}

// A record moves with its handle and its buffer (the record's own, or the
// disk device's): the one moved to reads on where the other stopped, while
// the one moved from is used again, and a record moved onto lets its own
// file go.
TEST_F(TextFileTest, ARecordMovesWithItsHandle) {
  WriteFile(dir.path() / "in.txt", "one\r\ntwo\r\nthree\r\n");
  WriteFile(dir.path() / "other.txt", "a line longer than all of in.txt\r\n");
  const std::size_t before = OpenDescriptors();
  for (const bool share_device : {false, true}) {
    SCOPED_TRACE(share_device ? "the share device" : "the disk device");
    const auto assign = [&](TextRec& f, const std::string& leaf) {
      if (share_device) {
        ShareAssign(f, Name(leaf));
      } else {
        TextAssign(f, Name(leaf));
      }
    };
    TextRec first;
    assign(first, "in.txt");
    TextReset(first);
    EXPECT_EQ(TextReadLn(first), "one");
    TextRec second(std::move(first));
    EXPECT_EQ(first.handle, dos::kNoHandle);  // NOLINT(bugprone-use-after-move)
    assign(first, "other.txt");
    TextReset(first);
    EXPECT_EQ(TextReadLn(first), "a line longer than all of in.txt");
    EXPECT_EQ(TextReadLn(second), "two");
    TextRec third;
    assign(third, "other.txt");
    TextReset(third);
    third = std::move(second);
    EXPECT_EQ(TextReadLn(third), "three");
    TextClose(third);
    TextClose(first);
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

}  // namespace
}  // namespace vedadudu
