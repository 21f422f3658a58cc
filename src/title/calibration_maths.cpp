// The calibration's arithmetic: median, the slips dropped, the spread of the
// rest, and the offset they suggest.
#include "title/calibration_maths.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "state/settings.h"

namespace {

constexpr double millisecondsPerSecond = 1000.0;

using Taps = std::array<double, calibrationTapCount>;

// Of the first n, which are sorted.
double median(const Taps& sorted, std::size_t n) {
  const std::size_t half = n / 2;
  return n % 2 == 1 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2.0;
}

// The sample standard deviation of the first n (n of at least 2).
double spread(const Taps& taps, std::size_t n) {
  double mean = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    mean += taps[i];
  }
  mean /= static_cast<double>(n);
  double squares = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    squares += (taps[i] - mean) * (taps[i] - mean);
  }
  return std::sqrt(squares / static_cast<double>(n - 1));
}

}  // namespace

std::optional<std::int16_t> suggestedOffset(std::span<const double> errors, std::int16_t currentOffsetMs) {
  Taps sorted{};
  const std::size_t count = std::min(errors.size(), sorted.size());
  if (count < calibrationMinKeptTaps) {
    return std::nullopt;
  }
  std::copy_n(errors.begin(), count, sorted.begin());
  std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(count));
  const double middle = median(sorted, count);
  // The kept taps stay sorted and at the front.
  const auto kept = static_cast<std::size_t>(
      std::remove_if(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(count),
                     [&](double e) { return std::abs(e - middle) > calibrationOutlierWindow; }) -
      sorted.begin());
  if (kept < calibrationMinKeptTaps || spread(sorted, kept) > calibrationMaxSpread) {
    return std::nullopt;
  }
  // The kept taps' own median: the offset describes the taps the verdict trusts.
  const long shift = std::lround(median(sorted, kept) * millisecondsPerSecond);
  return static_cast<std::int16_t>(std::clamp<long>(currentOffsetMs + shift, minAudioOffsetMs, maxAudioOffsetMs));
}
