// A model of the song's stream and the sound device behind the stand-in's
// GetMusicTimePlayed, GetAudioDeviceLatency, SeekMusicStream and
// SetMusicPitch (and Pause/ResumeMusicStream). The device mixes a period at a time, on its own clock, all
// the time (silence when no music plays); each period is heard
// `deviceLatency` after it is mixed. The music's position advances by a
// period times its pitch at each mix; a seek moves it without changing the
// device's pace. A test moves its clock and can freeze the device, as a stop
// of the whole process freezes the audio thread.
#pragma once

#include <algorithm>

#include "support/raylib_stub.h"

class MusicStreamModel {
 public:
  static constexpr double period = 0.0064;  // what the mixer takes at once
  static constexpr double startDelay = 0.004;

  // From a period's mix to its first frame heard: the sound server's buffer.
  double deviceLatency = 0.0;
  // The device's clock against the game's: above 1 it takes the music faster.
  double deviceRate = 1.0;

  // Answers the stand-in's music calls from now on.
  void attach() {
    seekCount = 0;
    pitchChanges = 0;
    stub.musicTimePlayed = [this] { return static_cast<float>(played_); };
    stub.audioLatency = [this] { return static_cast<float>(latency()); };
    stub.onPlayMusic = [this] { start(now_); };
    stub.onSeekMusic = [this](float position) {
      if (mixBeforeNextSeek) {
        // The mixer takes its period now, just before the seek lands.
        mixBeforeNextSeek = false;
        nextMix_ = now_;
        setClock(now_);
      }
      ++seekCount;
      lastSeek = {now_, position};
      // The mixer keeps its pace: its next period takes from the new position.
      played_ = position;
    };
    stub.onMusicPitch = [this](float pitch) {
      ++pitchChanges;
      pitch_ = pitch;
    };
    stub.onPauseMusic = [this](bool paused) { paused_ = paused; };
  }
  // The music played from its beginning at `now`; the device's next mix comes
  // `startDelay` later, and what it mixed last is heard when that one begins.
  void start(double now) {
    now_ = now;
    played_ = 0.0;
    pitch_ = 1.0;
    paused_ = false;
    nextMix_ = now + startDelay;
    lastHeardAt_ = nextMix_ + deviceLatency;
  }
  // Moves the clock to `now`, mixing every period due by then (silence, the
  // music standing still, while it is paused).
  void setClock(double now) {
    now_ = now;
    for (; nextMix_ <= now_; nextMix_ += period / deviceRate) {
      played_ += paused_ ? 0.0 : period * pitch_;
      lastHeardAt_ = nextMix_ + deviceLatency + period / deviceRate;
    }
  }
  // The whole process stopped: the mixer with it (a negative time: the mixer
  // catches up on periods it missed).
  void freeze(double seconds) { nextMix_ += seconds; }

  // What GetAudioDeviceLatency answers: until the newest frame mixed is heard.
  [[nodiscard]] double latency() const { return std::max(0.0, lastHeardAt_ - now_); }
  // How far the music as heard is behind the clock of a play started at `playStart`.
  [[nodiscard]] double lagAt(double playStart) const { return now_ - playStart - (played_ - latency()); }
  [[nodiscard]] double pitch() const { return pitch_; }

  struct Seek {
    double at;
    float position;
  };
  // The next seek finds the mixer has just taken a period, as when the game's
  // thread is put aside between reading the latency and seeking.
  bool mixBeforeNextSeek = false;
  int seekCount = 0;  // kept without allocating: benchmarks count allocations
  int pitchChanges = 0;
  Seek lastSeek{};

 private:
  double now_ = 0.0;
  double played_ = 0.0;
  double pitch_ = 1.0;
  bool paused_ = false;
  double nextMix_ = 0.0;
  double lastHeardAt_ = 0.0;
};
