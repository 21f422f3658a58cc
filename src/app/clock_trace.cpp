// The trace of the clock the music is on. Lines, each a word and numbers in seconds:
//   play <song start on the monotonic clock> <output latency>, at a play's start and
//        again when a paused song goes on (the start its clock now runs from)
//   calibration <the click track's clock zero on the monotonic clock> <output latency>
//   latency <clock time> <output latency> <heard lag: clock time less the music's position as heard>
//   tap <clock time of the frame that counted a calibration tap> <the tap's error: its time less its click's>
#include "app/clock_trace.h"

#include <raylib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "state/game_state.h"

namespace {
constexpr double latencyTraceInterval = 1.0;  // seconds of the clock's time between latency lines
// GetTime read between two readings of the monotonic clock this near: the
// pair is good to a few microseconds. A busy machine can put the thread
// aside between them; the narrowest of a few tries is kept.
constexpr int clockPairTries = 5;

double steadyNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The clock's start on the monotonic clock: GetTime and that clock read side
// by side, their difference carries it from one to the other.
double startOnSteadyClock(double start) {
  double best = 0.0;
  double narrowest = -1.0;
  for (int tries = 0; tries < clockPairTries; ++tries) {
    const double before = steadyNow();
    const double sinceStart = GetTime() - start;
    const double after = steadyNow();
    if (narrowest < 0.0 || after - before < narrowest) {
      narrowest = after - before;
      best = (before + after) / 2.0 - sinceStart;
    }
  }
  return best;
}

bool clickRuns() {
  return game.calibrationPhase == CalibrationPhase::Listening || game.calibrationPhase == CalibrationPhase::Tapping;
}

// The clock the music is put on now, and the word its start is traced by:
// the song's in a play, the click track's while a calibration plays it.
struct TracedClock {
  const char* word;
  double start;
};
std::optional<TracedClock> tracedClock() {
  if (game.songRunning) {
    return TracedClock{"play", game.songStartTime};
  }
  if (clickRuns()) {
    return TracedClock{"calibration", game.calibrationStartTime};
  }
  return std::nullopt;
}

// The taps counted since the last line, the one that brings the verdict too;
// a frame counts one tap at most, so the frame's time tells its click.
void traceTaps(double now) {
  const bool tracedCalibration =
      game.calibrationPhase != CalibrationPhase::Off && game.clockTraceStart == game.calibrationStartTime;
  for (; tracedCalibration && game.clockTraceTaps < game.calibrationTaps; ++game.clockTraceTaps) {
    std::fprintf(game.clockTrace, "tap %.6f %.6f\n", now - game.calibrationStartTime,
                 game.calibrationErrors[game.clockTraceTaps]);
    std::fflush(game.clockTrace);
  }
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
  if (game.clockTrace == nullptr) {
    return;
  }
  traceTaps(now);
  // A paused song's clock stands still: nothing to trace until it goes on.
  if (game.songRunning && game.pausePhase != PausePhase::Playing) {
    return;
  }
  const std::optional<TracedClock> clock = tracedClock();
  if (!clock) {
    return;
  }
  const double t = now - clock->start;
  if (game.clockTraceStart != clock->start) {
    std::fprintf(game.clockTrace, "%s %.6f %.6f\n", clock->word, startOnSteadyClock(clock->start), game.musicLatency);
    game.clockTraceStart = clock->start;
    game.clockTraceNext = t;
    game.clockTraceTaps = 0;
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
