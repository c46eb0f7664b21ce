// A fixture for the installer's flows: modules at their program-start state,
// scripted keys, a fake clock, and a temporary tree holding the add-on's
// directory (the current directory during the test) and a LORD directory.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "installer/installer_state.h"
#include "platform/console/console.h"
#include "platform/program_end.h"
#include "test_support.h"

namespace vedadudu::test {

// Environment variables set for one test and put back afterwards.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const std::vector<std::pair<std::string, std::string>>& settings) {
    for (const auto& [name, value] : settings) {
      const char* old = std::getenv(name.c_str());
      saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, old] : saved_) {
      if (old) {
        setenv(name.c_str(), old->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class InstallerTest : public ProgramTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  [[nodiscard]] std::filesystem::path Addon(std::string_view name = "") const {
    return addon_ / name;
  }
  [[nodiscard]] std::filesystem::path Lord(std::string_view name = "") const {
    return lord_ / name;
  }
  // The LORD directory as the operator types it, with its final separator.
  [[nodiscard]] std::string LordPrefix() const { return lord_.string() + "/"; }

  // A LORD directory with LORD.EXE and, when given, 3RDPARTY.DAT.
  void MakeLord(std::string_view list_bytes = {}, bool with_list = true);

  // Makes the add-on's directory one that LORD in its DOS emulator can run,
  // as a sysop's is: drive D: is the tree (VEDADUDU_DRIVE_D, read when
  // RunProgram starts), so the program's directory is D:\HOOPALAY\, and
  // HOOPALAY.EXE is in it. The entry is then kRunnableCommand.
  void MakeRunnable();
  static constexpr std::string_view kRunnableCommand = "D:\\HOOPALAY\\HOOPALAY.EXE *";

  // Runs `flow` until it ends the program or returns; the ProgramEnd if any.
  template <typename Flow>
  std::optional<ProgramEnd> Run(Flow flow) {
    try {
      flow();
    } catch (const ProgramEnd& end) {
      ConWriteEndReport(end);  // as main does
      return end;
    }
    return std::nullopt;
  }

  // Every screen row, trimmed, joined with "\n" (trailing empty rows dropped).
  [[nodiscard]] static std::string ScreenText();

  TempDir tree_;
  std::filesystem::path addon_;
  std::filesystem::path lord_;

 private:
  std::filesystem::path old_cwd_;
  std::optional<ScopedEnvironment> drive_d_;
};

// DOS text: each line followed by CR LF.
std::string Dos(std::initializer_list<std::string_view> lines);

}  // namespace vedadudu::test
