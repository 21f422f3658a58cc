// What a GIF recording adds to a frame of the real game: the canvas read back
// from OpenGL and handed to the encoder's thread. Runs the game's own frame on
// a real window (scripts/bench starts it under Xvfb, with Mesa's software
// OpenGL) through a play, in blocks of frames with and without a recording,
// and prints the frame times. (The heap allocations of the game's own code
// while recording are counted through the stand-in, in play_benchmarks.)
#include <raylib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/assets.h"
#include "app/game_loop.h"
#include "capture/capture.h"
#include "flow/screen_flow.h"
#include "songs/built_in_chart.h"
#include "songs/chart_storage.h"
#include "state/game_state.h"

namespace {

constexpr int blockFrames = 400;
constexpr int blockPairs = 5;
constexpr int warmUpFrames = 120;

struct Block {
  std::vector<double> frameTimes;
};

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

void runBlock(FrameClock& clock, int frames, Block& block) {
  for (int i = 0; i < frames; ++i) {
    const double now = GetTime();
    runFrame(clock.tick(now), now);
    block.frameTimes.push_back(GetTime() - now);
  }
}

void report(const char* name, const Block& block) {
  std::printf("%-26s %5zu frames  median %7.3f ms  90th percentile %7.3f ms\n", name, block.frameTimes.size(),
              percentile(block.frameTimes, 0.5) * 1000.0, percentile(block.frameTimes, 0.9) * 1000.0);
}

}  // namespace

int main() {
  SetTraceLogLevel(LOG_ERROR);
  InitWindow(windowWidth, windowHeight, "capture benchmark");
  loadAssets();
  if (buildChart() != GameError::None) {
    return 1;
  }
  // A play: notes fly, so every recorded frame is a new picture to encode.
  switchScreen(GetTime(), ScreenId::Play, true);
  FrameClock clock;
  Block warmUp;
  runBlock(clock, warmUpFrames, warmUp);

  Block plain;
  Block recording;
  for (int pair = 0; pair < blockPairs; ++pair) {
    runBlock(clock, blockFrames, plain);
    startRecording(GetTime());
    runBlock(clock, blockFrames, recording);
    stopRecording(GetTime());
  }
  report("frames without recording", plain);
  report("frames while recording", recording);
  std::printf("added by recording: %.3f ms a frame (median), %.3f ms (90th percentile)\n",
              (percentile(recording.frameTimes, 0.5) - percentile(plain.frameTimes, 0.5)) * 1000.0,
              (percentile(recording.frameTimes, 0.9) - percentile(plain.frameTimes, 0.9)) * 1000.0);
  std::uintmax_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (entry.path().extension() == ".gif") {
      bytes += entry.file_size();
    }
  }
  std::printf("%d recordings of %d frames: %.1f KiB of GIF\n", blockPairs, blockFrames,
              static_cast<double>(bytes) / 1024.0);
  releaseChart();
  unloadAssets();
  CloseWindow();
  return 0;
}
