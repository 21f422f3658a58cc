// Pads through the stand-in: which pad buttons make each action, on any
// connected pad and on none that is not; the left stick's pushes through its
// dead zone; two sources of one action in a frame; and whole plays by pad,
// one with the pad plugged in mid-song, scoring as the keys do.
#include <gtest/gtest.h>

#include <raylib.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "input/actions.h"
#include "play/play_flow.h"
#include "support/game_fixture.h"

namespace {

constexpr int padCount = GAMEPAD_BUTTON_RIGHT_THUMB + 1;

struct Case {
  Action action;
  std::vector<int> buttons;
};

const std::vector<int> leftHalf{GAMEPAD_BUTTON_LEFT_FACE_UP,   GAMEPAD_BUTTON_LEFT_FACE_RIGHT,
                                GAMEPAD_BUTTON_LEFT_FACE_DOWN, GAMEPAD_BUTTON_LEFT_FACE_LEFT,
                                GAMEPAD_BUTTON_LEFT_TRIGGER_1, GAMEPAD_BUTTON_LEFT_TRIGGER_2};
const std::vector<int> rightHalf{GAMEPAD_BUTTON_RIGHT_FACE_UP,   GAMEPAD_BUTTON_RIGHT_FACE_RIGHT,
                                 GAMEPAD_BUTTON_RIGHT_FACE_DOWN, GAMEPAD_BUTTON_RIGHT_FACE_LEFT,
                                 GAMEPAD_BUTTON_RIGHT_TRIGGER_1, GAMEPAD_BUTTON_RIGHT_TRIGGER_2};

std::vector<int> both() {
  std::vector<int> all = leftHalf;
  all.insert(all.end(), rightHalf.begin(), rightHalf.end());
  return all;
}

const std::vector<Case> table{
    {Action::Lane0, leftHalf},
    {Action::Lane1, rightHalf},
    {Action::Tap, both()},
    {Action::Up, {GAMEPAD_BUTTON_LEFT_FACE_UP}},
    {Action::Down, {GAMEPAD_BUTTON_LEFT_FACE_DOWN}},
    {Action::Confirm, {GAMEPAD_BUTTON_RIGHT_FACE_DOWN, GAMEPAD_BUTTON_MIDDLE_RIGHT}},
    {Action::Back, {GAMEPAD_BUTTON_RIGHT_FACE_RIGHT}},
    {Action::Left, {GAMEPAD_BUTTON_LEFT_FACE_LEFT}},
    {Action::Right, {GAMEPAD_BUTTON_LEFT_FACE_RIGHT}},
    {Action::Options, {}},
    {Action::Pause, {GAMEPAD_BUTTON_MIDDLE_RIGHT, GAMEPAD_BUTTON_MIDDLE_LEFT}},
    {Action::Resume, {GAMEPAD_BUTTON_RIGHT_FACE_RIGHT}},
    {Action::Timing, {GAMEPAD_BUTTON_LEFT_FACE_RIGHT}},
    {Action::Accept, {GAMEPAD_BUTTON_RIGHT_FACE_DOWN}},
};

class PadTest : public GameFixture {};

TEST_F(PadTest, EachPadButtonMakesExactlyItsActionsOnAnyConnectedPad) {
  ASSERT_EQ(table.size(), actionCount);
  for (const Case& c : table) {
    for (int button = 1; button < padCount; ++button) {
      SCOPED_TRACE("action " + std::to_string(static_cast<int>(c.action)) + ", button " + std::to_string(button));
      const bool bound = std::find(c.buttons.begin(), c.buttons.end(), button) != c.buttons.end();
      resetStub();
      stub.gamepadsAvailable = {2};
      stub.gamepadButtonsPressed = {{2, button}, {0, button}};  // pad 0 is not connected
      EXPECT_EQ(actionPressed(c.action), bound);
      for (const StubCall& call : stub.named("IsGamepadButtonPressed")) {
        EXPECT_EQ(call.args.at(0), 2.0) << "a pad that is not connected was asked";
      }
      // Held: not pressed again, but held (a value's D-pad repeats).
      resetStub();
      stub.gamepadsAvailable = {2};
      stub.gamepadButtonsDown = {{2, button}};
      EXPECT_FALSE(actionPressed(c.action));
      EXPECT_EQ(actionHeld(c.action), bound);
    }
  }
}

TEST_F(PadTest, TheLeftStickMovesOncePerPushThroughItsDeadZone) {
  struct StickCase {
    const char* what;
    std::vector<float> y;  // the stick frame by frame; NAN: the pad not connected
    std::string moves;     // per frame: U up, D down, . nothing
  };
  const std::vector<StickCase> cases{
      {"held down", {0.0F, 0.8F, 0.8F, 1.0F}, ".D.."},
      {"held up", {-0.9F, -0.9F}, "U."},
      {"inside the dead zone", {0.2F, 0.45F, -0.45F}, "..."},
      {"wavering near the edge", {0.6F, 0.4F, 0.6F, 0.35F}, "D..."},
      {"let go and pushed again", {0.6F, 0.1F, 0.6F}, "D.D"},
      {"flicked across", {-0.7F, 0.7F}, "UD"},
      {"plugged in pushed", {NAN, NAN, 0.9F, 0.9F}, "..D."},
      {"unplugged and plugged in again pushed", {0.9F, NAN, 0.9F}, "D.D"},
  };
  for (const StickCase& c : cases) {
    SCOPED_TRACE(c.what);
    game.stickHeld = {};
    std::string moves;
    for (const float y : c.y) {
      stub.gamepadsAvailable.clear();
      if (!std::isnan(y)) {
        stub.gamepadsAvailable = {1};
        stub.gamepadAxes[{1, GAMEPAD_AXIS_LEFT_Y}] = y;
      }
      readInputFrame();
      const bool up = actionPressed(Action::Up);
      const bool down = actionPressed(Action::Down);
      moves += up ? (down ? '!' : 'U') : (down ? 'D' : '.');
    }
    EXPECT_EQ(moves, c.moves);
  }
}

TEST_F(PadTest, TwoSourcesOfOneActionInAFrameMoveTheMenuOnce) {
  stub.gamepadsAvailable = {0, 3};
  stub.gamepadButtonsPressed = {{0, GAMEPAD_BUTTON_LEFT_FACE_DOWN}, {3, GAMEPAD_BUTTON_LEFT_FACE_DOWN}};
  stub.gamepadAxes[{3, GAMEPAD_AXIS_LEFT_Y}] = 1.0F;
  frame(1.0, {KEY_DOWN});
  EXPECT_EQ(game.menuSelection, 1);
}

class PadPlayTest : public GameFixture {
 protected:
  // Frames at 60 a second through the whole song; in the frame each note
  // falls due, `press` sets up its lane's button and gives the key to press
  // with it, or 0.
  template <typename Press>
  std::vector<double> playAll(Press press) {
    startPlay(0.0);
    std::size_t nextToPress = 0;
    for (int k = 1; game.screen == ScreenId::Play; ++k) {
      const double t = k / 60.0;
      const std::size_t pending = firstNoteAfter(nextToPress, t);
      stub.gamepadButtonsPressed.clear();
      const int key = pending > nextToPress ? press(t, chartNotes[pending - 1].lane) : 0;
      nextToPress = pending;
      if (key != 0) {
        frame(t, {key});
      } else {
        frame(t);
      }
    }
    return {double(game.perfectCount), double(game.goodCount), double(game.badCount), game.errorStats};
  }
};

}  // namespace

