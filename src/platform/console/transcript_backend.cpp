#include "platform/console/transcript_backend.h"

#include <array>
#include <charconv>
#include <string>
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

void TranscriptBackend::NumberedLinesEnded(std::string_view before, std::int16_t first,
                                           std::size_t count, std::string_view after) {
  if (count == 0) return;
  // The text around the number is converted once; the digits are never
  // blank, so each line is text and only `after` loses trailing blanks.
  std::string head;
  AppendGlyphs(head, before);
  std::string tail;
  AppendRowText(tail, after);
  tail += '\n';
  text_.append(held_blanks_, '\n');
  held_blanks_ = 0;
  any_text_ = true;
  // The lines are put together in a block that goes into the text whole.
  std::array<char, 4096> block;
  const std::size_t longest = head.size() + 6 + tail.size();  // "-32768"
  std::size_t used = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (block.size() - used < longest) {
      text_.append(block.data(), used);
      used = 0;
      if (out_fd_ >= 0 && text_.size() >= kBlock) WriteBlocks();
    }
    char* at = block.data() + used;
    for (const char c : head) *at++ = c;
    const auto number = static_cast<std::int16_t>(first + static_cast<std::int64_t>(i));
    at = std::to_chars(at, at + 6, number).ptr;
    for (const char c : tail) *at++ = c;
    used = static_cast<std::size_t>(at - block.data());
  }
  text_.append(block.data(), used);
  if (out_fd_ >= 0 && text_.size() >= kBlock) WriteBlocks();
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
  if (out_fd_ >= 0 && text_.size() >= kBlock) WriteBlocks();
}

void TranscriptBackend::WriteBlocks() {
  // Whole blocks, the rest kept for the next: a file that takes the
  // transcript from its start is written a block at the block's own offset,
  // which the file system takes in a third less time than writes across its
  // pages.
  const std::size_t whole = text_.size() / kBlock * kBlock;
  if (output_error_ == 0) {
    output_error_ = WriteFully(out_fd_, std::string_view(text_).substr(0, whole));
  }
  text_.erase(0, whole);
}

void TranscriptBackend::Flush() {
  if (out_fd_ < 0 || text_.empty()) return;
  if (output_error_ == 0) output_error_ = WriteFully(out_fd_, text_);
  text_.clear();
}

}  // namespace vedadudu
