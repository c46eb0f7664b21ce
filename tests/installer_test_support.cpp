/*
 * Builds the temporary add-on and LORD directories the installer tests run in, and reads the
 * resulting screen back as plain text.
 */
#include "installer_test_support.h"

#include <unistd.h>

namespace vedadudu::test {

void InstallerTest::SetUp() {
  ProgramTest::SetUp();
  addon_ = tree_.path() / "hoopalay";
  lord_ = tree_.path() / "lord";
  std::filesystem::create_directories(addon_);
  std::filesystem::create_directories(lord_);
  // Saved before the change below, so that TearDown can leave the tree before tree_ is destroyed.
  old_cwd_ = std::filesystem::current_path();
  std::filesystem::current_path(addon_);
  installer.ProgramDir = Text(addon_.string() + "/");
}

void InstallerTest::TearDown() {
  // Destroying the ScopedEnvironment puts VEDADUDU_DRIVE_D back; without MakeRunnable this does
  // nothing.
  drive_d_.reset();
  std::filesystem::current_path(old_cwd_);
  ProgramTest::TearDown();
}

void InstallerTest::MakeLord(std::string_view list_bytes, bool with_list) {
  WriteFile(Lord("LORD.EXE"), "MZ");
  if (with_list) WriteFile(Lord("3RDPARTY.DAT"), list_bytes);
}

void InstallerTest::MakeRunnable() {
  drive_d_.emplace(std::vector<std::pair<std::string, std::string>>{
      {"VEDADUDU_DRIVE_D", tree_.path().string()}});
  WriteFile(Addon("HOOPALAY.EXE"), "MZ");
}

std::string InstallerTest::ScreenText() {
  std::string text;
  // Finds the last row with text first, so empty rows between texts stay: "A" in row 1 and "B" in
  // row 3 give "A\n\nB".
  int last = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    if (!RowTrimmed(row).empty()) last = row;
  }
  for (int row = 1; row <= last; ++row) {
    text += RowTrimmed(row);
    if (row < last) text += '\n';
  }
  return text;
}

std::string Dos(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (const auto line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

}  // namespace vedadudu::test
