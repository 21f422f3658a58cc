// Judging a press: the grade windows and frameError as one table, several notes
// in reach, wrong lanes, the running mean; and the sweep of missed notes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "play/judgement.h"
#include "play/note_intake.h"
#include "support/game_fixture.h"

namespace {

// The next larger double. Pairs such as 1/60 and above(1/60) show that a window's edge still
// belongs to it while the smallest step beyond does not; negating the result does the same for
// early presses.
constexpr double above(double v) { return std::nextafter(v, std::numeric_limits<double>::infinity()); }

// Works on the global game state: a test places entries in the active list by hand, calls
// judgePress or sweepMissedNotes directly with a chosen song time and frame length, and then reads
// the state they leave. No frame runs, so nothing else moves the notes.
class JudgementTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // Notes 0 and 1 at song time 0 and 10, lanes 0 and 1: time 0 keeps the window
    // edges exact.
    startPlayWithNotes({{0.0, 0}, {10.0, 1}});
  }

  // Appends to the end of the active list, and that position is the order in which judgePress
  // visits the entries. The note's time is read from the chart now, so a test that changes a note
  // must do so before adding it. The index is not checked against the list's capacity.
  static void addEntry(std::uint16_t noteIndex, ActiveNoteState state = ActiveNoteState::Incoming) {
    game.activeNotes[game.activeCount] =
        ActiveNote{game.chart[noteIndex].time - lookAhead, 0.5F, 0.5F, noteIndex, state};
    ++game.activeCount;
  }
};

// What a press can lead to, finer than Grade: WrongLane and OutOfReach are no grades and are told
// apart by the state they leave behind.
enum class Outcome : std::uint8_t { Perfect, Good, Bad, WrongLane, OutOfReach };

