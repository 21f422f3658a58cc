// The tap-along calibration's verdict on a player's taps. Each tap's error is
// its time less the heard time of the click it answers. Taps far from the
// median are slips (a missed click, a double press) and are dropped; if enough
// steady ones are left, the offset that would have put the clicks where the
// player heard them is the current one plus their median.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "state/limits.h"

inline constexpr double calibrationOutlierWindow = 0.120;  // seconds from the median of all taps
inline constexpr std::size_t calibrationMinKeptTaps = 12;
inline constexpr double calibrationMaxSpread = 0.030;  // seconds: the kept taps' standard deviation

// The suggested audio offset in milliseconds, within the setting's range; none
// when the taps were too uneven (too few left, or too spread). `errors` are in
// seconds; only the first calibrationTapCount count.
std::optional<std::int16_t> suggestedOffset(std::span<const double> errors, std::int16_t currentOffsetMs);
