// The back end of an unattended run: keys come from a function that answers
// what the program asks, nothing is drawn, and every screen line the program
// writes becomes one line of plain text (the CP437 glyphs as UTF-8, trailing
// blanks left out, no colours). Blank lines before the first line of text
// and after the last are left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/console/backends.h"

namespace vedadudu {

class TranscriptBackend final : public ProgramConsole {
 public:
  // The key for the program's next read, or kKeyInputEnded; it may end the
  // program instead (EndProgram).
  using Answer = std::function<int(const Screen&)>;

  // With out_fd >= 0 the lines are written there whenever the program waits,
  // in blocks of 64 KiB while a long list goes on, and at the end; with
  // -1 they are kept for Transcript(). The descriptor is not closed; after
  // a write to it has failed, nothing more is written there.
  TranscriptBackend(Answer answer, int out_fd) : answer_(std::move(answer)), out_fd_(out_fd) {}

  void Present(const Screen& /*screen*/) override { Flush(); }
  int ReadKey(const Screen& screen) override;
  void Bell() override {}
  void LineEnded(std::string_view row) override;
  [[nodiscard]] bool TakesLineEnds() const override { return true; }
  void NumberedLinesEnded(std::string_view before, std::int16_t first, std::size_t count,
                          std::string_view after) override;
  // Takes the cursor's row when it holds text not yet ended by a line feed.
  void Finish(const Screen& last, EndKind kind) override;
  [[nodiscard]] int OutputError() const override { return output_error_; }

  // The lines kept (with out_fd -1), each ending in '\n'.
  [[nodiscard]] const std::string& Transcript() const { return text_; }

 private:
  void Add(std::string_view line);
  // Ends the line just put at the end of text_.
  void TakeLine();
  // Writes out the whole blocks of kBlock bytes waiting (with out_fd >= 0).
  void WriteBlocks();
  void Flush();

  static constexpr std::size_t kBlock = std::size_t{64} << 10;  // what a long list is written in

  Answer answer_;
  int out_fd_;
  std::string text_;             // lines not yet written out
  std::size_t held_blanks_ = 0;  // blank lines waiting for a line of text
  bool any_text_ = false;        // a line of text has been taken
  int output_error_ = 0;         // the errno of the write to out_fd that failed
};

}  // namespace vedadudu
