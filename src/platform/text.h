// Text: the program's string type, a length-counted run of at most 255
// code page 437 bytes. Storing a longer value keeps its first 255 bytes, so
// the 255 rule holds everywhere by construction.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace vedadudu {

class Text {
 public:
  static constexpr std::size_t kMaxLength = 255;

  // The bytes live in the text itself, as in a DOS string[255]: making,
  // copying and joining texts never allocates.
  //
  // A string or a string view becomes a text only where it is written so,
  // Text(s): that is where anything beyond 255 bytes is cut, and a host path
  // or a line that must stay whole stays a std::string. A literal converts
  // on its own, its length being there to see (the constructor takes any C
  // string; the program passes literals). Joining (+=, and + with a text
  // on the left) keeps what fits in the text on the left.
  Text() = default;
  explicit Text(std::string_view s) { Assign(s); }
  explicit Text(const std::string& s) : Text(std::string_view(s)) {}
  Text(const char* s) : Text(std::string_view(s)) {}  // NOLINT(google-explicit-constructor)
  Text(const Text& other) { Assign(other.view()); }
  Text& operator=(const Text& other) {
    if (this != &other) Assign(other.view());
    return *this;
  }
  Text& operator=(const char* s) {
    Assign(std::string_view(s));
    return *this;
  }
  ~Text() = default;

  [[nodiscard]] std::size_t size() const { return length_; }
  [[nodiscard]] bool empty() const { return length_ == 0; }
  // The byte at i as a code page 437 character; i must be below size().
  [[nodiscard]] std::uint8_t byte(std::size_t i) const {
    return static_cast<std::uint8_t>(bytes_[i]);
  }
  [[nodiscard]] char operator[](std::size_t i) const { return bytes_[i]; }
  [[nodiscard]] std::string str() const { return std::string(view()); }
  [[nodiscard]] std::string_view view() const { return {bytes_.data(), length_}; }
  operator std::string_view() const { return view(); }  // NOLINT: a text reads as its bytes
  [[nodiscard]] bool contains(std::string_view needle) const {
    return view().find(needle) != std::string_view::npos;
  }

  // Appends what still fits; the rest is dropped.
  Text& operator+=(std::string_view s) {
    const std::size_t n = std::min(s.size(), kMaxLength - length_);
    if (n == 0) return *this;
    if (Holds(s.data())) {
      std::memmove(bytes_.data() + length_, s.data(), n);  // this text's own bytes
    } else {
      std::memcpy(bytes_.data() + length_, s.data(), n);
    }
    length_ = static_cast<std::uint8_t>(length_ + n);
    return *this;
  }
  Text& operator+=(const Text& t) { return *this += t.view(); }
  Text& operator+=(const char* s) { return *this += std::string_view(s); }
  Text& operator+=(char c) {
    if (length_ < kMaxLength) bytes_[length_++] = c;
    return *this;
  }
  // Inserts c before 0-based position pos (at most the length), then keeps at
  // most max_length bytes.
  void Insert(std::size_t pos, char c, std::size_t max_length = kMaxLength) {
    const std::size_t keep = std::min({length_ + std::size_t{1}, max_length, kMaxLength});
    if (pos >= keep) {
      Truncate(keep);
      return;
    }
    std::memmove(bytes_.data() + pos + 1, bytes_.data() + pos, keep - pos - 1);
    bytes_[pos] = c;
    length_ = static_cast<std::uint8_t>(keep);
  }
  void Erase(std::size_t pos) {
    if (pos >= length_) return;
    std::memmove(bytes_.data() + pos, bytes_.data() + pos + 1, length_ - pos - 1);
    --length_;
  }
  void Set(std::size_t pos, char c) { bytes_[pos] = c; }
  void Truncate(std::size_t length) {
    if (length_ > length) length_ = static_cast<std::uint8_t>(length);
  }

  friend Text operator+(Text a, std::string_view b) { return a += b; }
  friend Text operator+(Text a, const Text& b) { return a += b.view(); }
  friend Text operator+(Text a, const char* b) { return a += std::string_view(b); }
  friend Text operator+(const char* a, const Text& b) { return Text(a) += b; }
  friend bool operator==(const Text& a, const Text& b) { return a.view() == b.view(); }
  friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const Text& a, const char* b) { return a.view() == b; }

 private:
  void Assign(std::string_view s) {
    length_ = static_cast<std::uint8_t>(std::min(s.size(), kMaxLength));
    if (Holds(s.data())) {
      std::memmove(bytes_.data(), s.data(), length_);  // a part of this text's own bytes
    } else {
      std::memcpy(bytes_.data(), s.data(), length_);
    }
  }
  [[nodiscard]] bool Holds(const char* p) const {
    const std::less_equal<> not_after;
    return not_after(bytes_.data(), p) && !not_after(bytes_.data() + kMaxLength, p);
  }

  std::array<char, kMaxLength> bytes_;  // only the first length_ are the text's
  std::uint8_t length_ = 0;
};

}  // namespace vedadudu
