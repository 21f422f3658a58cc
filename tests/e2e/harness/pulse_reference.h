// A yardstick for "heard" on the null sink. The sink renders a little ahead of
// its own clock, and the recorder sees the monitor in blocks, so a recorded
// frame's time on the recorder's clock leads the moment PulseAudio's own
// latency says it is played by some milliseconds, depending on the server's
// settings. A reference client of the test's own plays clicks and takes, for
// each, the moment PulseAudio's latency says it is played; where the clicks
// land in the recording gives how far the recorder's clock leads that moment.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "harness/pulse_server.h"

namespace e2e {

// Plays `count` clicks `interval` apart through `server`'s default sink (or
// the sink named `sink`) and returns the moments PulseAudio's latency says
// each is played; empty if the server could not be reached or the stream did
// not run.
std::vector<std::chrono::steady_clock::time_point> playReferenceClicks(const PulseServer& server, int count,
                                                                       std::chrono::milliseconds interval,
                                                                       const std::string& sink = {});

// How far the recorder's clock leads PulseAudio's played moments, in seconds
// (the recorded time of each click less its played moment, the median), from
// `clicks` found in the recording; nothing if too few were found.
std::optional<double> recorderLead(const Recorder& recorder, const std::vector<float>& recordingMono,
                                   const std::vector<std::chrono::steady_clock::time_point>& clicks);

}  // namespace e2e
