#include "platform/out_of_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <string_view>

namespace vedadudu {

OutOfMemoryState out_of_memory_state;

namespace {

constexpr std::string_view kMessage = "vedadudu: Runtime error 203 (out of memory).\n";
constexpr std::string_view kTerminated = "vedadudu: terminated by an unexpected error.\n";

void WriteError(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(STDERR_FILENO, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void OnNoMemory() { EndOutOfMemory(); }

// An exception object that could not be made gets here with no exception
// active; so does a bad_alloc thrown where nothing catches it.
[[noreturn]] void OnTerminate() {
  bool out_of_memory = std::current_exception() == nullptr;
  if (!out_of_memory) {
    try {
      throw;  // the active exception itself: rethrowing it makes no new one
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
    } catch (...) {
    }
  }
  if (out_of_memory) EndOutOfMemory();
  if (!out_of_memory_state.Ending) {
    out_of_memory_state.Ending = true;
    if (out_of_memory_state.GiveBack != nullptr) out_of_memory_state.GiveBack();
  }
  WriteError(kTerminated);
  std::abort();
}

}  // namespace

bool PrepareOutOfMemoryEnd() {
  std::set_new_handler(OnNoMemory);
  std::set_terminate(OnTerminate);
  // Mapped, not allocated: the allocator would write its header into the
  // first page, and no page of the reserve is to be touched before the end.
  void* const reserve = mmap(nullptr, kOutOfMemoryReserve, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  out_of_memory_state.Reserve = reserve == MAP_FAILED ? nullptr : reserve;
  return out_of_memory_state.Reserve != nullptr;
}

void EndOutOfMemory() {
  if (!out_of_memory_state.Ending) {
    out_of_memory_state.Ending = true;
    if (out_of_memory_state.Reserve != nullptr) {
      munmap(out_of_memory_state.Reserve, kOutOfMemoryReserve);
    }
    out_of_memory_state.Reserve = nullptr;
    if (out_of_memory_state.GiveBack != nullptr) out_of_memory_state.GiveBack();
  }
  WriteError(kMessage);
  _exit(203);
}

}  // namespace vedadudu
