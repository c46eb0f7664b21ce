#include "platform/dos/text_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/ascii.h"
#include "platform/dos/dos.h"
#include "platform/dos/io_error.h"

namespace vedadudu {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string Place(std::string_view verb, const TextRec& f) {
  std::string place(verb);
  place += ' ';
  place += f.name;
  return place;
}

// The host's side of the failure goes with it: the file as found on disk and
// the reason.
[[gnu::noinline]] void Failed(const DosResult& failure, std::string_view verb, const TextRec& f) {
  SetIoError(failure, Place(verb, f));
}
// Inline, as every statement ends with the device's word on it.
inline void Fail(const DosResult& result, std::string_view verb, const TextRec& f) {
  if (!result.ok()) Failed(result, verb, f);
}

// ---- The standard disk device, on the emulated DOS services. ----

// Writes `count` bytes of `bytes`; a failure on a file opened for appending
// cuts off what did reach it, so that a half-written line never joins the
// host's file.
DosResult WriteOut(TextRec& f, const std::uint8_t* bytes, std::uint16_t count) {
  std::uint16_t written = 0;
  DosResult e = dos::Write(f.handle, bytes, count, written);
  if (!e.ok() && f.append_start >= 0) {
    std::int64_t at = 0;
    if (dos::SeekLong(f.handle, f.append_start, dos::kSeekStart, at).ok()) {
      (void)dos::Write(f.handle, nullptr, 0, written);  // a write of no bytes cuts the file here
    }
  }
  return e;
}

// Where appended text goes: the first Ctrl-Z of the file, where a DOS
// reader sees the text end, or else its end.
struct TextEnd {
  std::int64_t at = 0;  // the offset of the first Ctrl-Z, or the size
  bool ctrl_z = false;
  bool bytes_behind = false;             // a byte other than Ctrl-Z follows that Ctrl-Z
  std::int64_t size = 0;                 // as far as the file was read
  std::uint8_t last = ascii::kLineFeed;  // the byte in front of `at` (LF: none)
};

// Reads the file from its start to find its TextEnd, into `block`.
DosResult FindTextEnd(std::uint16_t handle, std::uint8_t* block, std::uint16_t block_size,
                      TextEnd& end) {
  end = TextEnd{};
  std::int64_t offset = 0;
  DosResult e = dos::SeekLong(handle, 0, dos::kSeekStart, offset);
  while (e.ok() && !end.bytes_behind) {
    std::uint16_t n = 0;
    e = dos::Read(handle, block, block_size, n);
    if (!e.ok() || n == 0) break;
    const std::uint8_t* from = block;
    const std::uint8_t* const to = block + n;
    if (!end.ctrl_z) {
      const std::uint8_t* const ctrl_z = std::find(from, to, ascii::kCtrlZ);
      if (ctrl_z != from) end.last = *(ctrl_z - 1);
      end.at = end.size + (ctrl_z - from);
      end.ctrl_z = ctrl_z != to;
      from = ctrl_z;
    }
    if (end.ctrl_z) {
      end.bytes_behind =
          std::find_if(from, to, [](std::uint8_t c) { return c != ascii::kCtrlZ; }) != to;
    }
    end.size += n;
  }
  if (!end.ctrl_z) end.at = end.size;
  return e;
}

// Writes `text` at the end of the file opened for appending, in one write
// where DOS takes it in one (up to 64 KiB). When the disk takes only part of
// it, that part is cut off again: with O_APPEND it ends where the file's
// position now is, and it is cut while nothing stands behind it.
DosResult AppendOnce(std::uint16_t handle, std::string_view text) {
  std::int64_t done = 0;
  while (!text.empty()) {
    const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFF0));
    std::uint16_t written = 0;
    DosResult e =
        dos::Write(handle, reinterpret_cast<const std::uint8_t*>(text.data()), count, written);
    done += written;
    if (!e.ok()) {
      std::int64_t at = 0;
      std::int64_t size = 0;
      if (done > 0 && dos::SeekLong(handle, 0, dos::kSeekCurrent, at).ok() &&
          dos::SeekLong(handle, 0, dos::kSeekEnd, size).ok() && size == at &&
          dos::SeekLong(handle, at - done, dos::kSeekStart, at).ok()) {
        (void)dos::Write(handle, nullptr, 0, written);  // a write of no bytes cuts the file here
      }
      return e;
    }
    text.remove_prefix(count);
  }
  return DosError::kNone;
}

