// Whole plays run frame by frame through frameStep with a scripted clock and
// scripted presses: a perfect player, no player, the wrong button, irregular
// frames with a stall, a stall longer than one frame's batch of notes, and the
// character's states around cues and presses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "play/character.h"
#include "play/judgement.h"
#include "play/note_intake.h"
#include "play/play_flow.h"
#include "play/playfield.h"
#include "support/game_fixture.h"

namespace {

constexpr double frameTime = 1.0 / 60.0;

int keyFor(std::uint8_t lane) { return lane == 0 ? KEY_Z : KEY_X; }
int otherKey(std::uint8_t lane) { return lane == 0 ? KEY_X : KEY_Z; }

// What one play left behind, and what was seen along the way.
struct PlayRecord {
  int judgementFrames = 0;      // frames in which lastJudgementTime moved
  int missPopupFrames = 0;      // of those, frames whose judgement was a Miss with "Miss" drawn
  double expectedErrorSum = 0;  // frameErrors of the presses meant to hit
  int expectedHits = 0;
  int crossFrames = 0;  // frames in which a press put the character into Cross0 or Cross1
  std::vector<std::pair<double, CharacterState>> characterChanges;
  bool noteCountsHeld = true;  // nextNote matched the due notes in every frame
};

class SimulationTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    startPlay(0.0);  // song time equals now
  }

  // Number of chart notes due at song time t.
  static std::size_t dueNotes(double t) {
    std::size_t n = 0;
    while (n < chartNoteCount && chartNotes[n].time <= lookAhead + t) {
      ++n;
    }
    return n;
  }

  // Plays frames at the given times. At each frame the player presses for the
  // notes whose time has come since its last press (one key: `chooseKey` of the
  // latest of them), or nothing when `chooseKey` gives 0.
  template <typename ChooseKey>
  PlayRecord play(const std::vector<double>& times, ChooseKey chooseKey) {
    PlayRecord record;
    std::size_t nextToPress = 0;
    double previous = 0.0;
    CharacterState lastState = game.characterState;
    for (const double now : times) {
      std::size_t pending = nextToPress;
      while (pending < chartNoteCount && chartNotes[pending].time <= now) {
        ++pending;
      }
      int key = 0;
      if (pending > nextToPress) {
        key = chooseKey(chartNotes[pending - 1].lane);
        for (std::size_t k = nextToPress; k < pending; ++k) {
          const Note& note = chartNotes[k];
          if (key == keyFor(note.lane)) {
            record.expectedErrorSum += std::max(now - note.time, note.time - previous);
            ++record.expectedHits;
          }
        }
        nextToPress = pending;
      }
      const std::uint16_t nextBefore = game.nextNote;
      const double judgedBefore = game.lastJudgementTime;
      if (key != 0) {
        frame(now, {key});
      } else {
        frame(now);
      }
      if (game.songRunning || game.screen == ScreenId::LeavePlay) {
        const std::size_t expectedNext = std::min(dueNotes(now), nextBefore + noteBatchSize);
        record.noteCountsHeld = record.noteCountsHeld && game.nextNote == expectedNext;
      }
      if (game.lastJudgementTime != judgedBefore) {
        ++record.judgementFrames;
        const auto texts = stub.named("DrawTextEx");
        const bool missDrawn =
            std::any_of(texts.begin(), texts.end(), [](const StubCall& c) { return c.text == "Miss"; });
        record.missPopupFrames += (!game.lastJudgement && missDrawn) ? 1 : 0;
      }
      const bool crossed =
          game.characterState == CharacterState::Cross0 || game.characterState == CharacterState::Cross1;
      record.crossFrames += (crossed && game.characterStateTime == now) ? 1 : 0;
      if (game.characterState != lastState) {
        lastState = game.characterState;
        record.characterChanges.emplace_back(now, lastState);
      }
      previous = now;
    }
    return record;
  }

  // Frames at 60 per second from the first until the song has ended.
  static std::vector<double> steadyFrames(double until = songEndTime + 0.1) {
    std::vector<double> times;
    for (int k = 1; k / 60.0 <= until; ++k) {
      times.push_back(k / 60.0);
    }
    return times;
  }
};

