/*
 * File helpers that keep bytes unchanged, readers of the screen model's rows, and the fixture that
 * installs the scripted console and fake clock.
 */
#include "test_support.h"

#include <fstream>
#include <sstream>

#include "platform/console/console.h"

namespace vedadudu::test {

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string RowText(int row) {
  std::string out;
  for (int col = 1; col <= kScreenColumns; ++col)
    out += static_cast<char>(console.Model.CharAt(col, row));
  return out;
}

std::string RowTrimmed(int row) {
  return RowText(row).substr(0, static_cast<std::size_t>(console.Model.RowLength(row)));
}

void ProgramTest::SetUp() {
  // The reset comes first, as it would undo the two assignments below.
  ResetProgramState();
  console.Backend = &keys;
  clock_state.Source = &clock;
}

// Runs while keys and clock still exist; both are destroyed with the fixture afterwards.
void ProgramTest::TearDown() { ResetProgramState(); }

}  // namespace vedadudu::test