// Cuts the file at the first Ctrl-Z among its last 128 bytes and leaves it
// positioned at its end, which `end` receives.
DosResult CutAtCtrlZ(std::uint16_t handle, std::int64_t& end) {
  std::int64_t size = 0;
  DosResult e = dos::SeekLong(handle, 0, dos::kSeekEnd, size);
  if (!e.ok()) return e;
  const std::int64_t start = std::max<std::int64_t>(0, size - kTextBufferSize);
  std::int64_t at = 0;
  e = dos::SeekLong(handle, start, dos::kSeekStart, at);
  if (!e.ok()) return e;
  std::array<std::uint8_t, kTextBufferSize> tail{};
  std::uint16_t n = 0;
  e = dos::Read(handle, tail.data(), static_cast<std::uint16_t>(size - start), n);
  if (!e.ok()) return e;
  const auto ctrl_z = std::find(tail.begin(), tail.begin() + n, ascii::kCtrlZ);
  if (ctrl_z != tail.begin() + n) {
    e = dos::SeekLong(handle, start + (ctrl_z - tail.begin()), dos::kSeekStart, at);
    if (!e.ok()) return e;
    std::uint16_t written = 0;
    e = dos::Write(handle, nullptr, 0, written);  // a write of no bytes cuts the file here
    if (!e.ok()) return e;
  }
  return dos::SeekLong(handle, 0, dos::kSeekEnd, end);
}

DosResult DiskOpen(TextRec& f) {
  // Every file gets the device's large buffer: a text file is read and written
  // a block at a time, whatever the length of its lines.
  if (!f.disk_buffer) f.disk_buffer = std::make_unique<std::uint8_t[]>(kDiskBufferSize);
  f.buf_ptr = f.disk_buffer.get();
  f.buf_size = kDiskBufferSize;
  f.close_func = TextDeviceClose;
  f.flush_func = nullptr;
  f.append_start = -1;
  const bool end_at_write = f.end_at_write;
  f.end_at_write = false;
  DosResult e = DosError::kNone;
  switch (f.mode) {
    case kFmInput:
      e = dos::Open(f.name, dos::kAccessRead | dos::kShareCompatibility, f.handle);
      f.inout_func = TextDeviceRead;
      break;
    case kFmOutput:
      e = dos::Create(f.name, f.handle, !f.copy_to_replace);
      f.inout_func = TextDeviceWrite;
      break;
    default:
      if (end_at_write) {
        e = dos::OpenAppending(f.name, f.handle);
        f.end_at_write = e.ok();  // the text is placed at the close
        f.appended.clear();
        f.mode = kFmOutput;
        f.inout_func = TextDeviceWrite;
        break;
      }
      e = dos::Open(f.name, dos::kAccessReadWrite | dos::kShareCompatibility, f.handle);
      if (e.ok()) {
        std::int64_t end = 0;
        e = CutAtCtrlZ(f.handle, end);
        if (!e.ok()) {
          f.ReleaseHandle();
        } else {
          f.append_start = end;
        }
      }
      f.mode = kFmOutput;
      f.inout_func = TextDeviceWrite;
      break;
  }
  f.buf_pos = 0;
  f.buf_end = 0;
  return e;
}

// ---- The layer. ----

// Nothing happens while an error is pending (the check then runs at once).
bool Blocked() {
  if (!IoPending()) return false;
  CheckIo();
  return true;
}

void Flush(TextRec& f, std::string_view verb) {
  if (f.flush_func != nullptr) Fail(f.flush_func(f), verb, f);
}

// A failure at a place that names another file than f's.
void FailedAt(const DosResult& failure, std::string_view place) { SetIoError(failure, place); }

