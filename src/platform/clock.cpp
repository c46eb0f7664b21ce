/*
 * Reports time of day as a count that starts over at midnight, so a later reading can be smaller
 * than an earlier one. The host clock computes it afresh on each call, while the other two keep it
 * in now_ and move it by modular addition.
 */
#include "platform/clock.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace vedadudu {

ClockState clock_state;

std::int32_t SystemClock::Hundredths() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const std::int32_t seconds = ((local.tm_hour * 60) + local.tm_min) * 60 + local.tm_sec;
  const auto hundredths = static_cast<std::int32_t>(now.tv_nsec / 10'000'000);
  // A leap second at 23:59:60 would give 86,400; the cap keeps the result below kHundredthsPerDay.
  return std::min(seconds, 86'399) * 100 + hundredths;
}

void SystemClock::Sleep(std::int32_t hundredths) {
  if (hundredths <= 0) return;
  // 250 becomes 2 s and 500,000,000 ns, as nanosleep rejects a nanosecond part of a full second.
  timespec delay{hundredths / 100, static_cast<long>(hundredths % 100) * 10'000'000L};
  nanosleep(&delay, nullptr);  // a signal ends it early; the caller reads the clock again
}

InstantClock::InstantClock() : now_(SystemClock().Hundredths()) {}

void InstantClock::Sleep(std::int32_t hundredths) {
  // Summed in 64 bits so that a long sleep cannot overflow before the wrap: 8,639,990 plus 20
  // gives 10.
  if (hundredths > 0)
    now_ = static_cast<std::int32_t>((now_ + std::int64_t{hundredths}) % kHundredthsPerDay);
}

std::int32_t FakeClock::Hundredths() {
  const std::int32_t reading = now_;
  readings_.push_back(reading);
  Advance(step_);
  return reading;
}

void FakeClock::Sleep(std::int32_t hundredths) {
  if (hundredths <= 0) return;
  slept_ += hundredths;
  Advance(hundredths);
}

void FakeClock::Advance(std::int64_t by) {
  now_ = static_cast<std::int32_t>((now_ + by) % kHundredthsPerDay);
}

Clock& CurrentClock() {
  static SystemClock system_clock;
  // Source is looked up on each call, so a replacement counts from the next call on.
  return clock_state.Source != nullptr ? *clock_state.Source : system_clock;
}

}  // namespace vedadudu
