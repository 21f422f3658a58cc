// The song's starts as the game's clock trace (BRAMBLEBEAT_CLOCK_TRACE) has
// them: each "play" line, written when a play starts and again when a paused
// song goes on, gives the start its song clock runs from on the monotonic
// clock, which the tests' steady clock reads too.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "harness/player.h"

namespace e2e {

// Every "play" line's start, in the order written; empty if the file cannot be read.
std::vector<Clock::time_point> tracedPlayStarts(const std::filesystem::path& trace);

// The newest of them, read afresh at each call: what a bot follows.
std::function<std::optional<Clock::time_point>()> newestPlayStart(std::filesystem::path trace);

}  // namespace e2e
