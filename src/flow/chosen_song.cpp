// Choosing the song that plays: copies of the chosen song's music and chart in
// the fields the play reads, so that the play itself never asks which song it is.
#include "flow/chosen_song.h"

#include <raylib.h>

#include "music/music_sync.h"
#include "platform/song_files.h"
#include "songs/song_library.h"
#include "state/game_state.h"

namespace {

constexpr double millisecondsPerSecond = 1000.0;

void putInPlay(const Music& music, Note* notes, std::size_t count, double endTime, double audioStart) {
  game.song = music;
  game.chart = notes;
  game.chartLength = static_cast<std::uint32_t>(count);
  game.playEndTime = endTime;
  game.songAudioStart = audioStart;
}

void releaseOwnSong() {
  if (game.ownSong.ctxData == nullptr && game.ownSong.stream.buffer == nullptr) {
    return;
  }
  detachMusicFadeIn(game.ownSong);
  UnloadMusicStream(game.ownSong);
  game.ownSong = Music{};
  game.ownChart.clear();
  game.songFolder.clear();
}

}  // namespace

void chooseBuiltInSong() {
  releaseOwnSong();
  putInPlay(game.builtInSong, game.builtInChart, game.builtInChart == nullptr ? 0 : chartNoteCount, builtInSongEndTime,
            0.0);
}

bool chooseOwnSong(const std::string& folder, std::string& refusal) {
  chooseBuiltInSong();
  std::string songsPath;
  if (!songsFolder(songsPath)) {
    refusal = "no songs folder";
    return false;
  }
  std::vector<Note> notes;
  int offsetMs = 0;
  const SongEntry entry = readSongFolder(songsPath, folder, notes, offsetMs);
  if (!entry.playable()) {
    refusal = entry.refusal;
    return false;
  }
  Music music = LoadMusicStream(pathIn(pathIn(songsPath, folder), entry.audioFile).c_str());
  if (music.ctxData == nullptr || music.frameCount == 0) {
    UnloadMusicStream(music);
    refusal = "audio " + entry.audioFile + ": does not decode";
    return false;
  }
  music.looping = false;
  attachMusicFadeIn(music);
  // As the built-in song's: nothing is heard until the play feeds it.
  PlayMusicStream(music);
  game.ownSong = music;
  game.ownChart = std::move(notes);
  game.songFolder = folder;
  putInPlay(game.ownSong, game.ownChart.data(), game.ownChart.size(), game.ownChart.back().time + endAfterLastNote,
            offsetMs / millisecondsPerSecond);
  return true;
}
