// The results panel: its drop-in after the song, and the screen at rest with the
// counts, the misses and the mean timing error.
#pragma once

#include <cstdint>

inline constexpr double leavePlayDuration = 0.55;

// The panel's vertical offset at elapsed time e since the song ended.
std::int16_t resultsOffsetAt(double elapsed);

void resultsStep(double now);
