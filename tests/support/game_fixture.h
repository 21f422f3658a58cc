// A test fixture that puts the game in the state start-up leaves it in (assets
// loaded through the recording stand-in, chart built, Title current) and runs
// frames with a scripted clock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <memory>

#include "app/assets.h"
#include "app/frame_step.h"
#include "app/game_loop.h"
#include "flow/screen_flow.h"
#include "songs/built_in_chart.h"
#include "songs/chart_storage.h"
#include "state/game_state.h"
#include "support/raylib_stub.h"
#include "support/scratch_config.h"

class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A test that starts afresh within itself (a table of cases) calls this
    // again: the chart of the start before goes first.
    if (game.chart != nullptr) {
      releaseChart();
    }
    data_.reset();  // the one before goes first: it puts back the variable it found
    data_ = std::make_unique<ScratchData>();
    resetStub();
    game = GameState{};
    chartAllocator = std::calloc;
    game.screen = ScreenId::Title;
    loadAssets();
    ASSERT_EQ(buildChart(), GameError::None);
    stub.calls.clear();
  }

  void TearDown() override {
    releaseChart();
    data_.reset();
  }

  // One frame at `now`, with `keys` newly pressed in it; dt is 0 on the first
  // frame and the difference to the previous frame's now afterwards.
  void frame(double now, std::initializer_list<int> keys = {}, std::initializer_list<int> buttons = {}) {
    stub.keysPressed = keys;
    stub.mouseButtonsPressed = buttons;
    stub.calls.clear();
    frameStep(clock_.tick(now), now);
    stub.keysPressed.clear();
    stub.mouseButtonsPressed.clear();
  }

  // One frame at `now` with whatever input the test put in the stand-in (keys,
  // buttons, pads, touches); the presses are let go after it.
  void frameWithInput(double now) {
    stub.calls.clear();
    frameStep(clock_.tick(now), now);
    stub.keysPressed.clear();
    stub.mouseButtonsPressed.clear();
    stub.gamepadButtonsPressed.clear();
    stub.touches.clear();
  }

  // The first chart note after `from` whose time is still to come at song time t.
  static std::size_t firstNoteAfter(std::size_t from, double t) {
    while (from < chartNoteCount && chartNotes[from].time <= t) {
      ++from;
    }
    return from;
  }

  // Starts a play at `now` as the end of the title's slide does.
  void startPlay(double now) {
    switchScreen(now, ScreenId::Play, true);
    clock_.tick(now);
  }

  // A play started at 0 whose first chart notes are `notes`.
  void startPlayWithNotes(std::initializer_list<Note> notes) {
    startPlay(0.0);
    std::copy(notes.begin(), notes.end(), game.chart);
  }

 private:
  FrameClock clock_;
  std::unique_ptr<ScratchData> data_;
};
