// The clock seam: the local time of day in hundredths of a second and a way
// to sleep. The program's waits are written against this interface so that
// tests can run them on a fake clock.
#pragma once

#include <cstdint>
#include <vector>

namespace vedadudu {

inline constexpr std::int32_t kHundredthsPerDay = 8'640'000;

class Clock {
 public:
  virtual ~Clock() = default;
  // Hundredths since local midnight, 0 to 8,639,999.
  virtual std::int32_t Hundredths() = 0;
  // Sleeps about `hundredths` (may return early when a signal arrives).
  virtual void Sleep(std::int32_t hundredths) = 0;
};

// The host's clock: local time of day, nanosleep.
class SystemClock final : public Clock {
 public:
  std::int32_t Hundredths() override;
  void Sleep(std::int32_t hundredths) override;
};

// A clock whose sleeps take no time: it starts at the host's time of day and
// moves on only by what is slept. An unattended run keeps the program's waits
// and their order without waiting.
class InstantClock final : public Clock {
 public:
  InstantClock();
  std::int32_t Hundredths() override { return now_; }
  void Sleep(std::int32_t hundredths) override;

 private:
  std::int32_t now_;
};

// A clock for tests. Each reading returns `now` and then advances it by
// `step_per_reading`; Sleep advances it by the time slept. Both wrap at
// midnight. Every reading is recorded.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::int32_t now = 0, std::int32_t step_per_reading = 0)
      : now_(now), step_(step_per_reading) {}
  std::int32_t Hundredths() override;
  void Sleep(std::int32_t hundredths) override;

  void Set(std::int32_t now) { now_ = now; }
  [[nodiscard]] const std::vector<std::int32_t>& readings() const { return readings_; }
  [[nodiscard]] std::int64_t slept() const { return slept_; }

 private:
  void Advance(std::int64_t by);
  std::int32_t now_;
  std::int32_t step_;
  std::vector<std::int32_t> readings_;
  std::int64_t slept_ = 0;
};

struct ClockState {
  Clock* Source = nullptr;  // none: the system clock
};
extern ClockState clock_state;

// The clock in force.
Clock& CurrentClock();

}  // namespace vedadudu
