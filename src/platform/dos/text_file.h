// Line-oriented text files with the pending-error discipline.
//
// A text file is a TextRec bound to a name and to a device: four functions
// that open, fill or empty the buffer of, flush and close it. TextAssign
// binds the standard disk device; files/share_device.h has another. The
// layer keeps its side of the device contract:
//  1. Opening (reset, rewrite, append) first closes a record that is open for
//     input or output, then sets mode to kFmInput, kFmOutput or kFmInOut,
//     buffer position and end to 0, and calls the open function. A failure
//     it returns becomes the pending error and the mode goes back to kFmClosed.
//  2. Reading refills the buffer through the in/out function whenever the
//     position reaches the end; a refill that leaves the end at 0 is the end
//     of the file.
//  3. Writing fills the buffer at the position and calls the in/out function
//     whenever it is full; each read or write statement ends with a call of
//     the flush function, when the device has one.
//  4. Closing a record in output mode first calls the in/out function to
//     write out the rest of the buffer and commits the file to the disk; a
//     record in input or output mode is then closed with the close function
//     and goes to kFmClosed. Closing a record in any other mode is error 103.
//  5. A failure any device function returns becomes the pending error.
//
// Every operation does nothing while an error is pending and ends with the
// automatic check (CheckIo), so with the check on a failure ends the program
// with "Runtime error N at PLACE.", PLACE being the operation and the file as
// the program named it ("open C:\LORD\LORD.EXE", "erase C:\LORD\bar.txt").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ascii.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/io_error.h"
#include "platform/text.h"

namespace vedadudu {

inline constexpr std::uint16_t kFmClosed = 0xD7B0;
inline constexpr std::uint16_t kFmInput = 0xD7B1;
inline constexpr std::uint16_t kFmOutput = 0xD7B2;
inline constexpr std::uint16_t kFmInOut = 0xD7B3;  // the open request for appending

inline constexpr std::uint16_t kTextBufferSize = 128;
// The standard disk device's own buffer, which it points the record at when it
// opens a file (as SetTextBuf would), so that files are read and written in
// blocks of this size rather than of the record's 128 bytes.
inline constexpr std::uint16_t kDiskBufferSize = 32768;

struct TextRec;
// A device function: kNone, or the DOS error of its failure with the host's
// side of it.
using TextFunc = DosResult (*)(TextRec&);

// The fields of a text record; TextRec adds the ownership of its handle.
struct TextRecFields {
  std::uint16_t handle = dos::kNoHandle;
  std::uint16_t mode = kFmClosed;
  std::uint16_t buf_size = kTextBufferSize;
  std::uint16_t reserved = 0;
  std::uint16_t buf_pos = 0;
  std::uint16_t buf_end = 0;
  std::uint8_t* buf_ptr = nullptr;
  TextFunc open_func = nullptr;
  TextFunc inout_func = nullptr;
  TextFunc flush_func = nullptr;
  TextFunc close_func = nullptr;
  std::array<std::uint8_t, 16> user_data{};
  std::string name;  // the whole name, however long
  // The disk device's: the file's length when it was opened for appending,
  // or -1 for a file opened otherwise.
  std::int64_t append_start = -1;
  // The disk device's, for TextAppendWhenWritten: the text written is
  // gathered in `appended` and placed only when the file is closed, at the
  // text's end as it is then; `hold_name` is the hold file through which a
  // file with text behind its first Ctrl-Z is rewritten.
  bool end_at_write = false;
  std::string appended;
  std::string hold_name;
  // The disk device's, for TextRewriteCopy: the file is a copy that counts
  // only once FileReplace puts it in place, which syncs the directory then;
  // its creation and its close leave the directory to that.
  bool copy_to_replace = false;
  // The disk device's: bytes written since the host's write-out was last
  // started (every kWriteOutStep bytes, see TextDeviceWrite).
  std::int64_t not_written_out = 0;
  // The disk device's buffer of kDiskBufferSize bytes, made at its first open.
  std::unique_ptr<std::uint8_t[]> disk_buffer;
  std::array<std::uint8_t, kTextBufferSize> buffer{};
};

// A text record owns the DOS handle it holds: when the record goes, however
// the flow that made it ends (a return, or an end thrown through it), a
// handle still open is given back to DOS. That only lets the file go: the
// rest of the buffer is not written and nothing is committed, which is
// TextClose's. A record moves (its handle and buffer with it) but is never
// copied. A record must not outlive a reset of the DOS module
// (ResetProgramState), whose table its handle indexes: the flows' records
// are their locals, the tests' live inside one test.
struct TextRec : TextRecFields {
  // The buffer pointer points into the record itself.
  TextRec() { buf_ptr = buffer.data(); }
  TextRec(TextRec&& other) noexcept : TextRec() { *this = std::move(other); }
  TextRec& operator=(TextRec&& other) noexcept;
  TextRec(const TextRec&) = delete;
  TextRec& operator=(const TextRec&) = delete;
  ~TextRec() { ReleaseHandle(); }

