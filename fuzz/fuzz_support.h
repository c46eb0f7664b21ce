// What the fuzz targets share: reading a fuzz input front to back, and the
// check that ends a run with a message when an invariant breaks. An abort is
// what libFuzzer records as a crash, so a broken invariant leaves a crash
// file with the input behind, as a sanitizer report does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vedadudu::fuzz {

// Prints "invariant broken: <what>" and aborts.
[[noreturn]] void InvariantBroken(std::string_view what);

// Checks an invariant; the message (any expression that gives a string) is
// built only when the check fails, so that checks in the hot loops cost no
// string work.
#define FUZZ_REQUIRE(holds, what)                          \
  do {                                                     \
    if (!(holds)) ::vedadudu::fuzz::InvariantBroken(what); \
  } while (false)

// The input, taken from the front so that a seed file reads as its layout:
// header bytes first, then the payload. Past the end every byte is 0.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  [[nodiscard]] bool empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Up to n bytes (fewer at the end of the input).
  std::string_view Bytes(std::size_t n) {
    const std::size_t count = n < size_ - at_ ? n : size_ - at_;
    const std::string_view out(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
    return out;
  }
  std::string_view Rest() { return Bytes(size_ - at_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Printable form of bytes for a message: control and non-ASCII bytes as \xNN.
std::string Escaped(std::string_view bytes);

}  // namespace vedadudu::fuzz
