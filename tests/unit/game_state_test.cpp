// Screen changes, the reset when a song starts, and the shape of a frame.
#include <gtest/gtest.h>

#include <vector>

#include "flow/screen_flow.h"
#include "support/game_fixture.h"

namespace {

using ScreenTest = GameFixture;

// The fields are first given values that differ from the expected ones, so the checks fail if
// entering a screen leaves them alone. Entering Title closes the about box and moves the menu back
// to its first entry; entering LeavePlay records the time passed in.
TEST_F(ScreenTest, EntryActions) {
  game.aboutOpen = true;
  game.menuSelection = 2;
  setScreen(3.0, ScreenId::Title);
  EXPECT_EQ(game.screen, ScreenId::Title);
  EXPECT_FALSE(game.aboutOpen);
  EXPECT_EQ(game.menuSelection, 0);

  setScreen(4.5, ScreenId::LeavePlay);
  EXPECT_EQ(game.leavePlayStartTime, 4.5);

  // Only the low three bits of a screen value are kept.
  setScreen(5.0, static_cast<ScreenId>(8 + 4));
  // 8 + 4 is 12, binary 1100; its low three bits are 100, or 4, which is Results.
  EXPECT_EQ(game.screen, ScreenId::Results);
  EXPECT_EQ(stub.calls.size(), 0U) << "setScreen touches no song";
}

// Fields are filled with leftovers of an earlier play, because a field already at its starting
// value would hide a missing reset.
TEST_F(ScreenTest, StartingTheSongResetsEveryPlayField) {
  game.nextNote = 150;
  game.activeCount = 3;
  game.characterState = CharacterState::Hit1;
  game.cueCursor = 17;
  game.lastPressTime = 5.0;
  game.errorStats = 0.02;
  game.badCount = game.goodCount = game.perfectCount = 4;
  game.hitCount = 12;
  game.lastJudgementTime = 3.0;
  game.lastJudgement = Grade::Good;
  game.missCursor = 99;
  game.menuSelection = 1;

  // The last argument says whether the song runs on the new screen: true starts it and resets the
  // play fields, false stops it.
  switchScreen(42.0, ScreenId::Play, true);
  // The stand-in's device has mixed nothing (no latency): the song waits for it, paused.
  EXPECT_EQ(stub.names(), (std::vector<std::string>{"SetMusicVolume", "PlayMusicStream", "PauseMusicStream"}));
  EXPECT_EQ(stub.calls[0].args[0], 1.0) << "the volume at its default, full";
  EXPECT_EQ(game.screen, ScreenId::Play);
  EXPECT_TRUE(game.songRunning);
  EXPECT_EQ(game.songStartTime, 42.0);
  EXPECT_EQ(game.nextNote, 0);
  EXPECT_EQ(game.activeCount, 0);
  EXPECT_EQ(game.characterState, CharacterState::Idle);
  EXPECT_EQ(game.characterStateTime, 42.0);
  EXPECT_EQ(game.cueCursor, 0);
  // Press times are in song time, so 0 would not do here: a press at 0.1 would fall within the
  // re-press guard of 1/6 s and be lost.
  EXPECT_EQ(game.lastPressTime, -1000000.0);
  EXPECT_EQ(game.errorStats, 0.0);
  EXPECT_EQ(game.badCount + game.goodCount + game.perfectCount + game.hitCount, 0U);
  EXPECT_EQ(game.lastJudgementTime, -1000000.0);
  EXPECT_EQ(game.missCursor, 0);
  EXPECT_EQ(game.lastJudgement, Grade::Good) << "kept, but hidden by the far-past judgement time";
  EXPECT_EQ(game.menuSelection, 1) << "not a play field";
}

TEST_F(ScreenTest, EachPlayTakesTheMusicVolumeSetLast) {
  for (const std::int16_t percent : {30, 0, 100}) {
    SCOPED_TRACE(percent);
    game.settings.musicVolumePercent = percent;
    stub.calls.clear();
    switchScreen(1.0, ScreenId::Play, true);
    const std::vector<StubCall> volume = stub.named("SetMusicVolume");
    ASSERT_EQ(volume.size(), 1U);
    // The division is done in float, as the volume is a float in raylib; 30/100 computed in double
    // would not compare equal. The second value is the song's frame count.
    EXPECT_EQ(volume[0].args, (std::vector<double>{percent / 100.0F, double(game.song.frameCount)}));
  }
}

// The figures must outlast the play so that they can still be shown afterwards; it is the next
// start that clears them.
TEST_F(ScreenTest, StoppingTheSongKeepsTheFigures) {
  switchScreen(1.0, ScreenId::Play, true);
  game.perfectCount = 7;
  game.errorStats = 0.01;
  stub.calls.clear();
  switchScreen(103.0, ScreenId::LeavePlay, false);
  EXPECT_EQ(stub.names(), std::vector<std::string>{"StopMusicStream"});
  EXPECT_FALSE(game.songRunning);
  EXPECT_EQ(game.screen, ScreenId::LeavePlay);
  EXPECT_EQ(game.leavePlayStartTime, 103.0);
  EXPECT_EQ(game.perfectCount, 7U);
  EXPECT_EQ(game.errorStats, 0.01);
}

TEST_F(ScreenTest, AwayFromPlayTheIdleFrameComesFirstAndTheMusicIsNotFed) {
  for (const ScreenId screen : {ScreenId::Title, ScreenId::EnterPlay, ScreenId::LeavePlay, ScreenId::Results}) {
    game.screen = screen;
    // With both start times at 0, the frame at 0.01 falls just after the beginning of either
    // transition.
    game.enterPlayStartTime = 0.0;
    game.leavePlayStartTime = 0.0;
    frame(0.01);
    ASSERT_FALSE(stub.calls.empty());
    const StubCall& first = stub.calls.front();
    EXPECT_EQ(first.name, "DrawTextureRec") << int(screen);
    // Texture, source rectangle of 84 by 79 at the sheet's corner, position (90, 90), then an
    // untinted white.
    EXPECT_EQ(first.args, (std::vector<double>{double(game.spriteSheet.id), 0, 0, 84, 79, 90, 90, 255, 255, 255, 255}));
    EXPECT_EQ(stub.count("UpdateMusicStream"), 0U);
  }
}

// raylib refills a music stream's buffer only when UpdateMusicStream is called, so a playing song
// needs it regularly; here it comes once, ahead of the frame's drawing.
TEST_F(ScreenTest, DuringPlayTheMusicIsFedFirst) {
  startPlay(10.0);
  frame(10.02);
  ASSERT_FALSE(stub.calls.empty());
  EXPECT_EQ(stub.calls.front().name, "UpdateMusicStream");
  EXPECT_EQ(stub.count("UpdateMusicStream"), 1U);
}

}  // namespace