  // Gives the handle back to DOS, if one is held.
  void ReleaseHandle() noexcept;
};

// Binds f to name through the standard disk device. Nothing is opened.
void TextAssign(TextRec& f, std::string_view name);
// Opens the existing file for reading from its first byte.
void TextReset(TextRec& f);
// Creates the file new for writing (an entry of the name, even a symbolic
// link, is removed first, never written through).
void TextRewrite(TextRec& f);
// TextRewrite for a copy that FileReplace will put in the place of another
// file: its data is still on the disk when it is closed, but its name is
// made durable only by FileReplace (a copy left behind by an end before that
// may be lost with a crash, as it is of no use).
void TextRewriteCopy(TextRec& f);
// Opens the existing file for writing at its end. When a Ctrl-Z stands among
// its last 128 bytes (the whole file when shorter), the file is first cut at
// the first such Ctrl-Z. No line end is added. When a write to the file
// fails (a full disk takes part of it, or none), the file is cut back to the
// length it had when it was opened here, so that a failed append leaves no
// part of its text behind: the file holds its old text, or the old text and
// everything appended.
void TextAppend(TextRec& f);
// Opens the existing file for appending (O_APPEND), and places everything
// written to it at its close, in one write, so that what another program
// appends meanwhile, before or even during that write, stays. The text goes
// where a DOS reader sees the file's text end, at its first Ctrl-Z, after
// CR LF when the text there ends without a line end:
//  - no Ctrl-Z: at the file's end as it is at that moment;
//  - nothing but Ctrl-Z from the first one on: those are cut off, and the
//    text goes at the end;
//  - anything else behind the first Ctrl-Z: the file is rewritten through
//    hold_name (created new, then put in the file's place in one step, as
//    FileReplace does), the text in front of that Ctrl-Z and every byte
//    from it on kept behind the text.
// A write the disk takes only part of is cut back off again, so the file
// holds its old text or the old text and all of the new.
void TextAppendWhenWritten(TextRec& f, std::string_view hold_name);
// Which file f holds open ({} when it is not open), and which file its
// name leads to now ({} when none): a file replaced under its name (a
// rename over it) is told by the two differing. No error is left pending.
dos::FileId TextOpenFileId(const TextRec& f);
dos::FileId TextNameFileId(const TextRec& f);
// The characters up to the line end: CR (with a LF right after it) or a lone
// LF. Ctrl-Z ends the text. At most 255 characters are kept, the rest of the
// line is skipped. At the end of the text: the empty text, no error.
Text TextReadLn(TextRec& f);
// TextReadLn, keeping the whole line however long (for a line that is to be
// copied as it is). The line is read where it lies in the buffer when it
// lies there whole, and is gathered into `spill` otherwise, whose storage
// is used again: a loop over a long file then copies and allocates nothing
// per line. It stays valid until the next statement on f or on spill.
[[nodiscard]] std::string_view TextReadLnView(TextRec& f, std::string& spill);
// True when nothing but the end of the file or a Ctrl-Z remains to be read.
bool TextEofRead(TextRec& f);
// Inline where the answer lies in the buffer: asked after every line read.
inline bool TextEof(TextRec& f) {
  if (!IoPending() && f.mode == kFmInput && f.buf_pos < f.buf_end) {
    return f.buf_ptr[f.buf_pos] == ascii::kCtrlZ;
  }
  return TextEofRead(f);
}
void TextWrite(TextRec& f, std::string_view text);
// The text, then CR LF.
void TextWriteLn(TextRec& f, std::string_view text);
// A run of empty lines, one statement for the whole run. TextReadEmptyLines
// reads the empty lines that lie next in the buffer, at most `most`, as that
// many TextReadLn would, and gives their count: only lines whose line end
// lies whole in the buffer (a CR at its end may have its LF in the next
// block), so it never refills it. TextQuietLineEnds is how many line ends
// TextWriteLn(f, {}) would put into f's buffer before one fills it and hands
// it to the device; TextWriteLineEnds writes `count` of them (at most that
// many), as that many TextWriteLn(f, {}) would. As neither reaches the
// device, a failure of the file shows where it shows line by line.
std::size_t TextReadEmptyLines(TextRec& f, std::size_t most);
std::size_t TextQuietLineEnds(const TextRec& f);
void TextWriteLineEnds(TextRec& f, std::size_t count);
// Writes out the buffer; a file written is committed to the disk (fsync)
// before it is released, so that a file that replaces another is on disk
// before it takes the old one's place.
void TextClose(TextRec& f);
// The block functions of a device whose records hold a DOS handle: the
// standard disk device's and files/share_device.h's, which differ only in
// how they open. Reading fills the buffer (a failed read delivers nothing);
// writing hands the buffered bytes to DOS, and when the record was opened
// for appending (append_start >= 0) a failed write cuts the file back to
// where the append began; closing gives the handle back. Neither device has
// a flush function: written text stays in the buffer until it is full or the
// file is closed.
DosResult TextDeviceRead(TextRec& f);
DosResult TextDeviceWrite(TextRec& f);
DosResult TextDeviceClose(TextRec& f);

// Erases the file f is bound to (f closed).
void FileErase(TextRec& f);
// Renames the file f is bound to; fails with 5 when new_name exists. On
// success f is bound to new_name.
void FileRename(TextRec& f, std::string_view new_name);
// Puts the file f is bound to (f closed) in the place of the existing file
// old_name in one step, so that the name never goes missing: the checks an
// erase of old_name would make fail as that erase ("erase OLD"), what comes
// after them as a rename ("rename F to RENAMED_AS"; renamed_as, old_name
// when empty, is the name the program gives the result, which f is then
// bound to). The result keeps old_name's owner, group and mode.
void FileReplace(TextRec& f, std::string_view old_name, std::string_view renamed_as = {});

}  // namespace vedadudu
