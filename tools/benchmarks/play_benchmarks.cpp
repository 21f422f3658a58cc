// The cost of the game's frame routine during play, and the heap allocations it
// makes per frame, measured through the recording stand-in for raylib with its
// recording off, so that only the game's own work is timed and counted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "allocation_counter.h"
#include "app/frame_step.h"
#include "capture/capture.h"
#include "flow/screen_flow.h"
#include "game_start.h"
#include "songs/built_in_chart.h"
#include "state/game_state.h"
#include "support/raylib_stub.h"

namespace {

// Plays frames 1/60 s apart as a player who presses the right button at the
// first frame at or after each note's time. The pressed keys are swapped into
// the stand-in from sets made beforehand, so a frame's input allocates nothing.
class Player {
 public:
  explicit Player(double now) : now_(now) {}

  [[nodiscard]] double now() const { return now_; }

  // Starts a play at the current time, as the end of the title's slide does.
  void startPlay() {
    music.setClock(now_);
    switchScreen(now_, ScreenId::Play, true);
    nextNote_ = 0;
  }

  // The whole process stopped for `seconds`: the clock runs on, the music does not.
  void stop(double seconds) {
    now_ += seconds;
    music.freeze(seconds);
  }

  // One frame; `measured` runs the game's frame routine (to time or count it).
  template <typename Measured>
  void frame(Measured measured) {
    now_ += frameTime;
    std::set<int>* keys = &none_;
    const double t = now_ - game.songStartTime;
    while (game.songRunning && nextNote_ < chartNoteCount && chartNotes.at(nextNote_).time <= t) {
      keys = chartNotes.at(nextNote_).lane == 0 ? &lane0_ : &lane1_;
      ++nextNote_;
    }
    std::swap(stub.keysPressed, *keys);
    music.setClock(now_);
    measured([&] { frameStep(frameTime, now_); });
    std::swap(stub.keysPressed, *keys);
  }

  void frame() {
    frame([](auto step) { step(); });
  }

  // A frame in which `key` is pressed.
  template <typename Measured>
  void press(int key, Measured measured) {
    now_ += frameTime;
    std::set<int> keys{key};
    std::swap(stub.keysPressed, keys);
    music.setClock(now_);
    measured([&] { frameStep(frameTime, now_); });
    std::swap(stub.keysPressed, keys);
  }

