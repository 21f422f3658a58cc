// The 0.55 s slide of the title screen out of view before play begins.
#pragma once

#include <cstdint>

inline constexpr double enterPlayDuration = 0.55;

// The title's vertical offset at elapsed time t since Start was chosen.
std::int16_t titleOffsetAt(double elapsed);

// One EnterPlay frame: returns the offset to draw the title with, and starts
// play through switchScreen once the slide is over.
std::int16_t enterPlayStep(double now);