// Rewrites the file of f (opened for appending) through f.hold_name with
// `text` at end.at and every byte from there on behind it, then puts the
// copy in its place in one step. f's handle is closed on the way (an open
// file is not replaced), so f ends with none. True when all went well;
// otherwise the failure is pending, the file is as it was, and a copy left
// half made stays under the hold name, as a failed rewrite leaves it.
bool RewriteAround(TextRec& f, const TextEnd& end, std::string_view text) {
  std::uint16_t hold = dos::kNoHandle;
  DosResult e = dos::Create(f.hold_name, hold, /*sync_directory=*/false);
  if (!e.ok()) {
    FailedAt(e, "create " + f.hold_name);
    return false;
  }
  std::string failed_at;  // the place of a failure below
  std::int64_t at = 0;
  e = dos::SeekLong(f.handle, 0, dos::kSeekStart, at);
  if (!e.ok()) failed_at = Place("read", f);
  // The file up to end.at, then the text, then the rest, a block at a time.
  bool text_written = false;
  while (e.ok()) {
    const std::int64_t want =
        text_written ? f.buf_size : std::min<std::int64_t>(f.buf_size, end.at - at);
    std::uint16_t n = 0;
    if (want > 0) e = dos::Read(f.handle, f.buf_ptr, static_cast<std::uint16_t>(want), n);
    if (!e.ok()) {
      failed_at = Place("read", f);
      break;
    }
    if (n == 0 && text_written) break;  // the end of the file
    std::uint16_t written = 0;
    e = n > 0 ? dos::Write(hold, f.buf_ptr, n, written) : AppendOnce(hold, text);
    if (!e.ok()) failed_at = "write " + f.hold_name;
    at += n;
    text_written = text_written || n == 0;
  }
  f.buf_pos = 0;
  f.buf_end = 0;
  if (e.ok()) {
    e = dos::Commit(hold, /*sync_directory=*/false);
    if (!e.ok()) failed_at = "close " + f.hold_name;
  }
  DosResult closed = dos::Close(hold);
  if (e.ok() && !closed.ok()) {
    e = closed;
    failed_at = "close " + f.hold_name;
  }
  if (!e.ok()) {
    FailedAt(e, failed_at);
    return false;
  }
  (void)dos::Close(std::exchange(f.handle, dos::kNoHandle));  // nothing was written through it
  bool at_rename = false;
  e = dos::Replace(f.hold_name, f.name, at_rename);
  if (!e.ok()) {
    FailedAt(e, at_rename ? "rename " + f.hold_name + " to " + f.name : "erase " + f.name);
    return false;
  }
  return true;
}

// Places the text gathered for a file opened by TextAppendWhenWritten (see
// there). True when it is written; otherwise the failure is pending.
bool PlaceAppended(TextRec& f) {
  f.end_at_write = false;
  std::string text = std::move(f.appended);
  f.appended.clear();
  if (text.empty()) return true;
  constexpr int kTries = 8;  // a file that keeps growing behind a Ctrl-Z is rewritten
  TextEnd end;
  DosResult e = DosError::kNone;
  for (int tries = 0; tries < kTries; ++tries) {
    e = FindTextEnd(f.handle, f.buf_ptr, f.buf_size, end);
    if (!e.ok() || !end.ctrl_z || end.bytes_behind) break;
    // Nothing but Ctrl-Z from the first one on: they are cut off, unless
    // another program has appended behind them since they were read.
    std::int64_t size = 0;
    e = dos::SeekLong(f.handle, 0, dos::kSeekEnd, size);
    if (!e.ok()) break;
    if (size != end.size) continue;
    std::int64_t at = 0;
    std::uint16_t written = 0;
    e = dos::SeekLong(f.handle, end.at, dos::kSeekStart, at);
    if (e.ok()) e = dos::Write(f.handle, nullptr, 0, written);  // cuts the file here
    break;
  }
  f.buf_pos = 0;
  f.buf_end = 0;
  if (!e.ok()) {
    Failed(e, "write", f);
    return false;
  }
  if (end.last != ascii::kCarriageReturn && end.last != ascii::kLineFeed) {
    text.insert(0, kLineEnd);  // the text's last line is ended first, in the same write
  }
  if (end.ctrl_z && end.bytes_behind) return RewriteAround(f, end, text);
  e = AppendOnce(f.handle, text);
  if (!e.ok()) {
    Failed(e, "write", f);
    return false;
  }
  return true;
}

