// Building and releasing the chart's heap copy, which the play code reads by index.
#include "songs/chart_storage.h"

#include <cstdlib>

#include "songs/built_in_chart.h"
#include "state/game_state.h"

ChartAllocator chartAllocator = std::calloc;

const char* errorName(GameError error) {
  switch (error) {
    case GameError::OutOfMemory:
      return "OutOfMemory";
    case GameError::None:
      break;
  }
  return "None";
}

GameError buildChart() {
  void* storage = chartAllocator(chartNoteCount, sizeof(Note));
  if (storage == nullptr) {
    return GameError::OutOfMemory;
  }
  game.builtInChart = static_cast<Note*>(storage);
  game.chart = game.builtInChart;
  for (std::size_t i = 0; i < chartNoteCount; ++i) {
    game.chart[game.chartLength + i] = chartNotes[i];
  }
  game.chartLength += chartNoteCount;
  // The built-in song is the one that plays until another is chosen.
  game.playEndTime = builtInSongEndTime;
  game.songAudioStart = 0.0;
  return GameError::None;
}

void releaseChart() {
  std::free(game.builtInChart);
  game.builtInChart = nullptr;
  game.chart = nullptr;
  game.ownChart.clear();
}
