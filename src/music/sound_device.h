// The sound device going away and coming back: a sound server that ended or
// restarted, a device unplugged. The game plays on silently on its clock, as
// designed (notes and judgement follow the clock, not the sound), tries a new
// device every soundRetryInterval, and when one opens puts what was playing
// back where its clock is.
#pragma once

inline constexpr double soundRetryInterval = 2.0;  // seconds between tries for a new device

// Once a frame, before the music is fed.
void watchSoundDevice(double now);