// Closes an open record: the rest of the buffer is written and committed for
// output, then the device closes it. The record ends closed even after a
// failure, so that no handle is left behind.
void CloseRecord(TextRec& f) {
  if (f.mode == kFmOutput) {
    DosResult written = f.inout_func != nullptr ? f.inout_func(f) : DosError::kNone;
    Fail(written, "write", f);
    bool placed = written.ok();
    if (placed && f.end_at_write) placed = PlaceAppended(f);
    if (placed && f.handle != dos::kNoHandle)
      Fail(dos::Commit(f.handle, !f.copy_to_replace), "close", f);
  }
  f.end_at_write = false;
  f.appended.clear();
  // A file rewritten around its Ctrl-Z was closed on the way.
  if (f.close_func != nullptr && f.handle != dos::kNoHandle) Fail(f.close_func(f), "close", f);
  f.mode = kFmClosed;
}

void OpenAs(TextRec& f, std::uint16_t mode, std::string_view verb, bool copy_to_replace = false,
            bool end_at_write = false) {
  if (Blocked()) return;
  if (f.open_func == nullptr) {
    Fail(DosError::kFileNotAssigned, verb, f);
  } else {
    if (f.mode == kFmInput || f.mode == kFmOutput) CloseRecord(f);
    if (!IoPending()) {
      f.mode = mode;
      f.copy_to_replace = copy_to_replace;
      f.not_written_out = 0;
      f.end_at_write = end_at_write;  // a request, taken up by the open
      f.buf_pos = 0;
      f.buf_end = 0;
      DosResult result = f.open_func(f);
      if (!result.ok()) {
        Fail(result, verb, f);
        f.mode = kFmClosed;
      }
    }
  }
  CheckIo();
}

// Whether f is open in `wanted` mode; otherwise leaves 103, 104 or 105
// pending.
bool OpenFor(TextRec& f, std::uint16_t wanted, std::string_view verb) {
  if (f.mode == wanted) return true;
  DosResult e = DosError::kFileNotOpen;
  if (f.mode == kFmInput || f.mode == kFmOutput) {
    e = wanted == kFmInput ? DosError::kFileNotOpenForInput : DosError::kFileNotOpenForOutput;
  }
  Fail(e, verb, f);
  return false;
}

// Copies bytes into the buffer at the position and hands the buffer to the
// device whenever it is full; false once that failed (the error is pending).
bool PutBytes(TextRec& f, std::string_view bytes) {
  while (!bytes.empty()) {
    if (f.buf_pos >= f.buf_size || f.inout_func == nullptr) {
      Fail(DosError::kDiskWrite, "write", f);  // a device that does not empty its buffer
      return false;
    }
    const std::size_t n = std::min<std::size_t>(bytes.size(), f.buf_size - f.buf_pos);
    std::memcpy(f.buf_ptr + f.buf_pos, bytes.data(), n);
    f.buf_pos = static_cast<std::uint16_t>(f.buf_pos + n);
    bytes.remove_prefix(n);
    if (f.buf_pos >= f.buf_size) {
      DosResult result = f.inout_func(f);
      if (!result.ok()) {
        Fail(result, "write", f);
        return false;
      }
    }
  }
  return true;
}

// One write statement: the text and then `line_end`, a single operation with
// one flush and one check.
void WriteStatement(TextRec& f, std::string_view text, std::string_view line_end) {
  if (Blocked()) return;
  if (f.mode == kFmOutput && f.inout_func != nullptr && f.buf_pos < f.buf_size &&
      text.size() + line_end.size() < std::size_t{f.buf_size} - f.buf_pos) {
    // The whole statement fits in the buffer and leaves it short of full: no
    // handing over to the device, which the full way below would not do
    // either. A list's rewrite makes a statement of each line; this way, the
    // uninstall of 100,000 lines runs 13 million instructions fewer
    // (callgrind), for the command uninstall's budget against the durable
    // awk.
    char* const at = reinterpret_cast<char*>(f.buf_ptr + f.buf_pos);
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    if (!line_end.empty()) std::memcpy(at + text.size(), line_end.data(), line_end.size());
    f.buf_pos = static_cast<std::uint16_t>(f.buf_pos + text.size() + line_end.size());
    Flush(f, "write");
    CheckIo();
    return;
  }
  if (OpenFor(f, kFmOutput, "write") && PutBytes(f, text) && PutBytes(f, line_end)) {
    Flush(f, "write");
  }
  CheckIo();
}

