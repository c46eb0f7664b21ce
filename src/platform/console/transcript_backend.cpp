#include "platform/console/transcript_backend.h"

#include <string_view>

#include "platform/console/headless_backend.h"

namespace vedadudu {

int TranscriptBackend::ReadKey(const Screen& screen) {
  Flush();
  return answer_(screen);
}

void TranscriptBackend::LineEnded(std::string_view row) {
  // The line goes straight into the text, behind the blank lines held.
  const std::size_t before = text_.size();
  if (held_blanks_ != 0) text_.append(held_blanks_, '\n');
  const std::size_t start = text_.size();
  AppendRowText(text_, row);
  if (text_.size() == start) {
    text_.resize(before);
    Add("");
    return;
  }
  TakeLine();
}

void TranscriptBackend::Finish(const Screen& last, EndKind /*kind*/) {
  if (last.column != 1) Add(ScreenRowText(last, last.row));
  Flush();
}

void TranscriptBackend::Add(std::string_view line) {
  if (line.empty()) {
    if (any_text_) ++held_blanks_;
    return;
  }
  text_.append(held_blanks_, '\n');
  text_ += line;
  TakeLine();
}

void TranscriptBackend::TakeLine() {
  held_blanks_ = 0;
  any_text_ = true;
  text_ += '\n';
  constexpr std::size_t kWriteAt = std::size_t{64} << 10;
  if (out_fd_ >= 0 && text_.size() >= kWriteAt) Flush();
}

void TranscriptBackend::Flush() {
  if (out_fd_ < 0 || text_.empty()) return;
  if (output_error_ == 0) output_error_ = WriteFully(out_fd_, text_);
  text_.clear();
}

}  // namespace vedadudu
