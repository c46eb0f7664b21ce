// WaitHundredths(100) on the real clock: the CPU time (user + system, from
// getrusage) it uses against its wall time. The wait sleeps, so the share
// must stay well under 2 %.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

#include "program_state.h"
#include "support/support.h"

namespace vedadudu {
namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_WaitHundredths100(benchmark::State& state) {
  ResetProgramState();  // no back end, the system clock
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    const double cpu_start = CpuSeconds();
    const auto wall_start = std::chrono::steady_clock::now();
    WaitHundredths(100);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    cpu += CpuSeconds() - cpu_start;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["wall_ms"] = wall / n * 1e3;
  state.counters["cpu_ms"] = cpu / n * 1e3;
  state.counters["cpu_percent"] = wall > 0 ? cpu / wall * 100 : 0;
}

BENCHMARK(BM_WaitHundredths100)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vedadudu