bool EndsLineRead(std::uint8_t c) {
  return c == ascii::kCarriageReturn || c == ascii::kLineFeed || c == ascii::kCtrlZ;
}

// The first byte from `from` that ends a read line, or `end`. Nearly every
// line ends in LF or CR LF within a few dozen bytes: the library's memchr
// finds the LF, then the first CR before it and the first Ctrl-Z before
// that. An empty line ends at once; a line ended by a lone CR, or longer
// than kLookAhead, is looked at byte by byte.
const std::uint8_t* FindLineEnd(const std::uint8_t* from, const std::uint8_t* end) {
  constexpr std::ptrdiff_t kLookAhead = 256;
  if (from == end || EndsLineRead(*from)) return from;
  const auto find = [](const std::uint8_t* at, const std::uint8_t* to, std::uint8_t c) {
    return static_cast<const std::uint8_t*>(std::memchr(at, c, static_cast<std::size_t>(to - at)));
  };
  if (const std::uint8_t* const lf =
          find(from, from + std::min(end - from, kLookAhead), ascii::kLineFeed)) {
    const std::uint8_t* const cr = find(from, lf, ascii::kCarriageReturn);
    const std::uint8_t* const bound = cr != nullptr ? cr : lf;
    const std::uint8_t* const ctrl_z = find(from, bound, ascii::kCtrlZ);
    return ctrl_z != nullptr ? ctrl_z : bound;
  }
  return std::find_if(from, end, EndsLineRead);
}

// Makes sure a character is in the buffer; false at the end of the text or
// after a failed refill (which delivers nothing).
bool Fill(TextRec& f) {
  if (f.buf_pos < f.buf_end) return true;
  DosResult result = f.inout_func != nullptr ? f.inout_func(f) : DosError::kNone;
  if (!result.ok()) {
    Fail(result, "read", f);
    f.buf_pos = 0;
    f.buf_end = 0;
    return false;
  }
  return f.buf_end > 0;
}

}  // namespace

void TextRec::ReleaseHandle() noexcept {
  if (handle != dos::kNoHandle) (void)dos::Close(handle);
  handle = dos::kNoHandle;
}

TextRec& TextRec::operator=(TextRec&& other) noexcept {
  if (this == &other) return *this;
  ReleaseHandle();
  const bool record_buffer = other.buf_ptr == other.buffer.data();
  static_cast<TextRecFields&>(*this) = std::move(static_cast<TextRecFields&>(other));
  // The disk buffer moved with its pointer; the record's own is this one now.
  if (record_buffer) buf_ptr = buffer.data();
  other.handle = dos::kNoHandle;
  other.mode = kFmClosed;
  other.buf_ptr = other.buffer.data();
  other.buf_size = kTextBufferSize;
  other.buf_pos = 0;
  other.buf_end = 0;
  return *this;
}

void TextAssign(TextRec& f, std::string_view name) {
  if (Blocked()) return;
  f.ReleaseHandle();
  f.mode = kFmClosed;
  f.buf_size = kTextBufferSize;
  f.buf_pos = 0;
  f.buf_end = 0;
  f.buf_ptr = f.buffer.data();
  f.open_func = DiskOpen;
  f.inout_func = nullptr;
  f.flush_func = nullptr;
  f.close_func = nullptr;
  f.copy_to_replace = false;
  f.name = name;
  CheckIo();
}

void TextReset(TextRec& f) { OpenAs(f, kFmInput, "open"); }
void TextRewrite(TextRec& f) { OpenAs(f, kFmOutput, "create"); }
void TextRewriteCopy(TextRec& f) { OpenAs(f, kFmOutput, "create", /*copy_to_replace=*/true); }
void TextAppend(TextRec& f) { OpenAs(f, kFmInOut, "append"); }

void TextAppendWhenWritten(TextRec& f, std::string_view hold_name) {
  f.hold_name = hold_name;
  OpenAs(f, kFmInOut, "append", /*copy_to_replace=*/false, /*end_at_write=*/true);
}

