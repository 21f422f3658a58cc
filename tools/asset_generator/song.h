// The song: 140 BPM in E minor, 60 bars, synthesised on the chart's own grid so
// that every note of the chart has its accent exactly on time.
#pragma once

#include <cstdint>
#include <vector>

namespace song {

inline constexpr int sampleRate = 44100;
// The play ends at 101.2425625 s, just after the final chord of bar 59; the
// chord rings out and fades by the end.
inline constexpr double lengthSeconds = 104.0;
// Highest sample of the mix before encoding; the encoder's ripple stays below -1 dBFS.
inline constexpr double mixPeak = 0.80;

struct Stereo {
  std::vector<float> left;
  std::vector<float> right;
};

// The finished mix.
Stereo render();

// The accent sound of a lane, as mixed (before the final level) into both
// channels at the first sample at or after each of its notes' times.
std::vector<float> accent(int lane);

// The sample at which a sound meant for `seconds` starts.
std::int64_t startSample(double seconds);

}  // namespace song