TEST_F(JudgementTest, WindowsAndFrameErrorTable) {
  struct Case {
    double dt;
    double offset;  // t minus the note's time
    Press press;
    Outcome outcome;
    double frameError;
  };
  // Names the zero mean expected where no graded hit is counted.
  const double noFrameError = 0.0;
  // The press is taken to lie mid-frame, at t - dt/2, and each window (1/60, 1/30, 1/15) grows by
  // dt/2. The frameError is the distance from mid-frame plus dt/2, the worst case within the
  // frame. For dt 0.02 and offset -0.04 the distance is |-0.04 - 0.01| = 0.05, beyond 0.043333 but
  // within 0.076667, so Bad, with frameError 0.05 + 0.01 = 0.06.
  const std::vector<Case> cases = {
      {0.0, 0.0, Press::Lane0, Outcome::Perfect, 0.0},
      {0.0, 1.0 / 60.0, Press::Lane0, Outcome::Perfect, 1.0 / 60.0},
      {0.0, above(1.0 / 60.0), Press::Lane0, Outcome::Good, above(1.0 / 60.0)},
      {0.0, -1.0 / 30.0, Press::Lane0, Outcome::Good, 1.0 / 30.0},
      {0.0, -above(1.0 / 30.0), Press::Lane0, Outcome::Bad, above(1.0 / 30.0)},
      {0.0, 1.0 / 15.0, Press::Lane0, Outcome::Bad, 1.0 / 15.0},
      {0.0, -1.0 / 15.0, Press::Lane0, Outcome::Bad, 1.0 / 15.0},
      {0.0, above(1.0 / 15.0), Press::Lane0, Outcome::OutOfReach, noFrameError},
      {0.0, -above(1.0 / 15.0), Press::Lane0, Outcome::OutOfReach, noFrameError},
      // dt = 0.02: the windows 0.026667, 0.043333 and 0.076667 around t - 0.01.
      {0.02, 0.0, Press::Lane0, Outcome::Perfect, 0.02},
      {0.02, 0.035, Press::Lane0, Outcome::Perfect, 0.035},
      {0.02, 0.04, Press::Lane0, Outcome::Good, 0.04},
      {0.02, -0.04, Press::Lane0, Outcome::Bad, 0.06},
      {0.02, 0.08, Press::Lane0, Outcome::Bad, 0.08},
      {0.02, -0.06, Press::Lane0, Outcome::Bad, 0.08},
      {0.02, -0.07, Press::Lane0, Outcome::OutOfReach, noFrameError},
      {0.02, 0.09, Press::Lane0, Outcome::OutOfReach, noFrameError},
      // A long frame widens every window by half of it.
      {0.5, 0.26, Press::Lane0, Outcome::Perfect, 0.26},
      {0.5, 0.525, Press::Lane0, Outcome::Good, 0.525},
      {0.5, -0.05, Press::Lane0, Outcome::Bad, 0.55},
      {0.5, 0.6, Press::Lane0, Outcome::OutOfReach, noFrameError},
      // The wrong button on a note in reach uses it up; out of reach it is a whiff.
      {0.0, 0.0, Press::Lane1, Outcome::WrongLane, noFrameError},
      {0.02, 0.07, Press::Lane1, Outcome::WrongLane, noFrameError},
      {0.0, above(1.0 / 15.0), Press::Lane1, Outcome::OutOfReach, noFrameError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dt " << c.dt << " offset " << c.offset << " press " << int(c.press));
    // Starting a play anew empties the list and clears the counts and the mean, so each case is
    // the first hit of its play and its entry sits in slot 0.
    startPlay(0.0);
    // Starting a play does not reset this field. With a known value in it, a whiff that must leave
    // it alone differs from a wrong lane, which must empty it.
    game.lastJudgement = Grade::Perfect;
    addEntry(0);
    const double t = c.offset;  // the note is at time 0
    judgePress(t, c.dt, c.press);

    const bool lane0 = c.press == Press::Lane0;
    const ActiveNote& entry = game.activeNotes[0];
    if (c.outcome == Outcome::OutOfReach) {
      EXPECT_EQ(entry.state, ActiveNoteState::Incoming);
      EXPECT_EQ(game.lastJudgementTime, farPast);
      EXPECT_EQ(game.missCursor, 0);
      EXPECT_EQ(game.characterState, lane0 ? CharacterState::Whiff0 : CharacterState::Whiff1);
    } else {
      // The struck state follows the button pressed, not the note's lane.
      EXPECT_EQ(entry.state, lane0 ? ActiveNoteState::Struck0 : ActiveNoteState::Struck1);
      EXPECT_EQ(entry.phaseTime, t);
      EXPECT_EQ(game.lastJudgementTime, t);
      // One past the judged note, so that the sweep does not report it as missed later, even after
      // a wrong button.
      EXPECT_EQ(game.missCursor, 1);
      EXPECT_EQ(game.characterState, lane0 ? CharacterState::Hit0 : CharacterState::Cross1);
    }
    EXPECT_EQ(game.characterStateTime, t);

    const std::uint32_t expectedPerfect = c.outcome == Outcome::Perfect ? 1 : 0;
    const std::uint32_t expectedGood = c.outcome == Outcome::Good ? 1 : 0;
    const std::uint32_t expectedBad = c.outcome == Outcome::Bad ? 1 : 0;
    EXPECT_EQ(game.perfectCount, expectedPerfect);
    EXPECT_EQ(game.goodCount, expectedGood);
    EXPECT_EQ(game.badCount, expectedBad);
    // Only graded hits count: a wrong lane uses the note up but adds to no counter.
    EXPECT_EQ(game.hitCount, expectedPerfect + expectedGood + expectedBad);
    switch (c.outcome) {
      case Outcome::Perfect:
        EXPECT_EQ(game.lastJudgement, Grade::Perfect);
        break;
      case Outcome::Good:
        EXPECT_EQ(game.lastJudgement, Grade::Good);
        break;
      case Outcome::Bad:
        EXPECT_EQ(game.lastJudgement, Grade::Bad);
        break;
      case Outcome::WrongLane:
        EXPECT_EQ(game.lastJudgement, std::nullopt);
        break;
      case Outcome::OutOfReach:
        EXPECT_EQ(game.lastJudgement, Grade::Perfect) << "untouched";
        break;
    }
    // The first graded hit sets the mean to its own frameError.
    EXPECT_NEAR(game.errorStats, c.frameError, 1e-12);
  }
}

// All four notes lie within 1/15 s of the press at 1.01, so what sets them apart is state, lane
// and distance: note 1 is 0.02 off (Good), note 3 already struck, note 2 in the other lane, and
// note 0 is 0.01 off (Perfect).
TEST_F(JudgementTest, OnePressJudgesEveryUnjudgedNoteInReachInListOrder) {
  game.chart[0] = Note{1.0, 0};
  game.chart[1] = Note{1.03, 0};
  game.chart[2] = Note{1.05, 1};
  game.chart[3] = Note{1.0, 1};
  // List order: 1, 3 (already struck), 2, 0.
  addEntry(1);
  addEntry(3, ActiveNoteState::Struck1);
  addEntry(2);
  addEntry(0);
  judgePress(1.01, 0.0, Press::Lane0);
  EXPECT_EQ(game.perfectCount, 1U);  // note 0
  EXPECT_EQ(game.goodCount, 1U);     // note 1
  EXPECT_EQ(game.hitCount, 2U);
  EXPECT_EQ(game.activeNotes[0].state, ActiveNoteState::Struck0);
  EXPECT_EQ(game.activeNotes[1].state, ActiveNoteState::Struck1) << "a struck note is not judged again";
  // The phase time is still the one addEntry gave it, which shows that the entry was skipped
  // rather than struck a second time.
  EXPECT_EQ(game.activeNotes[1].phaseTime, game.chart[3].time - lookAhead);
  EXPECT_EQ(game.activeNotes[2].state, ActiveNoteState::Struck0) << "wrong lane, used up";
  EXPECT_EQ(game.activeNotes[3].state, ActiveNoteState::Struck0);
  // The last judged in list order decides the pop-up and the reaction.
  EXPECT_EQ(game.lastJudgement, Grade::Perfect);
  EXPECT_EQ(game.characterState, CharacterState::Hit0);
  // Note 0 is judged last, after note 2 has moved the cursor to 3, so the cursor must keep its
  // maximum and not fall back to 1.
  EXPECT_EQ(game.missCursor, 3) << "the largest judged index plus one";
  // The wrong-lane note contributes no error and does not enter the divisor.
  EXPECT_NEAR(game.errorStats, (0.02 + 0.01) / 2.0, 1e-12);

  // A second press reaches only struck notes: a whiff, nothing counted.
  judgePress(1.2, 0.0, Press::Lane1);
  EXPECT_EQ(game.hitCount, 2U);
  EXPECT_EQ(game.characterState, CharacterState::Whiff1);
  // A whiff changes the character but leaves the pop-up of the earlier hit and its time as they
  // were.
  EXPECT_EQ(game.lastJudgementTime, 1.01);
}

// The digit in the reaction and in the struck state is the button; Hit or Cross tells whether the
// note's lane matched it.
TEST_F(JudgementTest, ReactionsByPressAndLane) {
  struct Case {
    Press press;
    std::uint8_t lane;
    CharacterState reaction;
    ActiveNoteState struck;
  };
  const std::vector<Case> cases = {
      {Press::Lane0, 0, CharacterState::Hit0, ActiveNoteState::Struck0},
      {Press::Lane0, 1, CharacterState::Cross0, ActiveNoteState::Struck0},
      {Press::Lane1, 1, CharacterState::Hit1, ActiveNoteState::Struck1},
      {Press::Lane1, 0, CharacterState::Cross1, ActiveNoteState::Struck1},
  };
  for (const Case& c : cases) {
    startPlay(0.0);
    game.characterState = CharacterState::Hit1;  // replaced mid-animation
    game.chart[0] = Note{2.0, c.lane};
    // Comes after the chart is changed, because the entry takes its time from the note.
    addEntry(0);
    judgePress(2.0, 0.0, c.press);
    EXPECT_EQ(game.characterState, c.reaction);
    EXPECT_EQ(game.activeNotes[0].state, c.struck);
    EXPECT_EQ(game.hitCount, c.reaction == CharacterState::Hit0 || c.reaction == CharacterState::Hit1 ? 1U : 0U);
  }
  // With no live entries a press still shows the whiff.
  startPlay(0.0);
  judgePress(3.0, 0.0, Press::Lane0);
  EXPECT_EQ(game.characterState, CharacterState::Whiff0);
  EXPECT_EQ(game.characterStateTime, 3.0);
}

TEST_F(JudgementTest, RunningMeanOfTheErrors) {
  for (const double error : {0.01, 0.02, 0.03}) {
    // One entry is added per pass and none is removed, so the list's length doubles as the next
    // note index.
    const auto index = static_cast<std::uint16_t>(game.activeCount);
    // The notes are 10 s apart, so each press reaches only its own note.
    game.chart[index] = Note{10.0 * (index + 1), 0};
    addEntry(index);
    // With dt 0 nothing is added for the frame, so the error counted is exactly the offset.
    judgePress(game.chart[index].time + error, 0.0, Press::Lane0);
  }
  EXPECT_EQ(game.hitCount, 3U);
  // The mean goes 0.01, then 0.015, then 0.02, updated from the previous mean and the hit count.
  EXPECT_NEAR(game.errorStats, 0.02, 1e-12);
  EXPECT_EQ(game.perfectCount, 1U);
  EXPECT_EQ(game.goodCount, 2U) << "0.02 and 0.03 lie beyond the Perfect window";
}

TEST_F(JudgementTest, SweepRaisesMissOnceTheBadWindowHasClosed) {
  addEntry(0);
  game.lastJudgement = Grade::Good;
  const double dt = 0.02;
  // judgePress accepts a note while t - dt/2 is at most 1/15 + dt/2 after it, that is up to t =
  // 1/15 + dt, here 0.086667. A sweep at or before this time would take away a note that can still
  // be hit.
  const double edge = (0.0 + 1.0 / 15.0) + dt;
  sweepMissedNotes(edge, dt);
  EXPECT_EQ(game.missCursor, 0);
  EXPECT_EQ(game.lastJudgementTime, farPast);
  // The comparison is strict: at the edge the note stays open, and one double later it is missed.
  sweepMissedNotes(above(edge), dt);
  EXPECT_EQ(game.missCursor, 1);
  // An empty grade stands for a miss, the same value that a wrong lane leaves.
  EXPECT_EQ(game.lastJudgement, std::nullopt);
  EXPECT_EQ(game.lastJudgementTime, above(edge));
  EXPECT_EQ(game.activeNotes[0].state, ActiveNoteState::Incoming) << "the entry flies on";
  // A miss shows only in the cursor and the pop-up; no counter goes up.
  EXPECT_EQ(game.hitCount + game.badCount, 0U);

  // One long frame sweeps every note it passed; the sweep stops at the chart's end.
  for (std::size_t i = 1; i < chartNoteCount; ++i) {
    // Note 0 has already been swept, so the rest get times one second apart: 11, 12, 13 and so on.
    game.chart[i] = Note{10.0 + static_cast<double>(i), 0};
  }
  // Swept are the notes before 15.1 - 0.1 - 1/15 = 14.93, so note 4 at 14 goes and note 5 at 15
  // stays, leaving the cursor at 5.
  sweepMissedNotes(15.1, 0.1);
  EXPECT_EQ(game.missCursor, 5) << "notes at 11 to 14 s";
  // Every note is long past by now, so only the bound on the chart's length stops the cursor.
  sweepMissedNotes(1000.0, 0.1);
  EXPECT_EQ(game.missCursor, chartNoteCount);
}

}  // namespace
