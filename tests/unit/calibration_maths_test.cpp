// The calibration's verdict on a set of taps, as a table: steady taps give
// their median added to the current offset, slips are dropped, too few or too
// spread taps are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "title/calibration_maths.h"

namespace {

// n taps at `ms` milliseconds, each a few ms off in a fixed pattern (a mean and median of `ms`).
std::vector<double> steady(double ms, std::size_t n) {
  std::vector<double> taps;
  for (std::size_t i = 0; i < n; ++i) {
    const double wobble = (i % 2 == 0 ? 1.0 : -1.0) * static_cast<double>(i % 5);
    taps.push_back((ms + wobble) / 1000.0);
  }
  return taps;
}

std::vector<double> with(std::vector<double> taps, std::initializer_list<double> moreMs) {
  for (const double ms : moreMs) taps.push_back(ms / 1000.0);
  return taps;
}

// n taps alternating `ms` - a and `ms` + a: a standard deviation of a little over a.
std::vector<double> alternating(double ms, double a, std::size_t n) {
  std::vector<double> taps;
  for (std::size_t i = 0; i < n; ++i) taps.push_back((ms + (i % 2 == 0 ? -a : a)) / 1000.0);
  return taps;
}

TEST(CalibrationMathsTest, VerdictsOnTaps) {
  struct Case {
    const char* what;
    std::vector<double> taps;  // seconds
    std::int16_t current;
    std::optional<std::int16_t> suggested;  // none: too uneven
  };
  const std::vector<Case> cases{
      {"steady at +80 ms", steady(80, 20), 0, 80},
      {"steady at +0 ms", steady(0, 20), 0, 0},
      {"steady at -45 ms", steady(-45, 20), 0, -45},
      {"added to the current offset", steady(80, 20), -30, 50},
      {"held at the range's end", steady(80, 20), 990, 1000},
      {"slips either side dropped", with(steady(80, 17), {-200, 250, 320}), 0, 80},
      {"a slip just inside the window kept", with(steady(80, 19), {199}), 0, 80},
      {"a median of an even count", with(std::vector<double>(10, 0.070), {90, 90, 90, 90, 90, 90, 90, 90, 90, 90}), 0,
       80},
      {"rounded to the nearest ms", std::vector<double>(20, 0.0806), 0, 81},
      {"12 good taps are enough", steady(80, 12), 0, 80},
      {"11 good taps alone refused", steady(80, 11), 0, std::nullopt},
      {"11 good taps among slips refused", with(steady(80, 11), {400, 420, -300, -310, -320, 500, 510, 520, 530}), 0,
       std::nullopt},
      {"no taps refused", {}, 0, std::nullopt},
      {"a spread of 29.8 ms kept", alternating(80, 29, 20), 0, 80},
      {"a spread over 30 ms refused", alternating(80, 30, 20), 0, std::nullopt},
      {"widely spread refused", alternating(80, 100, 20), 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(suggestedOffset(c.taps, c.current), c.suggested);
  }
}

TEST(CalibrationMathsTest, OnlyTheFirstTwentyTapsCount) {
  // Twenty steady taps, then ten more that would spread them.
  std::vector<double> taps = steady(80, 20);
  const std::vector<double> wild = alternating(80, 100, 10);
  taps.insert(taps.end(), wild.begin(), wild.end());
  EXPECT_EQ(suggestedOffset(taps, 0), std::optional<std::int16_t>(80));
}

}  // namespace
