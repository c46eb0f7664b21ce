// WriteCodes into the screen model (no back end): characters of input text
// per second, for plain lines and for lines full of colour codes, as the
// listed lines of 3RDPARTY.DAT are. Every line is written with WriteCodesLn,
// so the screen scrolls as it does while a long list is shown: the listing's
// share of the rewrite's CPU time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "output/writer.h"
#include "platform/console/console.h"
#include "program_state.h"

namespace vedadudu {
namespace {

const std::vector<std::string> kPlainLines = {
    "  The quick brown fox jumps over the lazy dog while the bartender watches.",
    "  Violet smiles at you from across the room, and the fire crackles on.",
    "  Zorbo Plum's Hoopalay is where the brave go to lose their gold pieces.",
};

const std::vector<std::string> kColourLines = {
    "  `2(`0I`2)nstall `%Zorbo `9Plum's `0Hoopalay `2to `4LORD's `bI G M `2Section",
    "  `0Current `%Directory `0is `%C:\\HOOPALAY\\`0. `2(`0U`2)ninstall `%`r1 now `r0",
    "  `%L`9ook `%F`9or `%Z`9orbo `%P`9lum's `%H`9oopalay `2and `@more `#here`2.",
};

void WriteLines(benchmark::State& state, const std::vector<std::string>& lines) {
  ResetProgramState();
  std::vector<Text> texts(lines.begin(), lines.end());
  std::int64_t characters = 0;
  for (const Text& t : texts) characters += static_cast<std::int64_t>(t.size());
  for (auto _ : state) {
    for (const Text& t : texts) WriteCodesLn(t);
    benchmark::DoNotOptimize(console.Model.cells.data());
  }
  state.SetItemsProcessed(state.iterations() * characters);
  state.counters["chars_per_line"] =
      static_cast<double>(characters) / static_cast<double>(texts.size());
  ResetProgramState();
}

void BM_WriteCodesPlain(benchmark::State& state) { WriteLines(state, kPlainLines); }
void BM_WriteCodesColour(benchmark::State& state) { WriteLines(state, kColourLines); }

BENCHMARK(BM_WriteCodesPlain);
BENCHMARK(BM_WriteCodesColour);

}  // namespace
}  // namespace vedadudu
