/*
 * Tests waits, cursor shapes and screen saving against the fixture's scripted console and fake
 * clock. A wait is judged by the clock's log of readings and its total slept, so these tests need
 * no real delay. Some put a local clock in clock_state.Source instead.
 */
#include "support/support.h"

#include "platform/console/console.h"
#include "platform/program_end.h"
#include "platform/signals.h"
#include "test_support.h"

namespace vedadudu {
namespace {

using SupportTest = test::ProgramTest;

TEST_F(SupportTest, ClockReadsTheTimeOfDay) {
  std::int32_t t = -1;
  for (const std::int32_t reading : {0, 4'529'678, 8'639'999}) {
    clock.Set(reading);
    ClockHundredths(t);
    EXPECT_EQ(t, reading);
  }
  SystemClock real;
  const std::int32_t now = real.Hundredths();
  EXPECT_GE(now, 0);
  EXPECT_LT(now, kHundredthsPerDay);
}

TEST_F(SupportTest, ZeroAndNegativeWaitsReadTheClockOnce) {
  for (const std::int32_t n : {0, -5}) {
    FakeClock fresh(500);
    // A new clock for each pass keeps the readings of the two waits from adding up.
    clock_state.Source = &fresh;
    WaitHundredths(n);
    EXPECT_EQ(fresh.readings().size(), 1U) << n;
    EXPECT_EQ(fresh.slept(), 0) << n;
  }
}

TEST_F(SupportTest, WaitEndsAtTheFirstReadingGreaterThanTheTarget) {
  // Readings of 1000, then 1010 (not greater than the target 1010), then
  // whatever follows the sleep.
  FakeClock stepping(1000, 10);
  clock_state.Source = &stepping;
  WaitHundredths(10);
  ASSERT_GE(stepping.readings().size(), 3U);
  EXPECT_EQ(stepping.readings()[0], 1000);
  EXPECT_EQ(stepping.readings()[1], 1010);
  EXPECT_GE(stepping.readings().back(), 1011);
  // Each reading but the last must be within the target, or the wait ran on too long.
  for (std::size_t i = 1; i + 1 < stepping.readings().size(); ++i) {
    EXPECT_LE(stepping.readings()[i], 1010);
  }
}

TEST_F(SupportTest, WaitSleepsInsteadOfSpinning) {
  clock.Set(1000);
  WaitHundredths(40);
  EXPECT_LE(clock.readings().size(), 3U);
  // The target is 1040 and the first reading past it 1041, so a wait of 40 sleeps 41.
  EXPECT_EQ(clock.slept(), 41);
}

TEST_F(SupportTest, WaitAcrossMidnightEndsAfterItsHundredths) {
  clock.Set(kHundredthsPerDay - 5);
  WaitHundredths(20);
  EXPECT_EQ(clock.slept(), 21);
  // 8,639,995 + 21 passes midnight at 8,640,000 and leaves 16.
  EXPECT_EQ(clock.readings().back(), 16);
}

TEST_F(SupportTest, WaitShowsTheScreenAndActsOnASignal) {
  WaitHundredths(1);
  EXPECT_EQ(keys.presents(), 1);
  // The signal is only noted here; the next wait throws, with exit code 143.
  NoteSignal(15);
  try {
    WaitHundredths(10);
    FAIL() << "the wait went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 128 + 15);
    EXPECT_EQ(end.kind, EndKind::kInterrupted);
  }
}

TEST_F(SupportTest, CursorShapesReachTheModel) {
  HideCursor();
  EXPECT_EQ(console.Model.shape, CursorShape::kHidden);
  BlockCursor();
  EXPECT_EQ(console.Model.shape, CursorShape::kBlock);
  LineCursor();
  EXPECT_EQ(console.Model.shape, CursorShape::kLine);
}

TEST_F(SupportTest, RestoreScreenPutsBackCellsAndCursor) {
  InitSupport();
  ConWrite("loading..");
  ConWriteLn();
  SaveScreen();
  const auto saved = console.Model.cells;
  ConSetColor(14);
  ConSetBack(1);
  ConClear();
  ConWrite("something else");
  ConGoto(40, 20);
  RestoreScreen();
  EXPECT_EQ(console.Model.cells, saved);
  // ConWriteLn had left the cursor here before the save; ConGoto moved it afterwards.
  EXPECT_EQ(ConColumn(), 1);
  EXPECT_EQ(ConRow(), 2);
}

}  // namespace
}  // namespace vedadudu