 private:
  double now_;
  std::size_t nextNote_ = 0;
  std::set<int> none_;
  std::set<int> lane0_{KEY_Z};
  std::set<int> lane1_{KEY_X};
};

// The same play frame again and again, at the first moment past 20 s of song
// with four notes on screen: the steady cost of a busy play frame.
void steadyPlayFrame(benchmark::State& state) {
  startGame();
  Player player(1.0);
  player.startPlay();
  while (game.songRunning && (player.now() - game.songStartTime < 20.0 || game.activeCount < 4)) {
    player.frame();
  }
  const double now = player.now();
  for (auto _ : state) {
    frameStep(frameTime, now);
  }
  state.counters["active notes"] = static_cast<double>(game.activeCount);
}
BENCHMARK(steadyPlayFrame)->Name("play frame, steady, four notes in flight");

// Frame after frame through the song with a perfect player, a new play after
// each one: the mean cost of a play frame, judgements and note taking included.
void movingPlayFrame(benchmark::State& state) {
  startGame();
  Player player(1.0);
  player.startPlay();
  for (auto _ : state) {
    player.frame();
    if (!game.songRunning) {
      player.startPlay();
    }
  }
}
BENCHMARK(movingPlayFrame)->Name("play frame, through the song");

// A whole play per iteration, 60 frames a second with a perfect player.
void wholePlay(benchmark::State& state) {
  startGame();
  Player player(1.0);
  std::int64_t frames = 0;
  for (auto _ : state) {
    player.startPlay();
    while (game.songRunning) {
      player.frame();
      ++frames;
    }
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.counters["per frame"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(wholePlay)->Name("whole play")->Unit(benchmark::kMillisecond);

// Heap allocations made inside the frame routine over whole cycles: the title,
// Start, the slide, a play with a perfect player, key mashing and a stop that
// the music is sought back from, the results, Return. The game is to allocate
// nothing per frame.
void allocationsPerFrame(benchmark::State& state) {
  if (!allocations::counterWorks()) {
    state.SkipWithError("the allocation counter sees no allocations");
    return;
  }
  startGame();
  Player player(1.0);
  std::uint64_t playAllocations = 0;
  std::uint64_t otherAllocations = 0;
  std::int64_t playFrames = 0;
  std::int64_t otherFrames = 0;
  const auto counted = [](std::uint64_t& total) {
    return [&total](auto step) {
      const std::uint64_t before = allocations::counted();
      {
        const allocations::Counting counting;
        step();
      }
      total += allocations::counted() - before;
    };
  };
  for (auto _ : state) {
    player.press(KEY_ENTER, counted(otherAllocations));
    ++otherFrames;
    while (game.screen == ScreenId::EnterPlay) {
      player.frame(counted(otherAllocations));
      ++otherFrames;
    }
    int mash = 0;
    bool stopped = false;
    while (game.songRunning) {
      // One stop of half a second per play: the music is sought back onto the clock.
      if (!stopped && player.now() - game.songStartTime > 40.0) {
        player.stop(0.5);
        stopped = true;
      }
      // Besides the perfect presses, a press of each button in turn every 7th frame.
      if (++mash % 7 == 0) {
        player.press(mash % 2 == 0 ? KEY_Z : KEY_X, counted(playAllocations));
      } else {
        player.frame(counted(playAllocations));
      }
      ++playFrames;
    }
    while (game.screen != ScreenId::Results) {
      player.frame(counted(otherAllocations));
      ++otherFrames;
    }
    player.press(KEY_ENTER, counted(otherAllocations));
    ++otherFrames;
  }
  state.counters["allocations per play frame"] =
      static_cast<double>(playAllocations) / static_cast<double>(std::max<std::int64_t>(playFrames, 1));
  state.counters["allocations per other frame"] =
      static_cast<double>(otherAllocations) / static_cast<double>(std::max<std::int64_t>(otherFrames, 1));
  state.counters["allocations"] = static_cast<double>(playAllocations + otherAllocations);
  state.counters["frames"] = static_cast<double>(playFrames + otherFrames);
  state.counters["music seeks"] = music.seekCount;
}
BENCHMARK(allocationsPerFrame)
    ->Name("heap allocations per frame, whole cycles")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The frame loop's part of a GIF recording, at 60 frames a second: the
// capture keys and the hand-over of every due frame (the stand-in's read-back
// fills the frame), with the heap allocations the frame loop makes meanwhile.
// The encoder works on its own thread; its allocations are not the frame's.
void recordingFrame(benchmark::State& state) {
  startGame();
  stub.existingFiles = std::set<std::string>{};
  const std::filesystem::path previous = std::filesystem::current_path();
  const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "bramblebeat_recording_benchmark";
  std::filesystem::create_directories(scratch);
  std::filesystem::current_path(scratch);
  double now = 1.0;
  startRecording(now);
  std::uint64_t frameAllocations = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    now += frameTime;
    const std::uint64_t before = allocations::counted();
    {
      const allocations::Counting counting;
      handleCaptureKeys(now);
      recordCanvas(now);
    }
    frameAllocations += allocations::counted() - before;
    ++frames;
  }
  stopRecording(now);
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(scratch);
  state.counters["allocations per frame"] =
      static_cast<double>(frameAllocations) / static_cast<double>(std::max<std::int64_t>(frames, 1));
}
BENCHMARK(recordingFrame)->Name("recording, the frame loop's part");

}  // namespace
