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
    // GetTime and the monotonic clock read back to back: their difference
    // carries the song's start from one to the other.
    const double steady = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const double onSteadyClock = steady - (GetTime() - game.songStartTime);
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
