#include "test_support.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "files/share_device.h"
#include "input/line_editor.h"
#include "installer/addon_list.h"
#include "installer/installer_state.h"
#include "installer/menu.h"
#include "output/writer.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/file_system.h"
#include "platform/dos/io_error.h"
#include "platform/program_path.h"
#include "platform/signals.h"
#include "support/support.h"

namespace vedadudu::testing {

void ResetAllModules() {
  console = ConsoleState{};
  io_state = IoState{};
  clock_state = ClockState{};
  support_state = SupportState{};
  writer_state = WriterState{};
  line_editor_state = LineEditorState{};
  file_system_state = FileSystemState{};
  dos_names_state = DosNamesState{};
  dos::dos_state = dos::DosState{};
  share_state = ShareState{};
  drive_map_state = DriveMapState{};
  program_path_state = ProgramPathState{};
  installer = InstallerState{};
  menu_state = MenuState{};
  addon_list = AddonListState{};
  ClearPendingSignal();
}

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "vedadudu-test-XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Read-only files a test left behind must not stop the clean-up.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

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
  for (int col = 1; col <= kScreenColumns; ++col) out += static_cast<char>(console.Model.CharAt(col, row));
  return out;
}

std::string RowTrimmed(int row) {
  std::string s = RowText(row);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

void ProgramTest::SetUp() {
  ResetAllModules();
  console.Backend = &keys;
  clock_state.Source = &clock;
}

void ProgramTest::TearDown() { ResetAllModules(); }

}  // namespace vedadudu::testing
