// The music's lag behind the clock is t - GetMusicTimePlayed. The position
// counts the frames handed to the mixer, which takes them a period at a time,
// so a single reading is off by up to a period; averaged over frames it is
// exact, and the device's own latency after it stays the same through a play.
// A seek moves what the mixer takes next by exactly the distance from the
// position read just before it, so the jump is sized from averaged lags, not
// from one reading.
#include "play/music_sync.h"

#include <cmath>

#include "play/game_state.h"
#include "play/play_flow.h"

namespace {

double usualLag() {
  return game.musicLagSamples == 0 ? 0.0 : game.musicLagSum / static_cast<double>(game.musicLagSamples);
}

double songLength() {
  const unsigned rate = game.song.stream.sampleRate;
  return rate == 0 ? 0.0 : static_cast<double>(game.song.frameCount) / rate;
}

void forgetDrift() {
  game.musicDriftSince.reset();
  game.musicDriftSum = 0.0;
  game.musicDriftSamples = 0;
}

// Jumps the music forward (or back) by `distance` seconds of song and feeds the
// stream at once, so that the mixer's next period already plays from there.
void moveMusicBy(double distance) {
  const double position = static_cast<double>(GetMusicTimePlayed(game.song)) + distance;
  // Past the song's end there is nothing to play; a missing song has no length.
  if (position < 0.0 || position >= songLength()) {
    return;
  }
  SeekMusicStream(game.song, static_cast<float>(position));
  UpdateMusicStream(game.song);
  game.musicTimePlayed = GetMusicTimePlayed(game.song);
  game.musicMoving = false;
}

}  // namespace

void keepMusicOnClock(double t) {
  const float played = GetMusicTimePlayed(game.song);
  if (played != game.musicTimePlayed) {
    game.musicTimePlayed = played;
    game.musicMoving = true;
  }
  // A stream that does not move (no audio device, or not mixed yet since the
  // start or the last seek) tells nothing about drift.
  if (!game.musicMoving) {
    return;
  }
  const double lag = t - static_cast<double>(played);
  if (std::abs(lag - usualLag()) <= musicDriftTolerance) {
    if (t < musicLagLearningTime) {
      game.musicLagSum += lag;
      ++game.musicLagSamples;
    }
    forgetDrift();
    return;
  }
  // The frame that finds the drift may still see the mixer waking up after
  // a stop: the lags of the frames after it are averaged.
  if (!game.musicDriftSince) {
    game.musicDriftSince = t;
    return;
  }
  game.musicDriftSum += lag;
  ++game.musicDriftSamples;
  // Past the song's end the play stops the music in this very frame.
  if (t - *game.musicDriftSince < musicDriftHoldTime || game.musicDriftSamples < musicDriftMinSamples ||
      t > songEndTime) {
    return;
  }
  moveMusicBy(game.musicDriftSum / game.musicDriftSamples - usualLag());
  forgetDrift();
}
