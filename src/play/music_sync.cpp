// The music's lag behind the clock is t - GetMusicTimePlayed: the position
// counts the frames handed to the mixer, so it leads what is heard by the
// device's latency, which stays the same through a play.
#include "play/music_sync.h"

#include <cmath>

#include "play/game_state.h"
#include "play/playfield.h"

namespace {

double learnedLag() {
  return game.musicLagSamples == 0 ? 0.0 : game.musicLagSum / static_cast<double>(game.musicLagSamples);
}

double songLength() {
  const unsigned rate = game.song.stream.sampleRate;
  return rate == 0 ? 0.0 : static_cast<double>(game.song.frameCount) / rate;
}

// Puts the music where the clock is, less its usual lag, and feeds the stream
// at once so that the mixer's next period already plays from there.
void seekMusicTo(double position) {
  SeekMusicStream(game.song, static_cast<float>(position));
  UpdateMusicStream(game.song);
  game.musicTimePlayed = GetMusicTimePlayed(game.song);
  game.musicMoving = false;
  game.musicDriftSince.reset();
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
  const bool near = std::abs(lag - learnedLag()) <= musicDriftTolerance;
  if (near) {
    if (t < musicLagLearningTime) {
      game.musicLagSum += lag;
      ++game.musicLagSamples;
    }
    game.musicDriftSince.reset();
    return;
  }
  if (!game.musicDriftSince) {
    game.musicDriftSince = t;
    return;
  }
  // Past the song's end the play stops the music in this very frame.
  const double position = t - learnedLag();
  if (t - *game.musicDriftSince < musicDriftHoldTime || t > songEndTime || position < 0.0 || position >= songLength()) {
    return;
  }
  seekMusicTo(position);
}
