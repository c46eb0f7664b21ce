/*
 * Returns the program's global state to its starting values by assigning a fresh default object to
 * each module's struct. What the old values owned through their members is released by those
 * assignments, and cached results are forgotten.
 */
#include "program_state.h"

#include "files/share_device.h"
#include "input/line_editor.h"
#include "installer/addon_list.h"
#include "installer/host_dir.h"
#include "installer/installer_state.h"
#include "installer/menu.h"
#include "output/writer.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/file_system.h"
#include "platform/dos/io_error.h"
#include "platform/out_of_memory.h"
#include "platform/program_end.h"
#include "platform/program_path.h"
#include "platform/signals.h"
#include "support/support.h"

namespace vedadudu {

void ResetProgramState() {
  console = ConsoleState{};
  io_state = IoState{};
  clock_state = ClockState{};
  // Frees the screen buffer: until InitSupport runs again, SaveScreen keeps only the cursor
  // position.
  support_state = SupportState{};
  writer_state = WriterState{};
  line_editor_state = LineEditorState{};
  file_system_state = FileSystemState{};
  dos_names_state = DosNamesState{};
  dos::dos_state = dos::DosState{};
  share_state = ShareState{};
  drive_map_state = DriveMapState{};
  drive_map_settings = DriveMapSettings{};
  program_path_state = ProgramPathState{};
  // Notes not yet written are dropped.
  program_end_state = ProgramEndState{};
  out_of_memory_state = OutOfMemoryState{};
  installer = InstallerState{};
  host_dir_state = HostDirState{};
  menu_state = MenuState{};
  addon_list = AddonListState{};
  // The signal flags are private to their file, hence a call; installed handlers stay in place.
  ClearPendingSignal();
}

}  // namespace vedadudu
