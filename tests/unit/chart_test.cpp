// The chart's times bit for bit, its shape, and building it on the heap.
#include <gtest/gtest.h>

#include <cstdlib>

#include "songs/built_in_chart.h"
#include "songs/chart_storage.h"
#include "state/game_state.h"

namespace {

// EXPECT_EQ compares doubles with ==, with no tolerance, so a change of one unit in the last place
// in how a note time is computed fails here.
TEST(ChartTest, CheckValuesHoldExactly) {
  EXPECT_EQ(chartNotes[0].time, 6.861517857142856);
  EXPECT_EQ(chartNotes[6].time, 12.004375);
  EXPECT_EQ(chartNotes[7].time, 12.647232142857142);
  EXPECT_EQ(chartNotes[79].time, 57.32580357142857);
  EXPECT_EQ(chartNotes[149].time, 99.43294642857141);
}

// Computes each used step's time with bar and step folded into one beat count and compares it with
// noteTime. The two agree on paper but round differently, and 19 notes show it, so simplifying
// noteTime to the folded form would change chart times.
TEST(ChartTest, BarStartThenStepShareMattersForNineteenNotes) {
  int differing = 0;
  for (const ChartBar& bar : chartBars) {
    for (int step = 0; step < stepsPerBar; ++step) {
      if ((((bar.lane0Steps | bar.lane1Steps) >> step) & 1U) != 0) {
        const double folded = beatZeroTime + (4.0 * bar.bar + step / 4.0) * beatLength;
        differing += folded != noteTime(bar.bar, step) ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(differing, 19);
}

TEST(ChartTest, ShapeOfTheChart) {
  int lane0 = 0;
  for (std::size_t i = 0; i < chartNoteCount; ++i) {
    ASSERT_LE(chartNotes[i].lane, 1);
    lane0 += chartNotes[i].lane == 0 ? 1 : 0;
    if (i > 0) {
      // Gaps are measured in steps, a quarter of a beat each. The division rounds, hence the 1e-9
      // of slack at both bounds.
      const double gapSteps = (chartNotes[i].time - chartNotes[i - 1].time) / (beatLength / 4.0);
      EXPECT_GE(gapSteps, 2.0 - 1e-9) << "note " << i;
      EXPECT_LE(gapSteps, 9.0 + 1e-9) << "note " << i;
    }
  }
  EXPECT_EQ(lane0, 72);
  EXPECT_GE(chartNotes.front().time, 6.8);
  EXPECT_LE(chartNotes.back().time, 99.5);

  // Bar 7: three lane-1 notes at steps 0, 6 and 12; bar 58: note 149 alone.
  for (const int k : {0, 1, 2}) {
    EXPECT_EQ(chartNotes[6 + k].lane, 1);
    EXPECT_EQ(chartNotes[6 + k].time, noteTime(7, 6 * k));
  }
  EXPECT_EQ(chartNotes[149].time, noteTime(58, 0));
  EXPECT_EQ(chartNotes[149].lane, 0);
  EXPECT_EQ(chartBars.front().bar, 4);
  EXPECT_EQ(chartBars.back().bar, 58);
}

void* refuse(std::size_t /*count*/, std::size_t /*size*/) { return nullptr; }

// Both game and chartAllocator are globals that outlive a test, so each is set here before
// buildChart reads them.
TEST(ChartTest, BuildCopiesTheChartToTheHeapAndReleaseReturnsIt) {
  game = GameState{};
  chartAllocator = std::calloc;
  ASSERT_EQ(buildChart(), GameError::None);
  ASSERT_NE(game.chart, nullptr);
  EXPECT_EQ(game.chartLength, 150U);
  for (std::size_t i = 0; i < chartNoteCount; ++i) {
    EXPECT_EQ(game.chart[i].time, chartNotes[i].time);
    EXPECT_EQ(game.chart[i].lane, chartNotes[i].lane);
  }
  releaseChart();
  EXPECT_EQ(game.chart, nullptr);
}

TEST(ChartTest, RefusedStorageWritesNothing) {
  game = GameState{};
  chartAllocator = refuse;
  EXPECT_EQ(buildChart(), GameError::OutOfMemory);
  EXPECT_EQ(game.chart, nullptr);
  EXPECT_EQ(game.chartLength, 0U);
  EXPECT_STREQ(errorName(GameError::OutOfMemory), "OutOfMemory");
  // Puts the real allocator back for whatever runs next in this process. The checks above are all
  // non-fatal, so a failing one still reaches this line.
  chartAllocator = std::calloc;
}

}  // namespace
