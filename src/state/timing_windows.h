// The judgement's windows, in seconds from a note's time: the play grades by
// them, the results' timing view marks them.
#pragma once

inline constexpr double perfectWindow = 1.0 / 60.0;
inline constexpr double goodWindow = 1.0 / 30.0;
inline constexpr double badWindow = 1.0 / 15.0;  // also the reach of a press
