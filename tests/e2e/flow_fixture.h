// The fixture of the install and uninstall tests: an add-on directory as the
// operator unpacks it (a copy of the program and the add-on's own files) and
// a small LORD directory, both DOS text, under a scratch directory. The
// program is started from the add-on directory, as its auto deletion expects.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e_support.h"
#include "pty_harness.h"

namespace vedadudu::e2e {

namespace fs = std::filesystem;

// DOS text: each line followed by CR LF.
inline std::string Dos(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (const std::string_view line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

// The host's list: a comment and one other add-on's entry.
inline const std::string kHostList = Dos({"; LORD's add-ons: command line, then menu text",
                                          "C:\\DOORS\\OTHER.EXE *", "`2Other `0Place"});
inline const std::string kHostNews = Dos({"  `2The Daily Happenings....", "  `%Barak `2was seen."});

inline constexpr std::string_view kEntryMenuText =
    "`%L`9ook `%F`9or `%Z`9orbo `%P`9lum's `%H`9oopalay";

// The seven lines the announcement adds to LOGNOW.TXT, and the bar message
// that takes the place of the oldest one.
inline const std::string kNewsLines = Dos(
    {"  `0Read all about it, Read all about it!",
     "  `2It's confirmed! Sightings of `%Z`9orbo `%P`9lum's `%H`9oopalay`2", "   are increasing!",
     "", "  `2According to sources, `0Other Places`2 is the most",
     "    likely place for a sighting.", "                                `2-`0=`2-`0=`2-`0=`2-"});
inline const std::string kNewBarMessage =
    Dos({"  `%Zirov:", "  `0Hey `#Vedove`0...come to `%Z`9orbo `%P`9lum's `%H`9oopalay."});

// The add-on's files that the auto deletion removes from the current
// directory, as they are unpacked (VEDADUDU.CFG is written by the install).
inline const std::vector<std::string> kAddonFiles = {"HOOPALAY.EXE", "HOOPALAY.DOC", "FILE_ID.DIZ",
                                                     "3RDPARTY.TXT"};

class FlowFixture {
 public:
  FlowFixture() : addon_(scratch_.path() / "hoopalay"), lord_(scratch_.path() / "lord") {
    fs::create_directories(addon_);
    fs::create_directories(lord_);
    fs::copy_file(ProgramUnderTest(), addon_ / "vedadudu");
    for (const std::string& name : kAddonFiles) WriteBytes(addon_ / name, Dos({name}));
    WriteBytes(lord_ / "LORD.EXE", "MZ");
    WriteBytes(lord_ / "3RDPARTY.DAT", kHostList);
    WriteBytes(lord_ / "LOGNOW.TXT", kHostNews);
    WriteBytes(lord_ / "bar.txt", OldBar());
  }

  [[nodiscard]] const fs::path& addon() const { return addon_; }
  [[nodiscard]] const fs::path& lord() const { return lord_; }
  [[nodiscard]] fs::path Addon(std::string_view name) const { return addon_ / name; }
  [[nodiscard]] fs::path Lord(std::string_view name) const { return lord_ / name; }

  // The program's directory as the menu shows it and the entry names it:
  // drive D: is the scratch directory (Options).
  [[nodiscard]] static std::string ProgramDir() { return "D:\\HOOPALAY\\"; }
  // The same on the host, with a final "/".
  [[nodiscard]] std::string HostProgramDir() const { return addon_.string() + "/"; }
  // The LORD directory as the operator types it: lower case, final "/".
  [[nodiscard]] std::string TypedLordDir() const { return Lower(lord_.string() + "/"); }
  // The same as the program keeps it: upper-cased.
  [[nodiscard]] std::string UpperLordDir() const { return Upper(TypedLordDir()); }
  // The add-on's two-line entry, as the install appends it.
  [[nodiscard]] std::string Entry() const {
    return Dos({ProgramDir() + "HOOPALAY.EXE *", kEntryMenuText});
  }

  // bar.txt before the install: nine two-line messages.
  static std::string OldBar() {
    std::string bar;
    for (int line = 1; line <= 18; ++line) bar += BarLine(line) + "\r\n";
    return bar;
  }
  // bar.txt after the announcement: its lines 3 to 18, then the new message.
  static std::string NewBar() {
    std::string bar;
    for (int line = 3; line <= 18; ++line) bar += BarLine(line) + "\r\n";
    return bar + kNewBarMessage;
  }

  // The directory is remembered, as a finished install leaves it.
  void RememberLordDir() const { WriteBytes(Addon("VEDADUDU.CFG"), UpperLordDir() + "\r\n"); }

  // The program copy, started from the add-on directory, with the drive of
  // a sysop's DOS emulator: D: is the scratch directory, so the entry is
  // D:\HOOPALAY\HOOPALAY.EXE *, which LORD can run. The operator's own
  // VEDADUDU_DRIVE_ settings are removed, and HOME points where no dosemu2
  // drive C: and no dosbox configuration can be.
  [[nodiscard]] LaunchOptions Options() const {
    LaunchOptions options;
    options.program = addon_ / "vedadudu";
    options.working_dir = addon_;
    options.env = {{"HOME", scratch_.path().string()},
                   {"VEDADUDU_DRIVE_D", scratch_.path().string()}};
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      if (letter != 'D') options.unset_env.push_back(std::string("VEDADUDU_DRIVE_") + letter);
    }
    options.unset_env.emplace_back("VEDADUDU_DOSBOX_CONF");
    return options;
  }

  // As Options, with no drive mapped: the program's directory, and the
  // entry, are Linux paths.
  [[nodiscard]] LaunchOptions UnmappedOptions() const {
    LaunchOptions options = Options();
    options.env.pop_back();
    options.unset_env.emplace_back("VEDADUDU_DRIVE_D");
    return options;
  }

  // The names left in a directory, sorted.
  static std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }
  static std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }

 private:
  static std::string BarLine(int line) {
    return line % 2 == 1 ? "  `%Speaker " + std::to_string(line / 2 + 1) + ":"
                         : "  `2Message " + std::to_string(line / 2) + ".";
  }

  ScratchDir scratch_;
  fs::path addon_;
  fs::path lord_;
};

// How often `text` stands on the screen.
inline int CountOnScreen(const PtyProgram& program, std::string_view text) {
  int count = 0;
  for (int row = 1; row <= 25; ++row) {
    const std::string cells = program.RowCells(row);
    for (auto at = cells.find(text); at != std::string::npos; at = cells.find(text, at + 1)) {
      ++count;
    }
  }
  return count;
}

// Each of `lines` stands on the screen exactly once.
inline void ExpectOnScreen(const PtyProgram& program, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    EXPECT_EQ(CountOnScreen(program, line), 1) << line << "\n" << program.ScreenText();
  }
}

}  // namespace vedadudu::e2e
