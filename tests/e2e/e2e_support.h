// Fixtures of the end-to-end tests: a copy of the program in a directory of
// its own, as an operator installs it, and the demo add-on and LORD
// directories made from the templates in demo/.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "pty_harness.h"

namespace vedadudu::e2e {

// The executable under test: $VEDADUDU_E2E_PROGRAM when set (to try another
// build or an installed copy), otherwise the one built with these tests.
std::filesystem::path ProgramUnderTest();

// A fresh directory under the system's temporary directory, removed afterwards.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);
// Writes `bytes` as the whole file; false when the file system refused any of them.
bool WriteBytes(const std::filesystem::path& path, std::string_view bytes);
// Every regular file under a directory with its bytes, by path.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root);

// Copies the demo templates to `root`/hoopalay and `root`/lord, writes
// hoopalay/VEDADUDU.CFG naming the lord directory, and puts a copy of the
// program into hoopalay/ as `make run` does. Returns the hoopalay directory.
std::filesystem::path MakeDemo(const std::filesystem::path& root);

// The menu as it stands on the screen, rows 1 to 9, with the check mark on
// `mark_row` (5, 6 or 7) and `program_dir` on the "Current Directory" line.
std::vector<std::string> MenuRows(int mark_row, const std::string& program_dir);

// A copy of the program in a scratch directory, started from there.
class ProgramCopyTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // The directory the program reports as its own: the copy's, with a final "/".
  [[nodiscard]] std::string ProgramDir() const { return dir_.path().string() + "/"; }
  [[nodiscard]] LaunchOptions Options() const;

  ScratchDir dir_;
  std::filesystem::path program_;
};

}  // namespace vedadudu::e2e
