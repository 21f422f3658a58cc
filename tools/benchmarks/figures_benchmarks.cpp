// The two small routines that run often: the results' error figure formatted
// into text, and a note's two random spin values drawn from its index.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "play/note_intake.h"
#include "results/figures.h"
#include "songs/built_in_chart.h"

namespace {

// Errors as the results screen meets them, in milliseconds: none, a good
// player's, a sloppy one's, exact halves, and the extremes.
constexpr std::array<double, 8> errors{0.0,    8.3125, 12.345678901, 16.666666666666668,
                                       33.335, 0.005,  1234567.891,  1e300};

void formatMillisecondsBenchmark(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    const char* text = formatMilliseconds(errors.at(i));
    benchmark::DoNotOptimize(text);
    i = (i + 1) % errors.size();
  }
}
BENCHMARK(formatMillisecondsBenchmark)->Name("formatMilliseconds");

void noteRandomBenchmark(benchmark::State& state) {
  std::uint16_t index = 0;
  for (auto _ : state) {
    const SpinValues values = noteRandom(index);
    benchmark::DoNotOptimize(values);
    index = static_cast<std::uint16_t>((index + 1) % chartNoteCount);
  }
}
BENCHMARK(noteRandomBenchmark)->Name("noteRandom");

}  // namespace
