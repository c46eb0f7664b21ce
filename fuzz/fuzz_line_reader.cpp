// The text-file line reader on any bytes: every placement of CR, LF and
// Ctrl-Z, lines of any length, and a device that hands the file over in
// short reads of any size, so that a CR LF pair or a Ctrl-Z falls on every
// buffer boundary.
//
// Input: one byte for the read size (0: the whole request, n: at most n
// bytes a read), then the file's bytes. The file lives in a file system of
// its own (one file, FUZZ.TXT), so no run touches the disk.
//
// Invariants, for reading "while not TextEof: TextReadLn" as the program
// does, and for reading with TextReadLn alone:
//  - a line is at most 255 characters and holds no CR, LF or Ctrl-Z;
//  - the lines are those of the file up to its first Ctrl-Z, split at CR LF,
//    a lone CR or a lone LF, each cut to its first 255 characters;
//  - TextEof is true exactly when every line has been read, and reading on
//    at the end gives empty lines and no error;
//  - nothing is left pending, the program never ends.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/ascii.h"
#include "platform/dos/file_system.h"
#include "platform/dos/io_error.h"
#include "platform/dos/text_file.h"
#include "platform/program_end.h"
#include "program_state.h"

namespace vedadudu::fuzz {
namespace {

constexpr const char* kFileName = "FUZZ.TXT";

// One read-only file in memory. Every open of it gets a descriptor with its
// own offset; record locks are not offered, so the file takes no part in
// sharing.
class OneFileSystem final : public FileSystem {
 public:
  OneFileSystem(std::string_view contents, std::size_t read_limit)
      : contents_(contents), read_limit_(read_limit) {}

  int Open(const std::string& path, OpenAccess access, bool /*create*/) override {
    if (path != kFileName) return -ENOENT;
    if (access != OpenAccess::kRead) return -EACCES;
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size()) - 1 + kFirstFd;
  }
  std::int64_t Read(int fd, void* buffer, std::size_t count) override {
    std::size_t* offset = Offset(fd);
    if (offset == nullptr) return -EBADF;
    std::size_t n = std::min(count, contents_.size() - std::min(*offset, contents_.size()));
    if (read_limit_ > 0) n = std::min(n, read_limit_);
    std::copy_n(contents_.data() + *offset, n, static_cast<char*>(buffer));
    *offset += n;
    return static_cast<std::int64_t>(n);
  }
  std::int64_t Write(int /*fd*/, const void* /*buffer*/, std::size_t /*count*/) override {
    return -EBADF;
  }
  std::int64_t Seek(int fd, std::int64_t offset, SeekFrom from) override {
    std::size_t* at = Offset(fd);
    if (at == nullptr) return -EBADF;
    const std::int64_t base = from == SeekFrom::kStart ? 0
                              : from == SeekFrom::kCurrent
                                  ? static_cast<std::int64_t>(*at)
                                  : static_cast<std::int64_t>(contents_.size());
    if (base + offset < 0) return -EINVAL;
    *at = static_cast<std::size_t>(base + offset);
    return base + offset;
  }
  int Truncate(int /*fd*/, std::int64_t /*length*/) override { return -EBADF; }
  int Sync(int /*fd*/) override { return 0; }
  int Close(int fd) override { return Offset(fd) == nullptr ? -EBADF : 0; }
  int Unlink(const std::string& /*path*/) override { return -EACCES; }
  int RenameNoReplace(const std::string& /*from*/, const std::string& /*to*/) override {
    return -EACCES;
  }
  int RenameReplacing(const std::string& /*from*/, const std::string& /*to*/) override {
    return -EACCES;
  }
  int Stat(const std::string& path, FileStatus& status) override {
    if (path != kFileName) return -ENOENT;
    status = FileStatus{};
    status.kind = FileKind::kRegular;
    status.is_regular = true;
    status.size = static_cast<std::int64_t>(contents_.size());
    return 0;
  }
  int LinkStatus(const std::string& path, FileStatus& status) override {
    return Stat(path, status);
  }
  int DescriptorStatus(int fd, FileStatus& status) override {
    return Offset(fd) == nullptr ? -EBADF : Stat(kFileName, status);
  }
  int ReadLink(const std::string& /*path*/, std::string& /*target*/) override { return -EINVAL; }
  int ChangeOwner(int /*fd*/, std::uint32_t /*owner*/, std::uint32_t /*group*/) override {
    return -EPERM;
  }
  int ChangeMode(int /*fd*/, std::uint32_t /*permissions*/) override { return -EPERM; }
  int ListDirectory(const std::string& /*path*/, std::vector<std::string>& names) override {
    names = {kFileName};
    return 0;
  }
  int SyncDirectory(const std::string& /*path*/) override { return 0; }
  int SetLock(int /*fd*/, LockType /*type*/, std::int64_t /*start*/,
              std::int64_t /*length*/) override {
    return -ENOLCK;
  }
  int TestLock(int /*fd*/, LockType /*type*/, std::int64_t /*start*/, std::int64_t /*length*/,
               FoundLock& found) override {
    found = FoundLock{};
    return -ENOLCK;
  }
  int LockDirectory(const std::string& /*path*/) override { return -ENOLCK; }