TEST_F(SimulationTest, ThePerfectPlayer) {
  const PlayRecord record = play(steadyFrames(), [](std::uint8_t lane) { return keyFor(lane); });
  EXPECT_EQ(game.screen, ScreenId::LeavePlay);
  EXPECT_EQ(game.perfectCount, 150U);
  EXPECT_EQ(game.goodCount + game.badCount, 0U);
  EXPECT_EQ(game.hitCount, 150U);
  EXPECT_EQ(game.missCursor, 150);
  EXPECT_EQ(record.judgementFrames, 150);
  EXPECT_EQ(record.missPopupFrames, 0);
  ASSERT_EQ(record.expectedHits, 150);
  EXPECT_NEAR(game.errorStats, record.expectedErrorSum / 150.0, 1e-12);
  EXPECT_GT(game.errorStats, 0.0);
  EXPECT_LE(game.errorStats, frameTime + 1e-9);
  EXPECT_TRUE(record.noteCountsHeld);
}

TEST_F(SimulationTest, NoPressesAtAll) {
  const PlayRecord record = play(steadyFrames(), [](std::uint8_t) { return 0; });
  EXPECT_EQ(game.screen, ScreenId::LeavePlay);
  EXPECT_EQ(game.perfectCount + game.goodCount + game.badCount, 0U);
  EXPECT_EQ(game.hitCount, 0U);
  EXPECT_EQ(game.errorStats, 0.0);
  EXPECT_EQ(game.missCursor, 150);
  // The Miss pop-up is raised once for each note, and drawn in that frame.
  EXPECT_EQ(record.judgementFrames, 150);
  EXPECT_EQ(record.missPopupFrames, 150);
  EXPECT_TRUE(record.noteCountsHeld);
}

TEST_F(SimulationTest, TheWrongButtonEveryTime) {
  const PlayRecord record = play(steadyFrames(), [](std::uint8_t lane) { return otherKey(lane); });
  EXPECT_EQ(game.perfectCount + game.goodCount + game.badCount, 0U);
  EXPECT_EQ(game.hitCount, 0U);
  EXPECT_EQ(game.errorStats, 0.0);
  EXPECT_EQ(game.missCursor, 150) << "every note used up by its wrong press";
  EXPECT_EQ(record.judgementFrames, 150);
  EXPECT_EQ(record.missPopupFrames, 150);
  EXPECT_EQ(record.crossFrames, 150);
}

// Frames of 4 to 40 ms, some long frames of 0.2 to 0.45 s, and one stall of
// about six seconds that begins just after a lane-1 note was struck, so that
// its burst entry is still live when the stall's press comes. Long frames and
// the stall end at least 0.2 s before the next note, so every press reaches
// only the notes it was meant for and the guard never swallows one.
struct IrregularSchedule {
  std::vector<double> times;
  std::size_t firstStallNote = 0;  // notes pressed at the stall's end: [first, end)
  std::size_t endStallNote = 0;
};

IrregularSchedule irregularSchedule() {
  IrregularSchedule schedule;
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  auto uniform = [&state](double low, double high) {
    state ^= state << 13U;
    state ^= state >> 7U;
    state ^= state << 17U;
    return low + (high - low) * static_cast<double>(state >> 11U) * 0x1.0p-53;
  };
  auto notesIn = [](double from, double to) {
    return std::count_if(chartNotes.begin(), chartNotes.end(),
                         [&](const Note& n) { return n.time > from && n.time <= to; });
  };
  std::size_t stallAfter = 0;
  for (std::size_t k = 40; k < chartNoteCount; ++k) {
    if (chartNotes[k].lane == 1) {
      stallAfter = k;
      break;
    }
  }
  double t = 0.0;
  double lastPress = -1.0;
  bool stallDone = false;
  while (t <= songEndTime + 0.1) {
    double next = t + uniform(0.004, 0.04);
    if (!stallDone && t >= chartNotes[stallAfter].time) {
      double length = 6.0;
      while (notesIn(t + length, t + length + 0.2) != 0) {
        length += 0.05;
      }
      next = t + length;
      stallDone = true;
      schedule.firstStallNote = stallAfter + 1;
      schedule.endStallNote = schedule.firstStallNote + static_cast<std::size_t>(notesIn(t, next));
    } else if (uniform(0.0, 1.0) < 0.03) {
      const double longEnd = t + uniform(0.2, 0.45);
      const auto inside = notesIn(t, longEnd);
      if (inside <= 1 && notesIn(longEnd, longEnd + 0.2) == 0 && (inside == 0 || longEnd - lastPress >= 0.2)) {
        next = longEnd;
      }
    }
    if (notesIn(t, next) != 0) {
      lastPress = next;
    }
    t = next;
    schedule.times.push_back(t);
  }
  return schedule;
}

