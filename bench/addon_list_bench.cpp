// The uninstall rewrite of 3RDPARTY.DAT in process at 1,000, 10,000 and
// 100,000 lines: its CPU time beside its wall time, which explains the
// whole-process figures of the rewrite (what is not CPU time is the wait for
// the disk), and the fitted growth (BigO), which must come out linear. Every
// line is listed on the screen model, as in the program; the files live in a
// fresh temporary directory.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "addon_list_fixture.h"
#include "installer/addon_list.h"
#include "installer/installer_state.h"
#include "program_state.h"
#include "temp_dir.h"

namespace vedadudu {
namespace {

void UseLordDir(const test::TempDir& dir) {
  ResetProgramState();
  installer.LordDir = Text(dir.prefix());
}

void BM_UninstallRewrite(benchmark::State& state) {
  const auto lines = static_cast<int>(state.range(0));
  test::TempDir dir;
  const std::filesystem::path list = dir.path() / "3RDPARTY.DAT";
  const std::filesystem::path original = dir.path() / "ORIGINAL.DAT";
  bench::MakeLordDir(dir.path(), lines);
  std::filesystem::copy_file(list, original);
  UseLordDir(dir);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(original, list, std::filesystem::copy_options::overwrite_existing);
    state.ResumeTiming();
    if (!RewriteWithoutEntry()) state.SkipWithError("the add-on's entry was not found");
  }
  state.SetItemsProcessed(state.iterations() * lines);
  state.SetComplexityN(lines);
  ResetProgramState();
}

BENCHMARK(BM_UninstallRewrite)
    ->RangeMultiplier(10)
    ->Range(1'000, 100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace vedadudu
