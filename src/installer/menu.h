// The entry point's start-up, the main menu and the screen routines every
// installer flow uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"

namespace vedadudu {

struct MenuState {
  // The chooser's row, counted from 1. Kept across passes so the check mark
  // comes back where the operator left it.
  std::int16_t MenuRow = 1;
};
extern MenuState menu_state;

// Start-up and the menu loop. Never returns: every end unwinds as a ProgramEnd.
[[noreturn]] void RunProgram();

// One pass: hide the cursor, draw the menu, read the choice and run it.
void MenuPass();
void DrawMenu();

// Reads the drive map from the environment, for the program's own
// directory, and checks that the host can run the entry naming it: one
// message for each bad setting, and the lines of a warning about the entry.
std::vector<std::string> StartUpWarnings();

// The running program's directory on the host, ending in '/': as the
// operator reached it (StartedProgramPath) when that lies on a mapped drive,
// so that a symbolic link on the way, which the emulator follows too, stays
// in the DOS form; otherwise as the kernel resolves it.
std::string ProgramHostDir();

// The directory of the running program in the form the host game runs it:
// its DOS form under a mapped drive (C:\HOOPALAY\), otherwise the host
// directory.
Text FindProgramDir();

// Lets the operator pick one character of `keys` (one per screen row from
// first_row, in `column`) with a check mark; returns it, or 27 for Esc.
char ChooseKey(const Text& keys, int column, int first_row, int initial_row);

void PauseMore();
void DotPause();
void ShowReport(const Text& title, const Text& first, const Text& second);
[[noreturn]] void ShutDown();

// WriteCodesLn of the empty text.
void BlankLine();

}  // namespace vedadudu
