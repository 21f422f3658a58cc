// What the page's scripts may ask the running game in the browser build: the
// song clock, so that a player scripted from the page's side (the browser
// test) presses by the game's own clock, where the music is, to see it kept on
// that clock, and how long the sound takes to be heard, to see what the game
// believes against what is heard. Read-only; the frame loop never calls them.
#include <raylib.h>

#include "state/game_state.h"

namespace {
constexpr double noSong = -1.0;
}  // namespace

// Exported by the web build under this C name: seconds of song time now, as
// the next frame would compute it (GetTime minus songStartTime; while paused,
// where the song stands), or -1 while no song runs.
extern "C" double bramblebeatSongTime() {
  if (!game.songRunning) {
    return noSong;
  }
  // While paused the song stands where it stopped.
  return (game.pausePhase == PausePhase::Playing ? GetTime() : game.pausedAt) - game.songStartTime;
}

// Exported too: seconds of the song the music has played (GetMusicTimePlayed),
// or -1 while no song runs.
extern "C" double bramblebeatMusicTime() {
  return game.songRunning ? static_cast<double>(GetMusicTimePlayed(game.song)) : noSong;
}

// Exported too: seconds from now until the newest frame mixed is heard, as the
// audio device reports it (GetAudioDeviceLatency); 0 before any sound.
extern "C" double bramblebeatAudioLatency() { return static_cast<double>(GetAudioDeviceLatency()); }
