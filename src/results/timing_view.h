// The timing view over the results at rest: where the play's graded presses
// fell against their notes (early left, late right, across the Bad window,
// the Perfect and Good windows marked), their mean as words, their spread,
// the misses, and, when the presses lean one way, an offer of the audio
// offset that would have put them on time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

// Histogram bins of 4 ms across the Bad window: 17 early, 17 late.
inline constexpr int timingBinCount = 34;
inline constexpr double timingBinWidth = 0.004;  // seconds
// The offer: only with enough presses to trust, and a lean worth moving for.
inline constexpr std::size_t offerMinPresses = 30;
inline constexpr double offerMinMeanMs = 3.0;

struct TimingFigures {
  std::size_t count;
  double meanMs;    // late > 0
  double spreadMs;  // standard deviation
};
// The figures of signed errors in seconds.
TimingFigures timingFigures(std::span<const double> errors);
// The bin a signed error in seconds falls in, 0 the earliest; errors past
// either end of the Bad window (by up to half a frame) fall in the end bins.
int timingBin(double error);
// The audio offset the view offers with these figures and the offset the
// presses were made with: that plus the mean, within the setting's range;
// none when there are too few presses, the mean is too small, or nothing
// would change.
std::optional<std::int16_t> offeredOffset(const TimingFigures& figures, std::int16_t currentMs);

// One frame of the open view, drawn over the results; its keys and touches,
// which close it or take the offer after the frame is drawn.
void timingViewStep();