TEST_F(SimulationTest, IrregularFramesAndAStallLoseNoNoteAndJudgeNoneTwice) {
  const IrregularSchedule schedule = irregularSchedule();
  const std::size_t stallNotes = schedule.endStallNote - schedule.firstStallNote;
  ASSERT_GE(stallNotes, 5U);
  std::size_t longFrames = 0;
  for (std::size_t i = 1; i < schedule.times.size(); ++i) {
    longFrames += schedule.times[i] - schedule.times[i - 1] >= 0.2 ? 1 : 0;
  }
  ASSERT_GE(longFrames, 5U);

  // The stall's press is for its last note; its notes of the other lane are
  // used up as Misses.
  const std::uint8_t stallLane = chartNotes[schedule.endStallNote - 1].lane;
  std::uint32_t otherLane = 0;
  for (std::size_t k = schedule.firstStallNote; k < schedule.endStallNote; ++k) {
    otherLane += chartNotes[k].lane != stallLane ? 1 : 0;
  }
  ASSERT_GT(otherLane, 0U);

  const PlayRecord record = play(schedule.times, [](std::uint8_t lane) { return keyFor(lane); });
  EXPECT_EQ(game.screen, ScreenId::LeavePlay);
  EXPECT_TRUE(record.noteCountsHeld) << "every due note taken, in its frame";
  EXPECT_EQ(game.nextNote, 150);
  EXPECT_EQ(game.missCursor, 150);
  // Exactly one judgement per note: nothing re-judged (the lane-1 burst just
  // before the stall is still live when the stall's press comes), nothing lost.
  EXPECT_EQ(game.perfectCount, 150U - otherLane);
  EXPECT_EQ(game.goodCount + game.badCount, 0U);
  EXPECT_EQ(game.hitCount, 150U - otherLane);
  ASSERT_EQ(record.expectedHits, static_cast<int>(150U - otherLane));
  EXPECT_NEAR(game.errorStats, record.expectedErrorSum / record.expectedHits, 1e-12);
  EXPECT_EQ(record.missPopupFrames, 0) << "no note went by unjudged";
}

// A stall longer than sixteen seconds makes more notes due than one frame
// takes: the rest come in the following frames, and no note is lost.
TEST_F(SimulationTest, AStallPastTheBatchSizeTakesTheRestLater) {
  std::vector<double> times;
  for (int k = 1; k <= 60; ++k) {
    times.push_back(k * frameTime);
  }
  const double stallEnd = 40.0;
  ASSERT_GT(dueNotes(stallEnd), noteBatchSize);
  times.push_back(stallEnd);
  for (int k = 1; k / 60.0 <= songEndTime + 0.1 - stallEnd; ++k) {
    times.push_back(stallEnd + k * frameTime);
  }
  std::vector<std::uint16_t> nextNoteAfter;
  PlayRecord record;
  for (const double now : times) {
    record = play({now}, [](std::uint8_t) { return 0; });
    ASSERT_TRUE(record.noteCountsHeld) << now;
    nextNoteAfter.push_back(game.nextNote);
  }
  EXPECT_EQ(nextNoteAfter[60], noteBatchSize) << "the stall's frame takes one batch";
  EXPECT_EQ(nextNoteAfter[61], dueNotes(stallEnd + frameTime)) << "the next frame takes the rest";
  EXPECT_EQ(game.nextNote, 150);
  EXPECT_EQ(game.missCursor, 150);
  EXPECT_EQ(game.hitCount, 0U);
}

