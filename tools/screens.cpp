// vedadudu-screens: draws the program's screens for the README.
//
//   vedadudu-screens OUTPUT_DIR [DEMO_DIR]
//
// Runs the program's own code against scripted keys and a fake clock in a
// fresh copy of the demo (DEMO_DIR/hoopalay and DEMO_DIR/lord, by default the
// repository's demo/), and writes the screen model as the DOS video memory
// held it: 80 x 25 pairs of a code page 437 character and an attribute byte,
// 4000 bytes, the layout that ansilove reads as a .bin file.
//
//   menu.bin     the first menu
//   install.bin  a finished install: I, Enter on the remembered directory,
//                Enter (yes) at the announcement question, up to "<MORE>"
//
// Each scene runs in a process of its own, so it starts from the
// program-start state of every module. The demo's directories stand under a
// drive C: (VEDADUDU_DRIVE_C), as under dosemu2, so that the pictures show
// C:\HOOPALAY\ and C:\LORD\ instead of the name of a temporary directory and
// come out the same on every run.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "installer/menu.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/dos/drive_map.h"
#include "platform/program_end.h"
#include "platform/program_path.h"
#include "scripted_console.h"

namespace {

namespace fs = std::filesystem;
using namespace vedadudu;

struct Scene {
  const char* file;
  std::string_view keys;
};

// Keys as DOS delivers them: Enter is CR.
const Scene kScenes[] = {
    {"menu.bin", ""},
    {"install.bin", "i\r\r"},
};

// A fresh directory under the system's temporary directory.
fs::path MakeScratchDir() {
  std::string name = (fs::temp_directory_path() / "vedadudu-screens-XXXXXX").string();
  if (mkdtemp(name.data()) == nullptr) return {};
  return fs::canonical(name);
}

// drive_c/hoopalay and drive_c/lord made from the templates, the directory
// remembered in VEDADUDU.CFG as the host game names it. Returns the add-on's
// directory.
fs::path MakeDemo(const fs::path& drive_c, const fs::path& templates) {
  const fs::path addon = drive_c / "hoopalay";
  fs::create_directories(drive_c);
  fs::copy(templates / "hoopalay", addon, fs::copy_options::recursive);
  fs::copy(templates / "lord", drive_c / "lord", fs::copy_options::recursive);
  std::ofstream(addon / "VEDADUDU.CFG", std::ios::binary) << "C:\\LORD\\\r\n";
  return addon;
}

// In the scene's own process: runs the program until the keys run out and
// writes the screen. The exit code tells how it went.
int DrawScene(const Scene& scene, const fs::path& out_file, const fs::path& templates) {
  const fs::path scratch = MakeScratchDir();
  if (scratch.empty()) {
    std::perror("vedadudu-screens: temporary directory");
    return 1;
  }
  const fs::path drive_c = scratch / "drive_c";
  const fs::path addon = MakeDemo(drive_c, templates);

  // Only drive C:, whatever the caller's environment maps.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    unsetenv((std::string(kDriveVariablePrefix) + letter).c_str());
  }
  setenv((std::string(kDriveVariablePrefix) + "C").c_str(), drive_c.c_str(), 1);
  program_path_state.PathOverride = (addon / "vedadudu").string();
  fs::current_path(addon);  // the auto deletion's directory, as an operator runs it

  ScriptedConsole keys(scene.keys);
  FakeClock clock;
  console.Backend = &keys;
  clock_state.Source = &clock;
  int result = 0;
  try {
    RunProgram();
  } catch (const ProgramEnd& end) {
    // Only the end of the script may stop the scene: anything else means
    // the screen is not the one the picture is meant to show.
    if (end.kind != EndKind::kInputEnded) {
      std::fprintf(stderr, "vedadudu-screens: %s ended early (exit code %d) %s\n", scene.file,
                   end.exit_code, end.message.c_str());
      result = 1;
    }
  }
  console.Backend = nullptr;
  clock_state.Source = nullptr;

  if (result == 0) {
    std::ofstream out(out_file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(console.Model.cells.data()),
              static_cast<std::streamsize>(console.Model.cells.size()));
    if (!out) {
      std::fprintf(stderr, "vedadudu-screens: cannot write %s\n", out_file.c_str());
      result = 1;
    }
  }
  std::error_code ignored;
  fs::current_path(scratch.parent_path(), ignored);
  fs::remove_all(scratch, ignored);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: vedadudu-screens OUTPUT_DIR [DEMO_DIR]\n");
    return 2;
  }
  const fs::path out_dir = argv[1];
  const fs::path templates = argc == 3 ? fs::path(argv[2]) : fs::path(VEDADUDU_SOURCE_DIR) / "demo";
  std::error_code error;
  fs::create_directories(out_dir, error);
  if (error) {
    std::fprintf(stderr, "vedadudu-screens: %s: %s\n", out_dir.c_str(), error.message().c_str());
    return 1;
  }

  int failures = 0;
  for (const Scene& scene : kScenes) {
    const fs::path out_file = out_dir / scene.file;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
      std::perror("vedadudu-screens: fork");
      return 1;
    }
    if (pid == 0) {
      int code = 1;
      try {
        code = DrawScene(scene, out_file, templates);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "vedadudu-screens: %s: %s\n", scene.file, e.what());
      }
      std::fflush(nullptr);
      _exit(code);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ++failures;
    } else {
      std::printf("%s\n", out_file.c_str());
    }
  }
  return failures == 0 ? 0 : 1;
}
