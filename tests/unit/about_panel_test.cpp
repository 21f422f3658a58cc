// The About panel: opened from the menu, deaf to every key but the three that
// close it, drawn at fixed positions, and back to the menu with Start highlighted.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "support/drawn_frame.h"
#include "support/game_fixture.h"

namespace {

const std::vector<std::string> panelFrame{
    "sprite 0,0 at 90,90",  // the idle character beneath
    "sprite 240,395 at 0,-8",       "sprite 420,216 at 67,22",
    "sprite 436,216 at 81,50",      "sprite 452,216 at 44,78",
    "sprite 436,79 at 81,152",      "\"Development\" at 84,16 text",
    "\"Kelvane\" at 87,26 text",    "\"Art\" at 111,44 text",
    "\"Tovrel\" at 101,54 text",    "\"Audio\" at 105,72 text",
    "\"Halvix\" at 64,82 text",     "\"Inspired by:\" at 84,100 text",
    "\"Cadenzor\" at 19,110 text",  "\"Made for:\" at 93,128 text",
    "\"Orrindale\" at 59,138 text", "\"Return\" at 99,156 highlight",
};

class AboutTest : public GameFixture {
 protected:
  // Highlights About and chooses it; the panel shows from the next frame.
  void openFromMenu() {
    frame(now_ += step, {KEY_DOWN});
    frame(now_ += step, {KEY_ENTER});
    ASSERT_TRUE(game.aboutOpen);
    ASSERT_EQ(drawnFrame().at(1), "sprite 0,395 at 0,-8") << "the choosing frame is still a menu frame";
  }

  void next(std::initializer_list<int> keys = {}, std::initializer_list<int> buttons = {}) {
    frame(now_ += step, keys, buttons);
  }

 private:
  static constexpr double step = 1.0 / 60.0;
  double now_ = 1.0;
};

TEST_F(AboutTest, OpensIgnoresOtherKeysClosesAndReturnsToStart) {
  openFromMenu();
  EXPECT_EQ(game.menuSelection, 0);

  next();
  EXPECT_EQ(drawnFrame(), panelFrame);

  for (const int key : {KEY_UP, KEY_DOWN, KEY_K, KEY_J, KEY_X, KEY_O, KEY_ESCAPE}) {
    SCOPED_TRACE(key);
    next({key});
    EXPECT_EQ(drawnFrame(), panelFrame);
    EXPECT_TRUE(game.aboutOpen);
    EXPECT_FALSE(game.optionsOpen);
    EXPECT_EQ(game.menuSelection, 0);
  }
  next({}, {MOUSE_BUTTON_LEFT, MOUSE_BUTTON_RIGHT});
  EXPECT_TRUE(game.aboutOpen);
  EXPECT_EQ(stub.count("IsMouseButtonPressed"), 0U);

  // The closing frame is still a panel frame, and Enter does not reach the menu.
  next({KEY_ENTER});
  EXPECT_EQ(drawnFrame(), panelFrame);
  EXPECT_FALSE(game.aboutOpen);
  EXPECT_EQ(game.screen, ScreenId::Title);

  next();
  const std::vector<std::string> menu = drawnFrame();
  ASSERT_EQ(menu.size(), 8U);
  EXPECT_EQ(menu[1], "sprite 0,395 at 0,-8");
  EXPECT_EQ(menu[2], "sprite 436,79 at 85,118");
  EXPECT_EQ(menu[3], "\"Start\" at 103,122 highlight");
  EXPECT_EQ(menu[4], "\"About\" at 104,132 text");
}

TEST_F(AboutTest, EachConfirmKeyCloses) {
  for (const int key : {KEY_Z, KEY_SPACE, KEY_ENTER}) {
    SCOPED_TRACE(key);
    openFromMenu();
    next({key});
    EXPECT_FALSE(game.aboutOpen);
    EXPECT_EQ(game.menuSelection, 0);
    EXPECT_EQ(game.screen, ScreenId::Title);
  }
}

}  // namespace
