// The input layer: which buttons make each action, the order they are asked
// in, and that the asking stops at the first one down.
#include <gtest/gtest.h>

#include <raylib.h>

#include <string>
#include <vector>

#include "input/actions.h"
#include "support/raylib_stub.h"

namespace {

// `code` is a KEY_ value or a MOUSE_BUTTON_ value, and the two ranges are separate, so `mouse`
// decides which of the stub's sets the code goes into and which raylib function is expected to ask
// for it.
struct Source {
  bool mouse;
  int code;
};

struct Case {
  Action action;
  std::vector<Source> buttons;  // in the order they are asked
};

// None has no row, and the number of rows must equal actionCount. The order inside a row is
// compared exactly, so swapping two buttons fails the test. A button may serve several rows: KEY_Z
// is in Lane0, Tap, Confirm and Accept.
const std::vector<Case> table{
    {Action::Lane0, {{false, KEY_Z}, {true, MOUSE_BUTTON_LEFT}}},
    {Action::Lane1, {{false, KEY_X}, {true, MOUSE_BUTTON_RIGHT}}},
    {Action::Tap, {{false, KEY_Z}, {false, KEY_X}, {true, MOUSE_BUTTON_LEFT}, {true, MOUSE_BUTTON_RIGHT}}},
    {Action::Up, {{false, KEY_UP}, {false, KEY_K}}},
    {Action::Down, {{false, KEY_DOWN}, {false, KEY_J}}},
    {Action::Confirm, {{false, KEY_Z}, {false, KEY_SPACE}, {false, KEY_ENTER}}},
    {Action::Back, {{false, KEY_ESCAPE}}},
    {Action::Left, {{false, KEY_LEFT}}},
    {Action::Right, {{false, KEY_RIGHT}}},
    {Action::Options, {{false, KEY_O}}},
    {Action::Pause, {{false, KEY_ESCAPE}, {false, KEY_P}}},
    {Action::Resume, {{false, KEY_ESCAPE}, {false, KEY_P}}},
    {Action::Timing, {{false, KEY_T}}},
    {Action::Accept, {{false, KEY_Z}, {false, KEY_ENTER}}},
};

std::string poll(const char* name, Source s) { return std::string(name) + " " + std::to_string(s.code); }

// Writes each recorded call in the form poll() gives the expected ones. No call is filtered out,
// so an unexpected raylib call also breaks the comparison.
std::vector<std::string> polls() {
  std::vector<std::string> result;
  for (const StubCall& c : stub.calls) result.push_back(c.name + " " + std::to_string(static_cast<int>(c.args.at(0))));
  return result;
}

class ActionsTest : public ::testing::Test {
 protected:
  void SetUp() override { resetStub(); }
};

TEST_F(ActionsTest, EachButtonMakesItsActionAndTheAskingStopsAtTheFirstDown) {
  ASSERT_EQ(table.size(), actionCount) << "an action is missing from the table";
  for (const Case& c : table) {
    SCOPED_TRACE(static_cast<int>(c.action));
    // Nothing down: every button asked, in order.
    stub.calls.clear();
    EXPECT_FALSE(actionPressed(c.action));
    std::vector<std::string> all;
    for (const Source s : c.buttons) all.push_back(poll(s.mouse ? "IsMouseButtonPressed" : "IsKeyPressed", s));
    EXPECT_EQ(polls(), all);
    // Each button alone: the action, and nothing asked after that button.
    for (std::size_t i = 0; i < c.buttons.size(); ++i) {
      // Clears the button set for the previous turn as well as the recorded calls. Left in, an
      // earlier button would answer first and end the asking too soon.
      resetStub();
      const Source s = c.buttons[i];
      (s.mouse ? stub.mouseButtonsPressed : stub.keysPressed).insert(s.code);
      EXPECT_TRUE(actionPressed(c.action)) << poll("button", s);
      // The first i + 1 entries of the full order. For Confirm with i = 1, Space is down, so Z and
      // Space are asked and Enter is not.
      EXPECT_EQ(polls(), std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(i) + 1));
      // Held, it is not pressed again, but it is held.
      resetStub();
      (s.mouse ? stub.mouseButtonsDown : stub.keysDown).insert(s.code);
      EXPECT_FALSE(actionPressed(c.action));
      EXPECT_TRUE(actionHeld(c.action));
    }
  }
}

// Buttons are pressed and held on purpose, so the false answers come from None itself and not from
// an idle stub.
TEST_F(ActionsTest, NoActionAsksNothing) {
  stub.keysPressed = {KEY_Z, KEY_ESCAPE};
  stub.keysDown = {KEY_Z, KEY_LEFT};
  EXPECT_FALSE(actionPressed(Action::None));
  EXPECT_FALSE(actionHeld(Action::None));
  EXPECT_TRUE(stub.calls.empty());
}

// Lane1 is made by X, and Confirm by Space once Z is found up. Neither button is in the rows of
// Lane0 or Back.
TEST_F(ActionsTest, AButtonOfAnotherActionDoesNotCount) {
  stub.keysPressed = {KEY_X, KEY_SPACE};
  stub.mouseButtonsPressed = {MOUSE_BUTTON_RIGHT};
  EXPECT_FALSE(actionPressed(Action::Lane0));
  EXPECT_FALSE(actionPressed(Action::Back));
  EXPECT_TRUE(actionPressed(Action::Lane1));
  EXPECT_TRUE(actionPressed(Action::Confirm));
}

}  // namespace