// The character's states, frame by frame, around the first chart notes (lane 0
// at 6.8615 s, then 7.7187 s).
class CharacterSequenceTest : public SimulationTest {
 protected:
  // The first 60 fps frame time meeting the condition.
  template <typename Condition>
  static double firstFrame(Condition condition) {
    for (int k = 1;; ++k) {
      if (condition(k / 60.0)) {
        return k / 60.0;
      }
    }
  }

  // Runs 60 fps frames up to `until`, pressing Z in the frame at `pressAt` if given.
  std::vector<std::pair<double, CharacterState>> run(double until, std::optional<double> pressAt) {
    std::vector<std::pair<double, CharacterState>> changes;
    CharacterState last = game.characterState;
    for (int k = 1; k / 60.0 <= until; ++k) {
      const double now = k / 60.0;
      if (pressAt && now == *pressAt) {
        frame(now, {KEY_Z});
      } else {
        frame(now);
      }
      if (game.characterState != last) {
        last = game.characterState;
        changes.emplace_back(now, last);
      }
    }
    return changes;
  }

  const double note0 = chartNotes[0].time;
  const double note1 = chartNotes[1].time;
};

TEST_F(CharacterSequenceTest, ACueAnswered) {
  ASSERT_EQ(chartNotes[0].lane, 0);
  ASSERT_EQ(chartNotes[1].lane, 0);
  const double ready = firstFrame([&](double t) { return note0 - 0.4 <= t; });
  const double press = firstFrame([&](double t) { return t >= note0; });
  const double idle = firstFrame([&](double t) { return t - press >= 0.25; });
  const double nextReady = firstFrame([&](double t) { return note1 - 0.4 <= t; });
  EXPECT_EQ(run(note1 - 0.3, press), (std::vector<std::pair<double, CharacterState>>{
                                         {ready, CharacterState::Ready0},
                                         {press, CharacterState::Hit0},
                                         {idle, CharacterState::Idle},
                                         {nextReady, CharacterState::Ready0},
                                     }));
}

TEST_F(CharacterSequenceTest, ACueNotAnswered) {
  const double ready = firstFrame([&](double t) { return note0 - 0.4 <= t; });
  const double passed = firstFrame([&](double t) { return t > note0 + 1.0 / 15.0; });
  const double idle = firstFrame([&](double t) { return t - passed >= 0.05; });
  const double nextReady = firstFrame([&](double t) { return note1 - 0.4 <= t; });
  EXPECT_EQ(run(note1 - 0.3, std::nullopt), (std::vector<std::pair<double, CharacterState>>{
                                                {ready, CharacterState::Ready0},
                                                {passed, CharacterState::Passed0},
                                                {idle, CharacterState::Idle},
                                                {nextReady, CharacterState::Ready0},
                                            }));
  EXPECT_EQ(game.lastJudgement, std::nullopt);
}

// A cue that falls due while a whiff plays waits for the whiff to run out, and
// comes in the frame after.
TEST_F(CharacterSequenceTest, ACueFallingDueDuringAPressAnimation) {
  const double whiff = firstFrame([&](double t) { return t >= note0 - 0.55; });
  const double idle = firstFrame([&](double t) { return t - whiff >= 0.25; });
  ASSERT_GT(idle, note0 - 0.4) << "the cue falls due during the whiff";
  const double ready = idle + frameTime;
  const auto changes = run(note0, whiff);
  ASSERT_EQ(changes.size(), 3U);
  EXPECT_EQ(changes[0], std::make_pair(whiff, CharacterState::Whiff0));
  EXPECT_EQ(changes[1], std::make_pair(idle, CharacterState::Idle));
  EXPECT_EQ(changes[2].second, CharacterState::Ready0);
  EXPECT_NEAR(changes[2].first, ready, 1e-9);
  EXPECT_EQ(game.hitCount, 0U);
}

}  // namespace
