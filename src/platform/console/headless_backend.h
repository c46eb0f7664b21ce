// The headless back end, for a pipe, a file or CI: each byte of the input is
// one key exactly as DOS gives it (Up is the two bytes 0 and 72, Enter 13,
// Esc 27), nothing is drawn while the program runs, and the last screen is
// written as text at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/backends.h"

namespace vedadudu {

// Writes all of bytes to fd, resuming after signals. Returns 0, or the
// errno of the write that failed (ENOSPC, EPIPE once the reader has gone ...),
// after which the rest is not written.
int WriteFully(int fd, std::string_view bytes);

// The line for standard error when standard output could not be written:
// the program goes on, and ends with kExitOutputFailed unless it ends with
// another failure's code anyway.
[[nodiscard]] std::string StandardOutputFailure(int error);
inline constexpr int kExitOutputFailed = 1;

// Appends the characters of a screen row (code page 437) as UTF-8 text
// without its trailing blanks.
void AppendRowText(std::string& text, std::string_view row);
// Appends characters (code page 437) as UTF-8 text, blanks and all.
void AppendGlyphs(std::string& text, std::string_view characters);

// One screen row as UTF-8 text (CP437 glyphs) without its trailing blanks.
[[nodiscard]] std::string ScreenRowText(const Screen& screen, int row);

// The screen as UTF-8 text lines (CP437 glyphs) ending in LF: trailing blanks
// of each row and trailing empty rows are left out.
[[nodiscard]] std::string LastScreenText(const Screen& screen);

class HeadlessBackend final : public ProgramConsole {
 public:
  // Reads keys from `in_fd` and writes the last screen to `out_fd`; neither is
  // closed.
  HeadlessBackend(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}

  void Present(const Screen& /*screen*/) override {}
  // One byte per key, read unbuffered so that no input beyond it is taken.
  // kKeyInputEnded at the end of the input (and on every call after it),
  // kKeyInterrupted when a signal cut the wait short.
  int ReadKey(const Screen& screen) override;
  void Bell() override {}
  void Finish(const Screen& last, EndKind kind) override;
  [[nodiscard]] int OutputError() const override { return output_error_; }

 private:
  int in_fd_;
  int out_fd_;
  bool input_ended_ = false;
  int output_error_ = 0;
};

}  // namespace vedadudu
