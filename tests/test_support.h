// Shared fixtures: every module back at its program-start state, an
// in-memory console with scripted keys, a fake clock and a temporary
// directory that is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "program_state.h"
#include "scripted_console.h"
#include "temp_dir.h"

namespace vedadudu::test {

void WriteFile(const std::filesystem::path& path, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& path);

// The text of one screen row (1-based), trailing blanks kept.
std::string RowText(int row);
// The text of one screen row without its trailing blanks.
std::string RowTrimmed(int row);

// Modules reset, scripted console and fake clock installed.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  ScriptedConsole keys;
  FakeClock clock;
};

}  // namespace vedadudu::test
