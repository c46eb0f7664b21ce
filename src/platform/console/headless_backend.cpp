#include "platform/console/headless_backend.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/console/cp437.h"
#include "platform/signals.h"

namespace vedadudu {

int WriteFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return n < 0 ? errno : EIO;  // a write of nothing would be tried for ever
    }
  }
  return 0;
}

std::string StandardOutputFailure(int error) {
  return std::string("standard output could not be written: ") + std::strerror(error);
}

void AppendRowText(std::string& text, std::string_view row) {
  while (!row.empty() && IsBlank(static_cast<std::uint8_t>(row.back()))) row.remove_suffix(1);
  AppendGlyphs(text, row);
}

void AppendGlyphs(std::string& text, std::string_view row) {
  // ASCII is its own glyph: a row of it (nearly every row) goes in whole.
  unsigned others = 0;  // read to the end, without a branch for each
  for (const char c : row) others |= static_cast<std::uint8_t>(c - ' ') >= 0x7F - ' ' ? 1U : 0U;
  if (others == 0) {
    text += row;
    return;
  }
  for (const char c : row) {
    const auto ch = static_cast<std::uint8_t>(c);
    if (ch >= ' ' && ch < 0x7F) {
      text += c;
    } else {
      text += Cp437Utf8(ch);
    }
  }
}

std::string ScreenRowText(const Screen& screen, int row) {
  std::array<char, kScreenColumns> characters;
  for (int x = 1; x <= kScreenColumns; ++x) {
    characters[static_cast<std::size_t>(x - 1)] = static_cast<char>(screen.CharAt(x, row));
  }
  std::string text;
  AppendRowText(text, std::string_view(characters.data(), characters.size()));
  return text;
}

std::string LastScreenText(const Screen& screen) {
  std::string text;
  std::size_t kept = 0;  // length of the text up to its last non-empty row
  for (int y = 1; y <= kScreenRows; ++y) {
    const std::string row = ScreenRowText(screen, y);
    text += row;
    text += '\n';
    if (!row.empty()) kept = text.size();
  }
  text.resize(kept);
  return text;
}

int HeadlessBackend::ReadKey(const Screen& screen) {
  while (!input_ended_) {
    unsigned char byte = 0;
    const ssize_t n = read(in_fd_, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) {
      if (PendingSignal() != 0) return kKeyInterrupted;
      if (TakeStopRequest()) {
        StopAndContinue(screen);
        static_cast<void>(TakeContinued());
      }
      continue;
    }
    input_ended_ = true;  // end of input, or an input that cannot be read
  }
  return kKeyInputEnded;
}

void HeadlessBackend::Finish(const Screen& last, EndKind /*kind*/) {
  output_error_ = WriteFully(out_fd_, LastScreenText(last));
}

}  // namespace vedadudu
