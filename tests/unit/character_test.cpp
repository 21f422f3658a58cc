// The character's state machine: cues while idle or ready, the Passed state of
// an unanswered cue, and the end of timed states.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "play/character.h"
#include "play/judgement.h"
#include "support/game_fixture.h"

namespace {

constexpr double above(double v) { return std::nextafter(v, std::numeric_limits<double>::infinity()); }

class CharacterTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    startPlayWithNotes({{5.0, 0}, {5.2, 1}, {8.0, 1}});
  }
};

TEST_F(CharacterTest, CuesAreGivenWhileIdleOrReady) {
  giveCues(4.5);
  EXPECT_EQ(game.characterState, CharacterState::Idle);
  giveCues(4.6);  // 5.0 - 0.4
  EXPECT_EQ(game.characterState, CharacterState::Ready0);
  EXPECT_EQ(game.characterStateTime, 4.6);
  EXPECT_EQ(game.cueCursor, 1);
  // Already ready: the next cue replaces it.
  giveCues(4.8);
  EXPECT_EQ(game.characterState, CharacterState::Ready1);
  EXPECT_EQ(game.cueCursor, 2);

  // During a press animation cues wait, then all that are due come at once.
  game.characterState = CharacterState::Hit1;
  game.characterStateTime = 7.3;
  giveCues(7.7);
  EXPECT_EQ(game.cueCursor, 2);
  game.characterState = CharacterState::Idle;
  giveCues(7.7);
  EXPECT_EQ(game.characterState, CharacterState::Ready1);
  EXPECT_EQ(game.cueCursor, 3);
}

TEST_F(CharacterTest, AnUnansweredCueNeedsBothThePassedNoteAndTheFullReadyAnimation) {
  struct Case {
    double noteTime;
    double readySince;
    double t;
    bool passed;
  };
  const double noteEnd = 5.0 + 1.0 / 15.0;
  const std::vector<Case> cases = {
      {5.0, 4.6, noteEnd, false},        // the note's Bad window is still open
      {5.0, 4.6, above(noteEnd), true},  // both conditions met
      {-1.0, 0.0, 0.1, false},           // ready for only 0.1 s
      {-1.0, 0.0, 0.15, false},          // 0.15 falls short of 3 x 0.05 = 0.15000000000000002
      {-1.0, 0.0, 3.0 * 0.05, true},     // ready long enough
  };
  for (const Case& c : cases) {
    game.chart[0].time = c.noteTime;
    game.cueCursor = 1;
    game.characterState = CharacterState::Ready0;
    game.characterStateTime = c.readySince;
    checkUnansweredCue(c.t);
    EXPECT_EQ(game.characterState, c.passed ? CharacterState::Passed0 : CharacterState::Ready0) << c.t;
    EXPECT_EQ(game.characterStateTime, c.passed ? c.t : c.readySince) << c.t;
  }
  game.cueCursor = 2;
  game.characterState = CharacterState::Ready1;
  game.characterStateTime = 5.0;
  checkUnansweredCue(5.4);
  EXPECT_EQ(game.characterState, CharacterState::Passed1);

  // Other states are left alone.
  game.characterState = CharacterState::Hit0;
  checkUnansweredCue(9.0);
  EXPECT_EQ(game.characterState, CharacterState::Hit0);
}

TEST_F(CharacterTest, TimedStatesRunOutAfterTheirFramesAndReadyHolds) {
  struct Case {
    CharacterState state;
    double duration;
  };
  const std::vector<Case> cases = {
      {CharacterState::Passed0, 0.05}, {CharacterState::Hit0, 0.25},    {CharacterState::Whiff0, 0.25},
      {CharacterState::Cross0, 0.35},  {CharacterState::Passed1, 0.05}, {CharacterState::Hit1, 0.45},
      {CharacterState::Whiff1, 0.45},  {CharacterState::Cross1, 0.45},
  };
  for (const Case& c : cases) {
    game.characterState = c.state;
    game.characterStateTime = 2.0;
    expireCharacterState(2.0 + c.duration - 1e-9);
    EXPECT_EQ(game.characterState, c.state) << int(c.state);
    expireCharacterState(2.0 + c.duration + 0.2);
    EXPECT_EQ(game.characterState, CharacterState::Idle) << int(c.state);
    // The idle time counts from the animation's end, not from the late frame.
    EXPECT_NEAR(game.characterStateTime, 2.0 + c.duration, 1e-12) << int(c.state);
  }
  for (const CharacterState ready : {CharacterState::Ready0, CharacterState::Ready1}) {
    game.characterState = ready;
    game.characterStateTime = 2.0;
    expireCharacterState(60.0);
    EXPECT_EQ(game.characterState, ready);
    EXPECT_EQ(game.characterStateTime, 2.0);
  }
}

}  // namespace
