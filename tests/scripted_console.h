// A console back end for tests: keys come from a script, presenting only
// counts, and the bell is counted. When the script runs out the input has
// ended.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string_view>

#include "platform/console/console.h"

namespace vedadudu {

class ScriptedConsole final : public ConsoleBackend {
 public:
  ScriptedConsole() = default;
  explicit ScriptedConsole(std::string_view keys) { Type(keys); }

  void Type(std::string_view keys) {
    for (const char c : keys) keys_.push_back(static_cast<std::uint8_t>(c));
  }
  void Type(std::initializer_list<int> keys) {
    for (const int k : keys) keys_.push_back(static_cast<std::uint8_t>(k));
  }
  // An extended key: 0 and its scan code.
  void Extended(std::uint8_t scan_code) { Type({0, scan_code}); }

  void Present(const Screen& /*screen*/) override { ++presents_; }
  int ReadKey(const Screen& /*screen*/) override {
    ++reads_;
    if (keys_.empty()) return kKeyInputEnded;
    const std::uint8_t k = keys_.front();
    keys_.pop_front();
    return k;
  }
  void Bell() override { ++bells_; }

  [[nodiscard]] std::size_t keys_left() const { return keys_.size(); }
  [[nodiscard]] int reads() const { return reads_; }
  [[nodiscard]] int presents() const { return presents_; }
  [[nodiscard]] int bells() const { return bells_; }

 private:
  std::deque<std::uint8_t> keys_;
  int reads_ = 0;
  int presents_ = 0;
  int bells_ = 0;
};

}  // namespace vedadudu
