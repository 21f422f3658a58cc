// The judgement's windows, in seconds from a note's time: the play grades by
// them, the results' timing view marks them. And the re-press guard, which
// the play keeps between presses and every chart between its notes.
#pragma once

inline constexpr double perfectWindow = 1.0 / 60.0;
inline constexpr double goodWindow = 1.0 / 30.0;
inline constexpr double badWindow = 1.0 / 15.0;  // also the reach of a press
// No press is accepted this soon after one, so no two notes of a chart may lie closer.
inline constexpr double repressGuard = 1.0 / 6.0;
