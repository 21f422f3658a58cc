// The frame's press, read from the two lane actions (input/actions.h): Z, the
// left mouse button, a pad's left half or a touch on the left half for lane 0;
// X, the right mouse button, a pad's right half or the right half for lane 1.
#pragma once

#include <cstdint>

#include "play/play_flow.h"
#include "state/timing_windows.h"

enum class Press : std::uint8_t { None = 0, Lane0 = 1, Lane1 = 2 };

// The play's last second takes no press: every note has gone by then (the
// built-in song's last one lies at about 99.43 s).
inline constexpr double pressCutoffLead = 1.0;
inline constexpr double pressCutoff = songEndTime - pressCutoffLead;  // the built-in song's

// The press of the frame at song time t; polls nothing while the guard or the
// cutoff holds, so a press made then is lost rather than delayed.
Press readPress(double t);
