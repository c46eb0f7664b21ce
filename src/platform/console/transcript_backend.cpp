#include "platform/console/transcript_backend.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/console/cp437.h"

namespace vedadudu {

void WriteFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // the reader has gone; the run goes on and its exit code tells
    }
  }
}

std::string ScreenRowText(const Screen& screen, int row) {
  const int length = screen.RowLength(row);
  std::string text;
  for (int x = 1; x <= length; ++x) text += Cp437Utf8(screen.CharAt(x, row));
  return text;
}

int TranscriptBackend::ReadKey(const Screen& screen) {
  Flush();
  return answer_(screen);
}

void TranscriptBackend::LineEnded(const Screen& screen, int row) {
  Add(ScreenRowText(screen, row));
}

void TranscriptBackend::Finish(const Screen& last, EndKind /*kind*/) {
  if (last.column != 1) Add(ScreenRowText(last, last.row));
  Flush();
}

void TranscriptBackend::Add(const std::string& line) {
  if (line.empty()) {
    if (any_text_) ++held_blanks_;
    return;
  }
  text_.append(held_blanks_, '\n');
  held_blanks_ = 0;
  any_text_ = true;
  text_ += line;
  text_ += '\n';
}

void TranscriptBackend::Flush() {
  if (out_fd_ < 0 || text_.empty()) return;
  WriteFully(out_fd_, text_);
  text_.clear();
}

}  // namespace vedadudu
