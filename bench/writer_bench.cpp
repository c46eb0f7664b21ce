// WriteCodes into the screen model (no back end): characters of input text
// per second, for plain lines, lines full of colour codes and lines full of
// ANSI sequences. Every line is written with WriteCodesLn, so the screen
// scrolls as it does while a long list is shown.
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

const std::vector<std::string> kAnsiLines = {
    "\x1b[1;33mYellow \x1b[0;32mgreen \x1b[44;37mon blue\x1b[0m \x1b[5;31mblink\x1b[0m "
    "\x1b[K\x1b[2C\x1b[1;36mcyan\x1b[0m",
    "\x1b[s\x1b[1;35mMagenta\x1b[u\x1b[3C\x1b[0;40;34mblue\x1b[1D\x1b[1A\x1b[1B\x1b[37m "
    "grey \x1b[1;37mwhite\x1b[0m",
    "\x1b[0;1;31;44mred on blue\x1b[0m \x1b[2;32mdim\x1b[0m \x1b[1;5;33mbright "
    "blink\x1b[0m \x1b[36mend",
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
void BM_WriteCodesAnsi(benchmark::State& state) { WriteLines(state, kAnsiLines); }

BENCHMARK(BM_WriteCodesPlain);
BENCHMARK(BM_WriteCodesColour);
BENCHMARK(BM_WriteCodesAnsi);

}  // namespace
}  // namespace vedadudu
