// The path the operator started the program by: argv[0] against the
// working directory the shell names, or along PATH, kept only when it names
// the running program itself.
#include "platform/program_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "installer_test_support.h"
#include "test_support.h"

namespace vedadudu {
namespace {

namespace fs = std::filesystem;

// The program file sits in elsewhere/hoopalay and can also be reached through the link
// drive_c/hoopalay, so one file has two valid spellings and a test can tell which one comes back.
class StartedProgramPathTest : public test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The results are compared as strings, so the root has to be free of links and dots of its
    // own.
    root_ = fs::canonical(tree_.path());
    fs::create_directories(root_ / "elsewhere" / "hoopalay");
    fs::create_directories(root_ / "drive_c");
    fs::create_directory_symlink(root_ / "elsewhere" / "hoopalay", root_ / "drive_c" / "hoopalay");
    test::WriteFile(root_ / "elsewhere" / "hoopalay" / "vedadudu", "");
    fs::permissions(root_ / "elsewhere" / "hoopalay" / "vedadudu", fs::perms::owner_all);
    test::WriteFile(root_ / "other", "");
    // Executable like the program, so that its row differs only in being another file.
    fs::permissions(root_ / "other", fs::perms::owner_all);
    old_cwd_ = fs::current_path();
  }
  void TearDown() override {
    // The working directory belongs to the whole process and would otherwise carry over into later
    // tests.
    fs::current_path(old_cwd_);
    ProgramTest::TearDown();
  }

  test::TempDir tree_;
  fs::path root_;
  fs::path old_cwd_;
};

TEST_F(StartedProgramPathTest, IsTheWayTheOperatorWentWhenItLeadsToTheProgram) {
  const std::string link_dir = (root_ / "drive_c" / "hoopalay").string();
  const std::string real_dir = (root_ / "elsewhere" / "hoopalay").string();
  struct Case {
    const char* name;
    std::string argv0;
    std::string cwd;   // the process's working directory
    std::string pwd;   // $PWD
    std::string path;  // $PATH
    std::string started;
  };
  // An empty result means that no way to the program was found. In the PATH row both directories
  // hold the same file and the earlier one wins, so the link's spelling is expected.
  const Case cases[] = {
      {"its path through the link", link_dir + "/vedadudu", "/", "/", "/bin",
       link_dir + "/vedadudu"},
      {"./ in the link, as the shell's PWD names it", "./vedadudu", link_dir, link_dir, "/bin",
       link_dir + "/vedadudu"},
      {"a PWD that names another directory is not believed", "./vedadudu", link_dir, root_.string(),
       "/bin", real_dir + "/vedadudu"},
      {"dots taken out", link_dir + "/../hoopalay/./vedadudu", "/", "/", "/bin",
       link_dir + "/vedadudu"},
      {"found along PATH", "vedadudu", "/", "/", "/bin:" + link_dir + ":" + real_dir,
       link_dir + "/vedadudu"},
      {"an empty PATH entry is the working directory", "vedadudu", link_dir, link_dir,
       "/bin:", link_dir + "/vedadudu"},
      {"not along PATH", "vedadudu", "/", "/", "/bin", ""},
      {"another file", (root_ / "other").string(), "/", "/", "/bin", ""},
  };
  for (const Case& c : cases) {
    // Starts each row from a fresh state; this has to come before the two assignments below, which
    // it would wipe out.
    program_path_state = ProgramPathState{};
    // Stands in for the running program's own path, since the process here is the test binary.
    program_path_state.PathOverride = real_dir + "/vedadudu";
    program_path_state.Argv0 = c.argv0;
    fs::current_path(c.cwd);
    // Changing the directory leaves $PWD as it was, so a row can make the two disagree.
    const test::ScopedEnvironment environment(
        std::vector<std::pair<std::string, std::string>>{{"PWD", c.pwd}, {"PATH", c.path}});
    EXPECT_EQ(StartedProgramPath(), c.started) << c.name;
  }
}

}  // namespace
}  // namespace vedadudu
