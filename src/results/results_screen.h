// The results panel: its drop-in after the song, and the screen at rest with the
// counts, the misses and the mean timing error.
#pragma once

#include <cstdint>

inline constexpr double leavePlayDuration = 0.55;

// The panel's vertical offset at elapsed time e since the song ended: 0 once the
// drop and the settle are over.
std::int16_t resultsOffsetAt(double elapsed);

// The results step of a frame on LeavePlay or Results: the slide, the return
// keys (only when the frame began at rest), the screen, then the return itself.
void resultsStep(double now);
