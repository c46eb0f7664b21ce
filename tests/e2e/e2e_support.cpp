/*
 * Sets up on the real file system what the end-to-end tests run against, and reads back what a run
 * left there. Each fixture copies the executable chosen by ProgramUnderTest into a directory of
 * its own, so a run can change or delete files around it. File contents pass as raw bytes, which
 * keeps CR LF visible to comparisons.
 */
#include "e2e_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace vedadudu::e2e {

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // Directories are left out, so a new empty one does not show when two snapshots are compared.
    if (entry.is_regular_file()) files[entry.path().string()] = ReadBytes(entry.path());
  }
  return files;
}

bool WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream buffers, so a full disk may show only here; without the flush the destructor would
  // swallow the error and FullDisk::Fill, which loops until a write fails, could miscount.
  out.flush();
  return static_cast<bool>(out);
}

namespace fs = std::filesystem;

fs::path ProgramUnderTest() {
  const char* chosen = std::getenv("VEDADUDU_E2E_PROGRAM");
  // A variable set to nothing counts as unset.
  return chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : fs::path(VEDADUDU_BINARY);
}

ScratchDir::ScratchDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (;;) {
    path_ = fs::temp_directory_path() /
            ("vedadudu-e2e-" + std::to_string(getpid()) + "-" + std::to_string(random() % 1000000));
    // False means the name is taken, so another is drawn; other failures throw instead of looping.
    if (fs::create_directory(path_)) break;
  }
  // The program reports its directory resolved, so the tests compare with
  // the resolved name too.
  path_ = fs::canonical(path_);
}

ScratchDir::~ScratchDir() {
  // With an error code remove_all does not throw, which in a destructor would end the test
  // process.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

fs::path MakeDemo(const fs::path& root) {
  const fs::path templates = fs::path(VEDADUDU_SOURCE_DIR) / "demo";
  fs::path addon = root / "hoopalay";
  const fs::path lord = root / "lord";
  fs::copy(templates / "hoopalay", addon, fs::copy_options::recursive);
  fs::copy(templates / "lord", lord, fs::copy_options::recursive);
  // The temporary stream closes with this statement, so the configuration is complete before any
  // run.
  std::ofstream(addon / "VEDADUDU.CFG", std::ios::binary) << lord.string() << "/\r\n";
  fs::copy_file(ProgramUnderTest(), addon / "vedadudu");
  return addon;
}

// Rows count from 1: mark_row 5 is index 4, the (I)nstall line.
std::vector<std::string> MenuRows(int mark_row, const std::string& program_dir) {
  std::vector<std::string> rows = {
      "",
      "",
      "              -=-=-=-=ZORBO PLUM'S CONFIG V1.0=-=-=-=-",
      "",
      "  (I)nstall Zorbo Plum's Hoopalay to LORD's I G M Section",
      "  (U)ninstall Zorbo Plum's Hoopalay from LORD's I G M Section",
      "  (Q)uit To Dos",
      "",
      "  Current Directory is " + program_dir + ".",
  };
  // The check mark (code page 437 251, shown as U+221A) replaces the first
  // blank of its row.
  rows[static_cast<std::size_t>(mark_row - 1)].replace(0, 1, "\u221a");
  return rows;
}

void ProgramCopyTest::SetUp() {
  program_ = dir_.path() / "vedadudu";
  fs::copy_file(ProgramUnderTest(), program_);
}

// Needs SetUp to have run, since program_ is empty until then.
LaunchOptions ProgramCopyTest::Options() const {
  LaunchOptions options;
  options.program = program_;
  options.working_dir = dir_.path();
  return options;
}

}  // namespace vedadudu::e2e
