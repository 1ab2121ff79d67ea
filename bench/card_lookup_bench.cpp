// A call on a DSP of the card library's stand-in looks its descriptor up among every DSP of the
// machine. Per call the time must not grow with the number of cards: kova-host asks about every
// card and DSP in turn, so a look-up that walks the list makes a machine of many cards quadratic.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_arguments.h"
#include "platform/kova/klp.h"
#include "platform/kova/klp_test.h"

namespace {

void BM_CallOnTheLastDSP(benchmark::State& state) {
  const auto cards = static_cast<std::size_t>(state.range(0));
  KlpTestReset();
  KlpTestSetCards(std::vector<KlpTestCard>(cards, KlpTestCard{.type = 1}));
  KlpRef dsp = nullptr;
  GetDSPList(&dsp);
  // The last one of the list, the worst place for a walk.
  for (auto* record = static_cast<KlpDSPRecord*>(dsp); record->next != nullptr; record = record->next) dsp = record->next;
  for (auto _ : state) benchmark::DoNotOptimize(SGetXWord(dsp, 0, 0));
  state.SetComplexityN(state.range(0));
  KlpTestReset();
}
BENCHMARK(BM_CallOnTheLastDSP)->RangeMultiplier(8)->Range(8, 65536)->Complexity();

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = bench::readBenchmarkArguments(argc, argv)) return *status;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
