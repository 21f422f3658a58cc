// The song select's frames over a library of 1,000 song folders, through the
// recording stand-in for raylib: the cost of a frame moving the highlight up
// and down, and the file-system calls and heap allocations each one makes.
// The select reads the library and the plays once, as it opens (what that
// costs with the real raylib is song_library_benchmark's); its frames are to
// make no file call, and as every frame, no allocation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <utility>

#include "allocation_counter.h"
#include "app/frame_step.h"
#include "game_start.h"
#include "large_library.h"
#include "state/game_state.h"
#include "support/file_call_counter.h"
#include "support/raylib_stub.h"
#include "support/scratch_config.h"
#include "support/song_folders.h"

namespace {

constexpr int songFolders = 1000;

void writeLibrary() {
  for (int number = 1; number <= songFolders; ++number) {
    writeSong(large_library::folderName(number), large_library::chartOf(number, "song.ogg"));
  }
  large_library::writePlays(songsPath().parent_path() / "plays.tsv", songFolders);
}

// Down for 7 frames, Up for 3, 2 at rest: the highlight drifts down the list,
// scrolling it, and wraps from the last song to the first.
constexpr std::array<int, 12> keyCycle{KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN,
                                       KEY_DOWN, KEY_UP,   KEY_UP,   KEY_UP,   0,        0};

void selectFrame(benchmark::State& state) {
  if (!file_calls::counterWorks() || !allocations::counterWorks()) {
    state.SkipWithError("the file call or allocation counter sees nothing");
    return;
  }
  const ScratchData data;  // the library's own XDG_DATA_HOME while it runs
  writeLibrary();
  startGame();
  double now = 1.0;
  std::uint64_t openingCalls = 0;
  {
    stub.keysPressed = {KEY_ENTER};
    const file_calls::Counting counting;
    frameStep(frameTime, now);
    openingCalls = counting.calls();
    stub.keysPressed.clear();
  }
  if (!game.selectOpen || game.songs.size() != songFolders + 1) {
    state.SkipWithError("Start did not open the select on the whole library");
    return;
  }
  // Made beforehand and swapped in, so that a frame's input allocates nothing.
  std::array<std::set<int>, keyCycle.size()> keys;
  for (std::size_t i = 0; i < keyCycle.size(); ++i) {
    if (keyCycle.at(i) != 0) {
      keys.at(i).insert(keyCycle.at(i));
    }
  }
  std::uint64_t fileCalls = 0;
  std::uint64_t frameAllocations = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    std::set<int>& pressed = keys.at(static_cast<std::size_t>(frames) % keys.size());
    std::swap(stub.keysPressed, pressed);
    now += frameTime;
    const std::uint64_t allocationsBefore = allocations::counted();
    {
      const file_calls::Counting counting;
      const allocations::Counting allocating;
      frameStep(frameTime, now);
      fileCalls += counting.calls();
    }
    frameAllocations += allocations::counted() - allocationsBefore;
    std::swap(stub.keysPressed, pressed);
    ++frames;
  }
  const auto perFrame = [&](std::uint64_t count) {
    return static_cast<double>(count) / static_cast<double>(std::max<std::int64_t>(frames, 1));
  };
  state.counters["file calls per frame"] = perFrame(fileCalls);
  state.counters["allocations per frame"] = perFrame(frameAllocations);
  state.counters["songs"] = static_cast<double>(game.songs.size());
  state.counters["opening's file calls"] = static_cast<double>(openingCalls);
  game.songs.clear();
  game.selectOpen = false;
}
// Fixed iterations: the library is written once, and the highlight goes
// round the whole list several times.
BENCHMARK(selectFrame)->Name("song select frame, 1,000 songs")->Iterations(20000);

}  // namespace
