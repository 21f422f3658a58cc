// The title's slide into play and the results panel's drop share one pair of
// ease curves: every offset, at every tenth of a millisecond of both slides,
// equals the slide's own formula evaluated the way it was first written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "results/results_screen.h"
#include "title/enter_play.h"

namespace {

constexpr double step = 0.0001;
constexpr int steps = 6000;  // 0.6 s: both slides and a little past their ends

std::int16_t titleAsWritten(double t) {
  if (t < 0.15) {
    const double x = t / -0.15 + 1.0;
    return static_cast<std::int16_t>(std::trunc((1.0 - x * x) * 9.0));
  }
  if (t < 0.55) {
    const double x = (t - 0.15) / 0.4;
    return static_cast<std::int16_t>(std::trunc(x * x * -189.0) + 8);
  }
  return -180;
}

std::int16_t resultsAsWritten(double e) {
  if (e < 0.4) {
    const double x = 1.0 - e / 0.4;
    return static_cast<std::int16_t>(-180 + static_cast<std::int32_t>(189.0 * (1.0 - x * x)));
  }
  if (e < 0.55) {
    const double x = (e - 0.4) / 0.15;
    return static_cast<std::int16_t>(8 - static_cast<std::int32_t>(9.0 * (x * x)));
  }
  return 0;
}

TEST(SlideCurvesTest, EveryOffsetOfBothSlidesIsUnchanged) {
  for (int i = 0; i <= steps; ++i) {
    const double t = i * step;
    ASSERT_EQ(titleOffsetAt(t), titleAsWritten(t)) << "title at " << t;
    ASSERT_EQ(resultsOffsetAt(t), resultsAsWritten(t)) << "results at " << t;
    // Just below each time too, where truncation turns.
    const double below = std::nextafter(t, 0.0);
    ASSERT_EQ(titleOffsetAt(below), titleAsWritten(below)) << "title at " << below;
    ASSERT_EQ(resultsOffsetAt(below), resultsAsWritten(below)) << "results at " << below;
  }
}

}  // namespace
