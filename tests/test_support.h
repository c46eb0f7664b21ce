// Shared fixtures: every module back at its program-start state, an
// in-memory console with scripted keys, a fake clock and a temporary
// directory that is removed afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/console/scripted_console.h"

namespace vedadudu::testing {

// Puts every module back to its program-start state.
void ResetAllModules();

// A fresh directory under the system's temporary directory.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // The directory as a name with a final separator, ready for prefixing.
  [[nodiscard]] std::string prefix() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& path);

// The text of one screen row (1-based), trailing blanks kept.
std::string RowText(int row);
// The text of one screen row with trailing blanks removed.
std::string RowTrimmed(int row);

// Modules reset, scripted console and fake clock installed.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  ScriptedConsole keys;
  FakeClock clock;
};

}  // namespace vedadudu::testing
