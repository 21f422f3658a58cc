// The tap-along calibration on the Options panel. The click track plays on a
// clock of its own, put on it exactly as a play puts the song, with the
// current audio offset; a berry bursts on each click as it should be heard.
// Four clicks to listen to, then twenty taps (the Tap action: Z, X, a mouse
// button, a touch or a pad's lane button), each measured against the click it
// answers; then the verdict: a suggested offset, kept with Confirm, or "too
// uneven", tried again with Confirm; Back leaves at any point. The song does not play meanwhile.
#pragma once

#include "music/click_track.h"

inline constexpr int calibrationListenClicks = 4;
// Taps count from halfway between the last click to listen to and the first to tap on.
inline constexpr double calibrationTapsFrom = clickTime(calibrationListenClicks) - clickInterval / 2.0;
// With clicks missed, the taps end half an interval after the track's last click.
inline constexpr double calibrationTapsUntil = clickTime(clickTrackClicks - 1) + clickInterval / 2.0;
// Keys wait this long once the verdict shows: a tap that comes just after the
// last click must not keep, or throw away, a verdict nobody has read.
inline constexpr double verdictHoldOff = 0.6;

// Starts the click track at `now`, its clock's zero, with the music's volume.
void startCalibration(double now);

// One frame of a calibration in progress, dt after the last: the click fed
// and kept on its clock, the taps and keys, the panel's calibration view.
void calibrationStep(double dt, double now);
