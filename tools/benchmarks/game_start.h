// The state start-up leaves the game in, for the benchmarks that run its
// frames through the recording stand-in for raylib with its recording off.
#pragma once

#include <cstdlib>

#include "app/assets.h"
#include "songs/chart_storage.h"
#include "state/game_state.h"
#include "support/music_stream_model.h"
#include "support/raylib_stub.h"

inline constexpr double frameTime = 1.0 / 60.0;

// The song's stream, moving with the player's clock, so that keeping the
// music on the clock does its real work in every play frame.
inline MusicStreamModel music;

// Assets loaded through the stand-in, the chart built, the title current.
inline void startGame() {
  releaseChart();
  resetStub();
  stub.recordCalls = false;
  music.attach();
  game = GameState{};
  chartAllocator = std::calloc;
  game.screen = ScreenId::Title;
  loadAssets();
  if (buildChart() != GameError::None) {
    std::abort();
  }
}
