// Running out of memory ends the program with 203, the terminal given back
// and a line on standard error. An allocation that cannot be served does not
// throw: a throw needs memory of its own, and an exception would have to get
// through destructors and functions that must not throw on its way to main.
// The new handler ends the program where the allocation failed; the
// terminate handler does the same for what still reaches std::terminate
// (an exception object that could not be made).
#pragma once

#include <cstddef>

namespace vedadudu {

// The memory the end itself needs, held from the start and released first.
inline constexpr std::size_t kOutOfMemoryReserve = std::size_t{256} * 1024;

struct OutOfMemoryState {
  // Gives the terminal back (or, headless, writes the last screen); set once
  // there is a console to give back.
  void (*GiveBack)() = nullptr;
  void* Reserve = nullptr;
  bool Ending = false;
};
extern OutOfMemoryState out_of_memory_state;

// Reserves the end's memory and installs both handlers. False when even that
// memory is not there: the caller ends at once with 203.
bool PrepareOutOfMemoryEnd();

// Ends the program with 203: the reserve is released, the terminal given
// back, the reason written to standard error. Allocating again on the way
// out comes back here and ends at once.
[[noreturn]] void EndOutOfMemory();

}  // namespace vedadudu