 private:
  static constexpr int kFirstFd = 3;
  std::size_t* Offset(int fd) {
    const int slot = fd - kFirstFd;
    if (slot < 0 || static_cast<std::size_t>(slot) >= offsets_.size()) return nullptr;
    return &offsets_[static_cast<std::size_t>(slot)];
  }

  std::string_view contents_;
  std::size_t read_limit_;
  std::vector<std::size_t> offsets_;
};

// The lines as the layer's contract gives them.
std::vector<std::string> ExpectedLines(std::string_view file) {
  const std::string_view text = file.substr(0, file.find(static_cast<char>(ascii::kCtrlZ)));
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", at);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    lines.emplace_back(text.substr(at, std::min<std::size_t>(stop - at, Text::kMaxLength)));
    at = stop;
    if (at < text.size()) {
      const bool pair = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
      at += pair ? 2 : 1;
    }
  }
  return lines;
}

void CheckLine(const Text& line, std::size_t index) {
  const auto where = [index] { return "line " + std::to_string(index + 1); };
  FUZZ_REQUIRE(line.size() <= Text::kMaxLength, where() + " longer than 255 characters");
  FUZZ_REQUIRE(line.view().find_first_of("\r\n\x1a") == std::string_view::npos,
               where() + " holds a CR, LF or Ctrl-Z: \"" + Escaped(line) + "\"");
}

void CheckLines(const std::vector<Text>& got, const std::vector<std::string>& expected,
                std::string_view how) {
  FUZZ_REQUIRE(got.size() == expected.size(), std::string(how) + ": " + std::to_string(got.size()) +
                                                  " lines read, " +
                                                  std::to_string(expected.size()) + " in the file");
  for (std::size_t i = 0; i < got.size(); ++i) {
    CheckLine(got[i], i);
    FUZZ_REQUIRE(got[i] == std::string_view(expected[i]),
                 std::string(how) + ": line " + std::to_string(i + 1) + " is \"" + Escaped(got[i]) +
                     "\", the file has \"" + Escaped(expected[i]) + "\"");
  }
}

void ReadAsTheProgramDoes(const std::vector<std::string>& expected) {
  TextRec f;
  TextAssign(f, kFileName);
  TextReset(f);
  std::vector<Text> lines;
  // Each read takes at least one byte, so the loop ends within the file's size.
  while (!TextEof(f)) {
    lines.push_back(TextReadLn(f));
    FUZZ_REQUIRE(lines.size() <= expected.size(), "TextEof stays false after the last line");
  }
  CheckLines(lines, expected, "TextEof and TextReadLn");
  for (int i = 0; i < 2; ++i) {
    FUZZ_REQUIRE(TextReadLn(f).empty() && TextEof(f),
                 "reading on at the end gives more than empty");
  }
  TextClose(f);
}

void ReadWithoutEof(const std::vector<std::string>& expected) {
  TextRec f;
  TextAssign(f, kFileName);
  TextReset(f);
  std::vector<Text> lines;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    FUZZ_REQUIRE(!TextEof(f), "TextEof true before the last line");
    lines.push_back(TextReadLn(f));
  }
  CheckLines(lines, expected, "TextReadLn alone");
  FUZZ_REQUIRE(TextEof(f), "TextEof false after the last line");
  TextClose(f);
}

}  // namespace
}  // namespace vedadudu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vedadudu;
  using namespace vedadudu::fuzz;
  ResetProgramState();
  ByteReader in(data, size);
  const std::size_t read_limit = in.Byte();
  const std::string_view contents = in.Rest();
  OneFileSystem fs(contents, read_limit);
  file_system_state.Host = &fs;

  const std::vector<std::string> expected = ExpectedLines(contents);
  try {
    ReadAsTheProgramDoes(expected);
    ReadWithoutEof(expected);
  } catch (const ProgramEnd& end) {
    InvariantBroken("the program ended: " + end.message + " (pending " +
                    std::to_string(Number(io_state.Pending)) + " at " + io_state.Place + ")");
  }
  FUZZ_REQUIRE(!IoPending(),
               "an I/O error is left pending: " + std::to_string(Number(io_state.Pending)));
  file_system_state.Host = nullptr;
  return 0;
}
