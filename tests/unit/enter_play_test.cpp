// The slide from the title into play: the offset over time, as drawn; the
// frame that starts the song; and keys that nobody reads meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/game_fixture.h"

namespace {

constexpr double titlePictureSourceY = 395;

// The y of every sprite and text face the title side drew, in order: picture,
// pointer, Start, About, Quit, version label, Options hint (the idle character
// left out).
std::vector<double> titleYs() {
  std::vector<double> ys;
  for (const StubCall& c : stub.calls) {
    if (c.name == "DrawTextureRec" && c.args[2] != 0) {
      ys.push_back(c.args[6]);
    } else if (c.name == "DrawTextEx" && c.args[8] == 255) {
      ys.push_back(c.args[2]);
    }
  }
  return ys;
}

std::vector<double> titleYsAt(int offset) {
  return {offset - 8.0, 118.0 + offset, 122.0 + offset, 132.0 + offset, 142.0 + offset, 161.0 + offset, 161.0 + offset};
}

// Start stays highlighted while the menu slides: the pointer and "Start" keep their x.
void expectStartHighlighted() {
  const std::vector<StubCall> sprites = stub.named("DrawTextureRec");
  ASSERT_EQ(sprites.size(), 3U);
  EXPECT_EQ(sprites[2].args[5], 85);
  const std::vector<StubCall> texts = stub.named("DrawTextEx");
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[1].text, "Start");
  EXPECT_EQ(texts[1].args[1], 103);
}

using EnterPlayTest = GameFixture;

// Elapsed times are exact here (the slide starts at 0), so the truncation
// and the strict bounds at 0.15 and 0.55 show.
TEST_F(EnterPlayTest, SampleOffsetsAsDrawn) {
  struct Sample {
    double t;
    int offset;
  };
  const std::vector<Sample> samples{{0.0, 0},    {0.05, 5},   {0.10, 8},    {0.15, 8},   {0.25, -3},
                                    {0.35, -39}, {0.45, -98}, {0.50, -136}, {0.55, -180}};
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.t);
    game.screen = ScreenId::EnterPlay;
    game.enterPlayStartTime = 0.0;
    frame(s.t, {KEY_ENTER, KEY_DOWN});
    EXPECT_EQ(titleYs(), titleYsAt(s.offset));
    expectStartHighlighted();
    EXPECT_EQ(stub.count("IsKeyPressed"), 0U);
  }
  EXPECT_EQ(game.screen, ScreenId::Play) << "t = 0.55 ends the slide";
}

TEST_F(EnterPlayTest, StartSlidesAwayThenPlayBeginsAtThatFramesTime) {
  frame(5.0, {KEY_ENTER});
  ASSERT_EQ(game.screen, ScreenId::EnterPlay);
  EXPECT_EQ(titleYs(), titleYsAt(0)) << "the choosing frame is not moved yet";

  // 50 frames a second, every key pressed in every frame; none is read.
  int frames = 0;
  double now = 5.0;
  int lowestPictureY = -8;
  while (game.screen == ScreenId::EnterPlay) {
    ASSERT_LT(++frames, 30);
    now = 5.0 + 0.02 * frames;
    frame(now, {KEY_UP, KEY_DOWN, KEY_J, KEY_K, KEY_Z, KEY_X, KEY_SPACE, KEY_ENTER, KEY_O, KEY_ESCAPE});
    EXPECT_EQ(stub.count("IsKeyPressed"), 0U);
    expectStartHighlighted();
    const std::vector<double> ys = titleYs();
    ASSERT_FALSE(ys.empty());
    EXPECT_GE(ys[0], -188);
    EXPECT_LE(ys[0], 0);
    lowestPictureY = std::max(lowestPictureY, static_cast<int>(ys[0]));
    EXPECT_EQ(stub.count("PlayMusicStream"), game.screen == ScreenId::Play ? 1U : 0U);
  }
  EXPECT_EQ(lowestPictureY, 0) << "the sink reaches its lowest point";

  // The 28th frame (t = 0.56) ends it: drawn at -180, song clock from that frame.
  EXPECT_EQ(frames, 28);
  EXPECT_EQ(titleYs(), titleYsAt(-180));
  EXPECT_TRUE(game.songRunning);
  EXPECT_EQ(game.songStartTime, now);
  EXPECT_EQ(game.menuSelection, 0);
  EXPECT_FALSE(game.aboutOpen);
  EXPECT_FALSE(game.optionsOpen);
  EXPECT_FALSE(game.quitRequested);

  frame(now + 0.02);
  for (const StubCall& c : stub.named("DrawTextureRec")) {
    EXPECT_NE(c.args[2], titlePictureSourceY) << "the title is gone once play runs";
  }
}

TEST_F(EnterPlayTest, OneLongFrameStartsPlayAtOnce) {
  frame(5.0, {KEY_Z});
  frame(6.0, {KEY_Z});
  EXPECT_EQ(game.screen, ScreenId::Play);
  EXPECT_TRUE(game.songRunning);
  EXPECT_EQ(game.songStartTime, 6.0);
  EXPECT_EQ(stub.count("PlayMusicStream"), 1U);
  EXPECT_EQ(stub.count("IsKeyPressed"), 0U);
  EXPECT_EQ(titleYs(), titleYsAt(-180));
}

}  // namespace
