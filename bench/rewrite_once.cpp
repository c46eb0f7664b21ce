// vedadudu_rewrite: the uninstall rewrite of 3RDPARTY.DAT as one whole
// process, for whole_process.py to time beside awk on the same file.
//
//   vedadudu_rewrite make DIR LINES   a LORD directory whose list has LINES
//                                     lines, the add-on's entry among them
//   vedadudu_rewrite rewrite DIR      rewrites DIR's list without the entry,
//                                     listing every line on the screen model
//
// The screen model has no back end here, exactly as during the program's own
// rewrite, which shows nothing until its next wait.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "addon_list_fixture.h"
#include "installer/addon_list.h"
#include "installer/installer_state.h"
#include "platform/program_end.h"

int main(int argc, char** argv) {
  using namespace vedadudu;
  const std::string_view verb = argc > 1 ? argv[1] : "";
  if (verb == "make" && argc == 4) {
    bench::MakeLordDir(argv[2], std::atoi(argv[3]), true);
    return 0;
  }
  if (verb != "rewrite" || argc != 3) {
    std::fprintf(stderr, "usage: vedadudu_rewrite make DIR LINES | rewrite DIR\n");
    return 2;
  }
  std::string dir = argv[2];
  if (dir.empty() || dir.back() != '/') dir += '/';
  installer.LordDir = Text(dir);
  try {
    return RewriteWithoutEntry() ? 0 : 1;
  } catch (const ProgramEnd& end) {
    std::fprintf(stderr, "vedadudu_rewrite: %s\n", end.message.c_str());
    return end.exit_code == 0 ? 3 : end.exit_code;
  }
}
