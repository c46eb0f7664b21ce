// Running out of memory ends the program with 203 wherever it happens: a
// failed allocation, and what still reaches std::terminate.
#include "platform/out_of_memory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>

#include "sanitized_build.h"

namespace vedadudu {
namespace {

using test::kSanitized;

constexpr const char* kMessage = "Runtime error 203 \\(out of memory\\)";

void GiveBack() { std::fputs("given back\n", stderr); }

// The program's start: the handlers in force and the console to give back.
void Prepared() {
  ASSERT_TRUE(PrepareOutOfMemoryEnd());
  out_of_memory_state.GiveBack = GiveBack;
}

// What a failed allocation did before the new handler ended it on the spot.
[[gnu::noinline]] void FailsToAllocate() { throw std::bad_alloc(); }
void ThrowsThroughNoexcept() noexcept { FailsToAllocate(); }

struct ThrowsInItsDestructor {
  ThrowsInItsDestructor() = default;
  ThrowsInItsDestructor(const ThrowsInItsDestructor&) = delete;
  ThrowsInItsDestructor& operator=(const ThrowsInItsDestructor&) = delete;
  ~ThrowsInItsDestructor() noexcept(false) { FailsToAllocate(); }
};

TEST(OutOfMemoryDeathTest, EveryWayToTerminateEndsWith203AndGivesTheConsoleBack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Prepared();
        ThrowsThroughNoexcept();
      },
      ::testing::ExitedWithCode(203), std::string("given back\n.*") + kMessage);
  EXPECT_EXIT(
      {
        Prepared();
        try {
          const ThrowsInItsDestructor t;
          throw std::runtime_error("unwinding");
        } catch (...) {
        }
      },
      ::testing::ExitedWithCode(203), std::string("given back\n.*") + kMessage);
  // An exception object that could not be made: terminate with none active.
  EXPECT_EXIT(
      {
        Prepared();
        std::terminate();
      },
      ::testing::ExitedWithCode(203), std::string("given back\n.*") + kMessage);
  if (!kSanitized) {  // the sanitizers' allocator reports instead of calling the handler
    EXPECT_EXIT(
        {
          Prepared();
          volatile std::size_t huge = std::size_t{1} << 62;
          static_cast<void>(::operator new(huge));
        },
        ::testing::ExitedWithCode(203), std::string("given back\n.*") + kMessage);
  }
}

TEST(OutOfMemoryDeathTest, AnotherUncaughtExceptionStillAbortsAfterGivingBack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Prepared();
        try {
          throw std::logic_error("a fault");
        } catch (...) {
          std::terminate();
        }
      },
      "given back\n.*terminated by an unexpected error");
}

}  // namespace
}  // namespace vedadudu
