// The play clock's trace. Lines, each a word and numbers in seconds:
//   play <song start on the monotonic clock> <output latency>
//   latency <song time> <output latency> <heard lag: song time less the music's position as heard>
#include "app/clock_trace.h"

#include <raylib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "play/game_state.h"

namespace {
constexpr double latencyTraceInterval = 1.0;  // seconds of song time between latency lines
// GetTime read between two readings of the monotonic clock this near: the
// pair is good to a few microseconds. A busy machine can put the thread
// aside between them; the narrowest of a few tries is kept.
constexpr int clockPairTries = 5;

double steadyNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The song's start on the monotonic clock: GetTime and that clock read side
// by side, their difference carries it from one to the other.
double songStartOnSteadyClock() {
  double best = 0.0;
  double narrowest = -1.0;
  for (int tries = 0; tries < clockPairTries; ++tries) {
    const double before = steadyNow();
    const double sinceStart = GetTime() - game.songStartTime;
    const double after = steadyNow();
    if (narrowest < 0.0 || after - before < narrowest) {
      narrowest = after - before;
      best = (before + after) / 2.0 - sinceStart;
    }
  }
  return best;
}
}  // namespace

void openClockTrace() {
  const char* path = std::getenv(clockTraceVariable);
  if (path == nullptr || *path == '\0') {
    return;
  }
  game.clockTrace = std::fopen(path, "w");
  if (game.clockTrace == nullptr) {
    std::fprintf(stderr, "warning: cannot write the clock trace %s\n", path);
  }
}

void traceClock(double now) {
  if (game.clockTrace == nullptr || !game.songRunning) {
    return;
  }
  const double t = now - game.songStartTime;
  if (game.clockTraceStart != game.songStartTime) {
    const double onSteadyClock = songStartOnSteadyClock();
    std::fprintf(game.clockTrace, "play %.6f %.6f\n", onSteadyClock, game.musicLatency);
    game.clockTraceStart = game.songStartTime;
    game.clockTraceNext = t;
  }
  if (t >= game.clockTraceNext) {
    std::fprintf(game.clockTrace, "latency %.3f %.6f %.6f\n", t, game.musicLatency, game.musicLag);
    std::fflush(game.clockTrace);
    game.clockTraceNext = t + latencyTraceInterval;
  }
}

void closeClockTrace() {
  if (game.clockTrace != nullptr) {
    std::fclose(game.clockTrace);
    game.clockTrace = nullptr;
  }
}
