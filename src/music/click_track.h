// The calibration's click track: a steady click, 120 a minute, synthesised at
// start-up into a WAV image in memory and loaded as a music stream, so that it
// is played and kept on its clock exactly as the song is (sounds triggered
// frame by frame would land up to a device period late). No asset file.
#pragma once

#include <cstddef>

inline constexpr double clickInterval = 0.5;  // seconds between clicks: 120 a minute
// Silence before the first click: the stream starts as far in as the output
// latency is long, so there must be nothing to skip.
inline constexpr double clickTrackLeadIn = 1.0;
// Four to listen to, twenty to tap on, and some to spare for missed ones.
inline constexpr int clickTrackClicks = 32;
// The last click and its interval: the track's length in seconds.
inline constexpr double clickTrackLength = clickTrackLeadIn + clickTrackClicks * clickInterval;

inline constexpr int clickSampleRate = 22050;
inline constexpr double clickDuration = 0.04;  // each click's sound, seconds
inline constexpr double clickPitch = 1500.0;   // Hz
inline constexpr double clickDecay = 0.008;    // seconds for the sound to fall to 1/e
inline constexpr double clickLevel = 0.8;      // of full scale, at its start
inline constexpr std::size_t clickTrackFrames = static_cast<std::size_t>(clickTrackLength * clickSampleRate);
inline constexpr std::size_t wavHeaderBytes = 44;
inline constexpr std::size_t clickWaveBytes = wavHeaderBytes + clickTrackFrames * 2;  // 16-bit mono

// Where click k (from 0) starts on the track, in seconds: where it is heard on
// the calibration's clock once the track is on it.
constexpr double clickTime(int k) { return clickTrackLeadIn + k * clickInterval; }

// Into game.clickWave and game.clickTrack, not looping; the stream is played
// only while a calibration runs.
void loadClickTrack();
// Before the audio device closes.
void unloadClickTrack();
