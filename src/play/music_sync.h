// Keeping the music on the song clock. The notes and the judgement follow the
// clock; the music only moves while its stream is fed and mixed, so a stall of
// the whole process (a system hiccup, a suspended laptop, a debugger) leaves it
// behind for the rest of the song. Each frame of a play compares the two and,
// when the music has drifted off its usual lag, seeks it back onto the clock.
#pragma once

#include <cstdint>

// Frames per half of the song's stream buffer: about 0.19 s at 44.1 kHz, so the
// stream plays on through a stall of the main thread alone of that long.
inline constexpr int musicBufferFrames = 8192;

// How far the music may stray from its usual lag before it is brought back,
// and for how long it must have strayed, over how many frames: the device
// takes the music in periods of a few to a few tens of milliseconds, so its
// position jumps, a single late period must not cost a seek, and the lags
// averaged over those frames size the jump.
inline constexpr double musicDriftTolerance = 0.03;
inline constexpr double musicDriftHoldTime = 0.1;
inline constexpr std::uint32_t musicDriftMinSamples = 4;

// The usual lag of the music behind the clock is learned over this much song time at
// the start of each play (the song opens with bars of music and no notes).
inline constexpr double musicLagLearningTime = 2.0;

// Called once per Play frame, after the stream has been fed, with the frame's song time.
void keepMusicOnClock(double t);