dos::FileId TextOpenFileId(const TextRec& f) {
  dos::FileId id;
  if (f.mode == kFmInput || f.mode == kFmOutput) (void)dos::IdentifyHandle(f.handle, id);
  return id;
}

dos::FileId TextNameFileId(const TextRec& f) {
  dos::FileId id;
  (void)dos::IdentifyName(f.name, id);
  return id;
}

namespace {

// One read statement into `line` (a Text keeps 255 characters, a string all).
template <typename Line>
void ReadLine(TextRec& f, Line& line) {
  if (Blocked()) return;
  if (OpenFor(f, kFmInput, "read")) {
    while (Fill(f)) {
      // The buffered run up to the line end joins the line at once.
      const std::uint8_t* const from = f.buf_ptr + f.buf_pos;
      const std::uint8_t* const end = f.buf_ptr + f.buf_end;
      const std::uint8_t* const to = FindLineEnd(from, end);
      line += std::string_view(reinterpret_cast<const char*>(from),
                               static_cast<std::size_t>(to - from));  // a Text skips beyond 255
      f.buf_pos = static_cast<std::uint16_t>(to - f.buf_ptr);
      if (to == end) continue;  // the line goes on in the next block
      const std::uint8_t c = *to;
      if (c == ascii::kCtrlZ) break;  // stays unread: the text ends here
      ++f.buf_pos;
      if (c == ascii::kCarriageReturn && Fill(f) && f.buf_ptr[f.buf_pos] == ascii::kLineFeed) {
        ++f.buf_pos;
      }
      break;
    }
    Flush(f, "read");
    if (IoPending()) line = Line();
  }
  CheckIo();
}

}  // namespace

Text TextReadLn(TextRec& f) {
  Text line;
  ReadLine(f, line);
  return line;
}

std::string_view TextReadLnView(TextRec& f, std::string& spill) {
  if (Blocked()) return {};
  if (f.mode == kFmInput && f.buf_pos < f.buf_end) {
    // Most lines lie whole in the buffer, their line end behind them: they
    // are read where they lie.
    const std::uint8_t* const from = f.buf_ptr + f.buf_pos;
    const std::uint8_t* const end = f.buf_ptr + f.buf_end;
    const std::uint8_t* const to = FindLineEnd(from, end);
    if (to != end && (*to != ascii::kCarriageReturn || to + 1 != end)) {
      auto pos = static_cast<std::uint16_t>(to - f.buf_ptr);
      if (*to != ascii::kCtrlZ) {  // a Ctrl-Z stays unread: the text ends there
        ++pos;
        if (*to == ascii::kCarriageReturn && f.buf_ptr[pos] == ascii::kLineFeed) ++pos;
      }
      f.buf_pos = pos;
      Flush(f, "read");
      if (IoPending()) {
        CheckIo();
        return {};
      }
      return {reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from)};
    }
  }
  spill.clear();
  ReadLine(f, spill);
  return spill;
}

bool TextEofRead(TextRec& f) {
  if (Blocked()) return true;
  bool at_end = true;
  if (OpenFor(f, kFmInput, "read") && Fill(f)) at_end = f.buf_ptr[f.buf_pos] == ascii::kCtrlZ;
  CheckIo();
  return at_end;
}

void TextWrite(TextRec& f, std::string_view text) { WriteStatement(f, text, {}); }

void TextWriteLn(TextRec& f, std::string_view text) { WriteStatement(f, text, kLineEnd); }

std::size_t TextReadEmptyLines(TextRec& f, std::size_t most) {
  if (Blocked() || f.mode != kFmInput) return 0;
  const std::uint8_t* at = f.buf_ptr + f.buf_pos;
  const std::uint8_t* const end = f.buf_ptr + f.buf_end;
  std::size_t count = 0;
  while (count < most && at != end) {
    if (*at == ascii::kLineFeed) {
      ++at;
    } else if (*at == ascii::kCarriageReturn && at + 1 != end) {
      at += at[1] == ascii::kLineFeed ? 2 : 1;
    } else {
      break;  // a line with text, a Ctrl-Z, or a CR whose LF may be in the next block
    }
    ++count;
  }
  if (count == 0) return 0;
  f.buf_pos = static_cast<std::uint16_t>(at - f.buf_ptr);
  Flush(f, "read");
  CheckIo();
  return IoPending() ? 0 : count;
}