TEST_F(PadPlayTest, AWholePlayByPadScoresAsTheKeysDo) {
  // Keys: Z or X in the frame each note falls due.
  const auto keys = playAll([](double, std::uint8_t lane) { return lane == 0 ? KEY_Z : KEY_X; });
  // The keys' play, but with every button of each half of the pad in turn.
  stub.gamepadsAvailable = {1};
  std::size_t turn = 0;
  const auto pad = playAll([&](double, std::uint8_t lane) {
    const std::vector<int>& half = lane == 0 ? leftHalf : rightHalf;
    stub.gamepadButtonsPressed = {{1, half[turn++ % half.size()]}};
    return 0;
  });
  EXPECT_EQ(keys.at(0), 150.0);
  EXPECT_EQ(pad, keys);
}

TEST_F(PadPlayTest, APadPluggedInMidSongPlaysFromThen) {
  constexpr double pluggedAt = 50.0;
  std::uint32_t after = 0;
  for (const Note& note : chartNotes) {
    after += note.time >= pluggedAt ? 1U : 0U;
  }
  playAll([&](double t, std::uint8_t lane) {
    if (t >= pluggedAt) {
      stub.gamepadsAvailable = {0};
    }
    stub.gamepadButtonsPressed = {{0, lane == 0 ? GAMEPAD_BUTTON_LEFT_TRIGGER_2 : GAMEPAD_BUTTON_RIGHT_FACE_DOWN}};
    return 0;
  });
  ASSERT_GT(after, 0U);
  ASSERT_LT(after, chartNoteCount);
  EXPECT_EQ(game.perfectCount, after);
  EXPECT_EQ(game.goodCount + game.badCount, 0U);
}
