// A model of the song's stream behind the stand-in's GetMusicTimePlayed and
// SeekMusicStream: from the start of play its position follows the clock in
// steps of the device's period; a seek moves it without changing that pace. A test moves its clock and can
// freeze it, as a stop of the whole process freezes the audio thread.
#pragma once

#include <cmath>

#include "support/raylib_stub.h"

class MusicStreamModel {
 public:
  static constexpr double period = 0.0064;  // what the mixer takes at once
  static constexpr double startDelay = 0.004;

  // Answers the stand-in's music calls from now on.
  void attach() {
    seekCount = 0;
    stub.musicTimePlayed = [this] { return played(); };
    stub.onPlayMusic = [this] { start(now_); };
    stub.onSeekMusic = [this](float position) {
      ++seekCount;
      lastSeek = {now_, position};
      // The mixer keeps its pace: its next period takes from the new position.
      position_ += position - played();
    };
  }
  void start(double now) {
    now_ = now;
    position_ = 0.0;
    origin_ = now + startDelay;
  }
  void setClock(double now) { now_ = now; }
  // The whole process stopped: the mixer with it.
  void freeze(double seconds) { origin_ += seconds; }

  // Where the music stands against the clock of a play started at `playStart`:
  // the clock's song time less the music's position, at the last period.
  [[nodiscard]] double lagAt(double playStart) const { return now_ - playStart - played(); }

  struct Seek {
    double at;
    float position;
  };
  int seekCount = 0;  // kept without allocating: benchmarks count allocations
  Seek lastSeek{};

 private:
  [[nodiscard]] float played() const {
    if (now_ < origin_) {
      return static_cast<float>(position_);
    }
    const double periods = std::floor((now_ - origin_) / period) + 1.0;
    return static_cast<float>(position_ + periods * period);
  }

  double now_ = 0.0;
  double position_ = 0.0;
  double origin_ = 0.0;
};