std::size_t TextQuietLineEnds(const TextRec& f) {
  if (IoPending() || f.mode != kFmOutput || f.inout_func == nullptr || f.buf_pos >= f.buf_size) {
    return 0;
  }
  return (std::size_t{f.buf_size} - f.buf_pos - 1) / kLineEnd.size();
}

void TextWriteLineEnds(TextRec& f, std::size_t count) {
  if (Blocked()) return;
  count = std::min(count, TextQuietLineEnds(f));
  if (count == 0) return;
  char* at = reinterpret_cast<char*>(f.buf_ptr + f.buf_pos);
  for (std::size_t k = 0; k < count; ++k, at += kLineEnd.size()) {
    std::memcpy(at, kLineEnd.data(), kLineEnd.size());
  }
  f.buf_pos = static_cast<std::uint16_t>(f.buf_pos + count * kLineEnd.size());
  Flush(f, "write");
  CheckIo();
}

void TextClose(TextRec& f) {
  if (Blocked()) return;
  if (f.mode == kFmInput || f.mode == kFmOutput) {
    CloseRecord(f);
  } else {
    Fail(DosError::kFileNotOpen, "close", f);
  }
  CheckIo();
}

void FileErase(TextRec& f) {
  if (Blocked()) return;
  Fail(dos::Delete(f.name), "erase", f);
  CheckIo();
}

void FileRename(TextRec& f, std::string_view new_name) {
  if (Blocked()) return;
  DosResult e = dos::Rename(f.name, new_name);
  if (e.ok()) {
    f.name = new_name;
  } else {
    SetIoError(e, "rename " + f.name + " to " + std::string(new_name));
  }
  CheckIo();
}

void FileReplace(TextRec& f, std::string_view old_name, std::string_view renamed_as) {
  if (Blocked()) return;
  if (renamed_as.empty()) renamed_as = old_name;
  bool at_rename = false;
  DosResult e = dos::Replace(f.name, old_name, at_rename);
  if (e.ok()) {
    f.name = renamed_as;
  } else {
    SetIoError(e, at_rename ? "rename " + f.name + " to " + std::string(renamed_as)
                            : "erase " + std::string(old_name));
  }
  CheckIo();
}

DosResult TextDeviceRead(TextRec& f) {
  std::uint16_t n = 0;
  DosResult e = dos::Read(f.handle, f.buf_ptr, f.buf_size, n);
  f.buf_pos = 0;
  f.buf_end = e.ok() ? n : 0;  // a failed read delivers nothing
  return e;
}

DosResult TextDeviceWrite(TextRec& f) {
  // A write of no bytes would cut the file at the position on DOS, dropping
  // the bytes that stand behind an append position.
  auto count = f.buf_pos;
  f.buf_pos = 0;
  f.buf_end = 0;
  if (count == 0) return DosError::kNone;
  if (f.end_at_write) {
    // Gathered: placed whole at the close (PlaceAppended).
    f.appended.append(reinterpret_cast<const char*>(f.buf_ptr), count);
    return DosError::kNone;
  }
  // What did reach the file of a failed append is an incomplete part of the
  // appended text: WriteOut cuts it off.
  DosResult e = WriteOut(f, f.buf_ptr, count);
  // A file written is committed at its close. The host's write-out of a long
  // one is started after every MiB, while the writing goes on, so that the
  // commit has that much less to wait for: for the copy of a list of a
  // million lines (36 MB) it then waits 1.4 to 2.2 ms instead of 16 to 23,
  // which the command uninstall's budget against the durable awk needs.
  constexpr std::int64_t kWriteOutStep = std::int64_t{1} << 20;
  f.not_written_out += count;
  if (e.ok() && f.not_written_out >= kWriteOutStep) {
    dos::StartWriteOut(f.handle);
    f.not_written_out = 0;
  }
  return e;
}

DosResult TextDeviceClose(TextRec& f) {
  const std::uint16_t handle = std::exchange(f.handle, dos::kNoHandle);
  return dos::Close(handle);
}

}  // namespace vedadudu
