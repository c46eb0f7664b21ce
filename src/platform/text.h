// Text: the program's string type, a length-counted run of at most 255
// code page 437 bytes. Storing a longer value keeps its first 255 bytes, so
// the 255 rule holds everywhere by construction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vedadudu {

class Text {
 public:
  static constexpr std::size_t kMaxLength = 255;

  Text() = default;
  Text(std::string_view s) : bytes_(s.substr(0, kMaxLength)) {}  // NOLINT: texts convert freely
  Text(const char* s) : Text(std::string_view(s)) {}             // NOLINT
  Text(const std::string& s) : Text(std::string_view(s)) {}      // NOLINT

  [[nodiscard]] std::size_t size() const { return bytes_.size(); }
  [[nodiscard]] bool empty() const { return bytes_.empty(); }
  [[nodiscard]] std::uint8_t at(std::size_t i) const {
    return static_cast<std::uint8_t>(bytes_[i]);
  }
  [[nodiscard]] char operator[](std::size_t i) const { return bytes_[i]; }
  [[nodiscard]] const std::string& str() const { return bytes_; }
  [[nodiscard]] std::string_view view() const { return bytes_; }
  operator std::string_view() const { return bytes_; }  // NOLINT: a text reads as its bytes
  [[nodiscard]] bool contains(std::string_view needle) const {
    return bytes_.find(needle) != std::string::npos;
  }

  // Appends what still fits; the rest is dropped.
  Text& operator+=(std::string_view s) {
    bytes_.append(s.substr(0, kMaxLength - bytes_.size()));
    return *this;
  }
  Text& operator+=(const Text& t) { return *this += t.view(); }
  Text& operator+=(char c) {
    if (bytes_.size() < kMaxLength) bytes_.push_back(c);
    return *this;
  }
  // Inserts c before 0-based position pos, then keeps at most max_length bytes.
  void Insert(std::size_t pos, char c, std::size_t max_length = kMaxLength) {
    bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(pos), c);
    Truncate(max_length);
  }
  void Erase(std::size_t pos) { bytes_.erase(pos, 1); }
  void Set(std::size_t pos, char c) { bytes_[pos] = c; }
  void Truncate(std::size_t length) {
    if (bytes_.size() > length) bytes_.resize(length);
  }

  friend Text operator+(Text a, std::string_view b) { return a += b; }
  friend Text operator+(Text a, const Text& b) { return a += b.view(); }
  friend Text operator+(Text a, const char* b) { return a += std::string_view(b); }
  friend Text operator+(std::string_view a, const Text& b) { return Text(a) += b; }
  friend Text operator+(const char* a, const Text& b) { return Text(a) += b; }
  friend bool operator==(const Text& a, const Text& b) = default;
  friend bool operator==(const Text& a, std::string_view b) { return a.bytes_ == b; }
  friend bool operator==(const Text& a, const char* b) { return a.bytes_ == b; }

 private:
  std::string bytes_;
};

}  // namespace vedadudu
