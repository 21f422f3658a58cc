// Watching the sound device, and reopening it on the game's clock.
#include "music/sound_device.h"

#include <raylib.h>

#include <cstdio>

#include "music/music_sync.h"
#include "state/game_state.h"

namespace {

bool songPlays() { return game.songRunning && game.pausePhase == PausePhase::Playing; }
bool clickPlays() {
  return game.calibrationPhase == CalibrationPhase::Listening || game.calibrationPhase == CalibrationPhase::Tapping;
}

// The music that plays stands still until a device opens: else the sound
// already handed to the dead device would play again when a new one opens.
void holdMusic() {
  if (songPlays()) {
    PauseMusicStream(game.song);
  } else if (clickPlays()) {
    PauseMusicStream(game.clickTrack);
  }
}

// What plays now goes on where its clock stands: the song in a play that is
// not paused (a paused one is put on the clock when it goes on), or a
// calibration's click. It is played again from there, not before: what it was
// handed before the loss would be mixed first.
void backOnClock(double now) {
  if (songPlays()) {
    startMusicOnClock(game.song, now, now - game.songStartTime);
  } else if (clickPlays()) {
    startMusicOnClock(game.clickTrack, now, now - game.calibrationStartTime);
  }
}

}  // namespace

void watchSoundDevice(double now) {
  if (!game.soundLost) {
    if (IsAudioDeviceLost()) {
      game.soundLost = true;
      game.soundRetryAt = now + soundRetryInterval;
      holdMusic();
      std::fprintf(stderr, "warning: the sound device stopped; the game plays on silently and tries again every %g s\n",
                   soundRetryInterval);
    }
    return;
  }
  if (now < game.soundRetryAt) {
    return;
  }
  game.soundRetryAt = now + soundRetryInterval;
  if (ReopenAudioDevice()) {
    game.soundLost = false;
    std::fprintf(stderr, "note: a sound device opened again; the sound is back\n");
    backOnClock(now);
  }
}
