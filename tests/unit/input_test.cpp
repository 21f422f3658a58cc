// Reading the two buttons under the re-press guard and the cutoff: which lane
// a press is, what is polled, and what is lost.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "play/input.h"
#include "support/game_fixture.h"

namespace {

class PressTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    startPlay(0.0);
    stub.calls.clear();
  }

  // The press at song time t with these keys and buttons down, and the polls it made.
  static Press pressAt(double t, std::set<int> keys, std::set<int> buttons = {}) {
    stub.calls.clear();
    stub.keysPressed = std::move(keys);
    stub.mouseButtonsPressed = std::move(buttons);
    const Press press = readPress(t);
    stub.keysPressed.clear();
    stub.mouseButtonsPressed.clear();
    return press;
  }

  static std::vector<std::string> polls() {
    std::vector<std::string> result;
    for (const StubCall& c : stub.calls) {
      result.push_back(c.name + " " + std::to_string(static_cast<int>(c.args.at(0))));
    }
    return result;
  }
};

TEST_F(PressTest, PollingOrderAndTheLaneOfThePress) {
  const std::string z = "IsKeyPressed " + std::to_string(KEY_Z);
  const std::string x = "IsKeyPressed " + std::to_string(KEY_X);
  const std::string left = "IsMouseButtonPressed " + std::to_string(MOUSE_BUTTON_LEFT);
  const std::string right = "IsMouseButtonPressed " + std::to_string(MOUSE_BUTTON_RIGHT);
  struct Case {
    std::set<int> keys;
    std::set<int> buttons;
    Press expected;
    std::vector<std::string> polls;
  };
  const std::vector<Case> cases = {
      {{}, {}, Press::None, {z, left, x, right}},
      {{KEY_Z}, {}, Press::Lane0, {z, x, right}},
      {{}, {MOUSE_BUTTON_LEFT}, Press::Lane0, {z, left, x, right}},
      {{KEY_X}, {}, Press::Lane1, {z, left, x}},
      {{}, {MOUSE_BUTTON_RIGHT}, Press::Lane1, {z, left, x, right}},
      {{KEY_Z, KEY_X}, {}, Press::Lane0, {z, x}},
      {{}, {MOUSE_BUTTON_LEFT, MOUSE_BUTTON_RIGHT}, Press::Lane0, {z, left, x, right}},
      {{KEY_X}, {MOUSE_BUTTON_LEFT}, Press::Lane0, {z, left, x}},
  };
  double t = 10.0;
  for (const Case& c : cases) {
    t += 1.0;  // well clear of the guard
    game.lastPressTime = farPast;
    EXPECT_EQ(pressAt(t, c.keys, c.buttons), c.expected) << t;
    EXPECT_EQ(polls(), c.polls) << t;
    EXPECT_EQ(game.lastPressTime, c.expected == Press::None ? farPast : t) << t;
  }
}

TEST_F(PressTest, TheGuardAndTheCutoffLoseThePressWithoutPolling) {
  EXPECT_EQ(pressAt(10.0, {KEY_Z}), Press::Lane0);
  // During the guard nothing is polled and the guard is not extended.
  EXPECT_EQ(pressAt(10.1, {KEY_X}), Press::None);
  EXPECT_TRUE(stub.calls.empty());
  EXPECT_EQ(game.lastPressTime, 10.0);
  EXPECT_EQ(pressAt(10.0 + 1.0 / 6.0, {KEY_X}), Press::Lane1) << "the guard's end accepts";
  EXPECT_EQ(game.lastPressTime, 10.0 + 1.0 / 6.0);

  game.lastPressTime = farPast;
  EXPECT_EQ(pressAt(100.2, {KEY_Z}), Press::Lane0) << "before the cutoff";
  game.lastPressTime = farPast;
  EXPECT_EQ(pressAt(pressCutoff, {KEY_Z}), Press::Lane0) << "at the cutoff";
  game.lastPressTime = farPast;
  EXPECT_EQ(pressAt(100.3, {KEY_Z}), Press::None);
  EXPECT_TRUE(stub.calls.empty());
  EXPECT_EQ(game.lastPressTime, farPast);
}

TEST(PressCutoffTest, IsTheSongsEndLessOneSecond) {
  // Derived from songEndTime, and still the very same double.
  EXPECT_EQ(pressCutoff, 100.2425625);
  EXPECT_EQ(songEndTime, 101.2425625);
}

}  // namespace
