// What the page's scripts may ask the running game in the browser build: the
// song clock, so that a player scripted from the page's side (the browser
// test) presses by the game's own clock, and where the music is, to see it
// kept on that clock. Read-only; the frame loop never calls them.
#include <raylib.h>

#include "play/game_state.h"

namespace {
constexpr double noSong = -1.0;
}  // namespace

// Exported by the web build under this C name: seconds of song time now, as
// the next frame would compute it (GetTime minus songStartTime), or -1 while
// no song runs.
extern "C" double bramblebeatSongTime() { return game.songRunning ? GetTime() - game.songStartTime : noSong; }

// Exported too: seconds of the song the music has played (GetMusicTimePlayed),
// or -1 while no song runs.
extern "C" double bramblebeatMusicTime() {
  return game.songRunning ? static_cast<double>(GetMusicTimePlayed(game.song)) : noSong;
}
