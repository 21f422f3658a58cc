// The whole cycle through frameStep, as a player meets it: the title, Start,
// the slide, a play, the results dropping in, Return, and a second play that
// starts from a clean slate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/game_fixture.h"

namespace {

constexpr double frameTime = 1.0 / 60.0;

class GameCycleTest : public GameFixture {
 protected:
  // Frames every 1/60 s until the screen is `screen`; `keyAt` picks the key
  // pressed in each frame (0 for none).
  template <typename KeyAt>
  void runUntil(ScreenId screen, KeyAt keyAt, double limit = 1000.0) {
    while (game.screen != screen) {
      ASSERT_LT(now_, limit) << "never reached screen " << static_cast<int>(screen);
      now_ += frameTime;
      const int key = keyAt(now_);
      if (key != 0) {
        frame(now_, {key});
      } else {
        frame(now_);
      }
    }
  }

  void runUntil(ScreenId screen) {
    runUntil(screen, [](double) { return 0; });
  }

  void press(int key) {
    now_ += frameTime;
    frame(now_, {key});
  }

  // Presses the right key in the first frame at or after each note's time.
  int perfectPlayerKey(double now) {
    const double t = now - game.songStartTime;
    if (nextToPress_ < chartNoteCount && chartNotes[nextToPress_].time <= t) {
      const int key = chartNotes[nextToPress_].lane == 0 ? KEY_Z : KEY_X;
      ++nextToPress_;
      return key;
    }
    return 0;
  }

  // The texts drawn in this frame's faces (every text is drawn as shadow, then face).
  static std::vector<std::string> faces() {
    std::vector<std::string> texts;
    const auto drawn = stub.named("DrawTextEx");
    for (std::size_t i = 1; i < drawn.size(); i += 2) {
      texts.push_back(drawn[i].text);
    }
    return texts;
  }

  double now_ = 1.0;
  std::size_t nextToPress_ = 0;
};

TEST_F(GameCycleTest, TitleToPlayToResultsAndBackThenASecondPlay) {
  frame(now_);
  press(KEY_ENTER);
  EXPECT_EQ(game.screen, ScreenId::EnterPlay);
  const double startChosen = now_;

  runUntil(ScreenId::Play);
  EXPECT_GE(now_ - startChosen, 0.55);
  EXPECT_LT(now_ - startChosen, 0.55 + frameTime);
  EXPECT_EQ(game.songStartTime, now_);
  EXPECT_EQ(stub.count("PlayMusicStream"), 1U);

  runUntil(ScreenId::LeavePlay, [this](double now) { return perfectPlayerKey(now); });
  EXPECT_EQ(nextToPress_, chartNoteCount);
  EXPECT_EQ(stub.count("StopMusicStream"), 1U);
  EXPECT_GT(now_ - game.songStartTime, 101.2425625);
  EXPECT_EQ(game.perfectCount + game.goodCount + game.badCount, 150U);
  EXPECT_GT(game.perfectCount, 100U);

  runUntil(ScreenId::Results);
  const std::uint32_t firstPerfect = game.perfectCount;
  const std::uint32_t firstGood = game.goodCount;
  const std::uint32_t firstBad = game.badCount;
  const std::vector<std::string> shown = faces();
  const std::vector<std::string> expected{"Results",
                                          "Perfect:",
                                          "Good:",
                                          "Bad:",
                                          "Miss:",
                                          "Avg Max Error:",
                                          std::to_string(game.perfectCount),
                                          std::to_string(game.goodCount),
                                          std::to_string(game.badCount),
                                          "0",
                                          shown.size() > 10 ? shown[10] : "",
                                          "Return",
                                          "T: Timing"};
  EXPECT_EQ(shown, expected);
  ASSERT_GT(shown.size(), 10U);
  EXPECT_NE(shown[10], "0.00 ms") << "a perfect player still has frame errors";

  press(KEY_ENTER);
  EXPECT_EQ(game.screen, ScreenId::Title);
  frame(now_ += frameTime);
  EXPECT_EQ(game.menuSelection, 0);
  EXPECT_FALSE(game.aboutOpen);

  // A second play: nothing is left over from the first.
  press(KEY_SPACE);
  runUntil(ScreenId::Play);
  EXPECT_EQ(game.perfectCount + game.goodCount + game.badCount + game.hitCount, 0U);
  EXPECT_EQ(game.activeCount, 0);
  EXPECT_EQ(game.errorStats, 0.0);
  now_ += frameTime;
  frame(now_);
  for (const std::string& text : faces()) {
    ADD_FAILURE() << "no pop-up at the start of a play, saw " << text;
  }

  const std::string firstCounts =
      std::to_string(firstPerfect) + " " + std::to_string(firstGood) + " " + std::to_string(firstBad) + " 0";
  runUntil(ScreenId::Results);
  const std::vector<std::string> again = faces();
  ASSERT_EQ(again.size(), 15U);
  const std::vector<std::string> figures(again.begin() + 6, again.begin() + 11);
  EXPECT_EQ(figures, (std::vector<std::string>{"0", "0", "0", "150", "0.00 ms"}));
  // The first play was kept, and beats this one: the best row shows its counts.
  EXPECT_EQ(std::vector<std::string>(again.begin() + 11, again.begin() + 13),
            (std::vector<std::string>{"Best:", firstCounts}));
}

TEST_F(GameCycleTest, KeysOnTheWayDoNothing) {
  // Keys held down through the slide and the drop-in change nothing.
  press(KEY_ENTER);
  runUntil(ScreenId::Play, [](double) { return KEY_DOWN; });
  EXPECT_EQ(game.menuSelection, 0);
  runUntil(ScreenId::LeavePlay);
  runUntil(ScreenId::Results, [](double) { return KEY_ENTER; });
  EXPECT_EQ(game.screen, ScreenId::Results) << "a return key during the drop-in does nothing";
  press(KEY_Z);
  EXPECT_EQ(game.screen, ScreenId::Title);
}

}  // namespace
