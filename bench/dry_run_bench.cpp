// The dry run of an uninstall at 1,000, 10,000 and 100,000 lines: the
// rewrite of 3RDPARTY.DAT on the in-memory overlay, listing included, then
// the unified diff of the list; and the diff on its own. Both must grow
// linearly, since the common head and tail are set aside before diffing.
#include <benchmark/benchmark.h>

#include <string>

#include "addon_list_fixture.h"
#include "installer/addon_list.h"
#include "installer/installer_state.h"
#include "installer/unified_diff.h"
#include "platform/dos/file_system.h"
#include "platform/dos/overlay_file_system.h"
#include "test_support.h"

namespace vedadudu {
namespace {

void BM_DryRunUninstall(benchmark::State& state) {
  const auto lines = static_cast<int>(state.range(0));
  test::TempDir dir;
  bench::MakeLordDir(dir.path(), lines, true);
  std::size_t diff_bytes = 0;
  for (auto _ : state) {
    ResetProgramState();
    installer.LordDir = Text(dir.prefix());
    PosixFileSystem posix;
    OverlayFileSystem overlay(posix);
    file_system_state.Host = &overlay;
    if (!RewriteWithoutEntry()) state.SkipWithError("the add-on's entry was not found");
    for (const auto& change : overlay.Changes()) {
      diff_bytes = UnifiedDiff(change.before, change.after, change.path, change.path).size();
    }
    file_system_state.Host = nullptr;
  }
  state.counters["diff_bytes"] = static_cast<double>(diff_bytes);
  state.SetItemsProcessed(state.iterations() * lines);
  state.SetComplexityN(lines);
  ResetProgramState();
}

void BM_UnifiedDiffOfARemovedEntry(benchmark::State& state) {
  const auto lines = static_cast<int>(state.range(0));
  const std::string before = bench::AddonListText(lines, true);
  // The add-on's entry is the last but one: take its two lines out.
  const std::size_t at = before.find("HOOPALAY.EXE");
  const std::size_t begin = before.rfind('\n', at) + 1;
  const std::size_t end = before.find('\n', before.find('\n', at) + 1) + 1;
  const std::string after = before.substr(0, begin) + before.substr(end);
  for (auto _ : state) benchmark::DoNotOptimize(UnifiedDiff(before, after, "a", "b"));
  state.SetItemsProcessed(state.iterations() * lines);
  state.SetComplexityN(lines);
}

BENCHMARK(BM_DryRunUninstall)
    ->RangeMultiplier(10)
    ->Range(1'000, 100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_UnifiedDiffOfARemovedEntry)
    ->RangeMultiplier(10)
    ->Range(1'000, 100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace vedadudu
