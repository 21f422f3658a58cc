// The built-in song's chart: 150 notes on a 140 BPM grid, defined once here and shared by
// the game, the asset generator (which puts an accent on every note) and the tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "state/note.h"

inline constexpr std::size_t chartNoteCount = 150;
// The song time at which the built-in song's play ends and the results come;
// its music lasts at least this long.
inline constexpr double builtInSongEndTime = 101.2425625;

inline constexpr double beatLength = 60.0 / 140.0;
inline constexpr double barLength = 4.0 * beatLength;
inline constexpr double beatZeroTime = 0.004375;
inline constexpr int stepsPerBar = 16;  // a step is a quarter beat

// Bar start first, then the step's share: folding the two into one product
// changes some times by one unit in the last place.
constexpr double noteTime(int bar, int step) { return (beatZeroTime + bar * barLength) + (step / 4.0) * beatLength; }

// One bar of the chart: bit p of a mask is set when the lane has a note at step p.
struct ChartBar {
  std::uint8_t bar;
  std::uint16_t lane0Steps;
  std::uint16_t lane1Steps;
};

namespace chart_detail {
constexpr std::uint16_t steps(std::initializer_list<int> list) {
  std::uint16_t mask = 0;
  for (const int step : list) {
    mask = static_cast<std::uint16_t>(mask | (1U << step));
  }
  return mask;
}
}  // namespace chart_detail

// Bars 4 to 58, one row each; no other bar holds a note.
inline constexpr std::array<ChartBar, 55> chartBars = [] {
  using chart_detail::steps;
  return std::array<ChartBar, 55>{{
      {4, steps({0, 8}), 0},
      {5, steps({0, 8}), 0},
      {6, steps({0, 8}), 0},
      {7, 0, steps({0, 6, 12})},
      {8, steps({0}), steps({8})},
      {9, steps({0}), steps({8})},
      {10, steps({0}), steps({8})},
      {11, 0, steps({0, 6, 12})},
      {12, steps({0}), steps({8})},
      {13, steps({0}), steps({8})},
      {14, steps({0}), steps({8})},
      {15, 0, steps({0, 6, 12})},
      {16, steps({0, 4, 8}), 0},
      {17, steps({0, 4, 8}), 0},
      {18, steps({0, 4, 8}), 0},
      {19, 0, steps({0, 6, 12})},
      {20, steps({0, 4, 8}), 0},
      {21, steps({0, 4, 8}), 0},
      {22, steps({0, 4, 8}), 0},
      {23, 0, steps({0, 6, 12})},
      {24, steps({4, 8}), steps({0})},
      {25, steps({4, 8}), steps({0})},
      {26, steps({4, 8}), steps({0})},
      {27, 0, steps({0, 6, 12})},
      {28, steps({4, 8}), steps({0})},
      {29, steps({4, 8}), steps({0})},
      {30, steps({4, 8}), steps({0})},
      {31, 0, steps({0, 6, 12})},
      {32, steps({0, 6, 12}), 0},
      {33, steps({0}), steps({7})},
      {34, steps({0}), steps({7})},
      {35, steps({0}), steps({7})},
      {36, 0, steps({0, 7, 10})},
      {37, steps({0}), steps({7})},
      {38, steps({0}), steps({7})},
      {39, steps({0}), steps({7})},
      {40, 0, steps({0, 7, 10})},
      {41, steps({0}), steps({7, 10})},
      {42, steps({0}), steps({7, 10})},
      {43, steps({0}), steps({7, 10})},
      {44, 0, steps({0, 7, 10})},
      {45, steps({0}), steps({7, 10})},
      {46, steps({0}), steps({7, 10})},
      {47, steps({0}), steps({7, 10})},
      {48, 0, steps({0, 7, 10})},
      {49, steps({0, 8}), steps({4})},
      {50, steps({4}), steps({0, 8})},
      {51, steps({0, 8}), steps({4})},
      {52, 0, steps({0, 6, 12})},
      {53, steps({0, 8}), steps({4})},
      {54, steps({4}), steps({0, 8})},
      {55, steps({0, 8}), steps({4})},
      {56, steps({0, 6, 12, 14}), 0},
      {57, 0, steps({0, 6, 12, 14})},
      {58, steps({0}), 0},
  }};
}();

// The notes in chart order: within a bar by step, whatever the lane.
inline constexpr std::array<Note, chartNoteCount> chartNotes = [] {
  std::array<Note, chartNoteCount> notes{};
  std::size_t n = 0;
  for (const ChartBar& bar : chartBars) {
    for (int step = 0; step < stepsPerBar; ++step) {
      const bool lane0 = ((bar.lane0Steps >> step) & 1U) != 0;
      const bool lane1 = ((bar.lane1Steps >> step) & 1U) != 0;
      if (lane0 || lane1) {
        notes[n++] = Note{noteTime(bar.bar, step), static_cast<std::uint8_t>(lane1 ? 1 : 0)};
      }
    }
  }
  return notes;
}();
