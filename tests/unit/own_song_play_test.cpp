// A song of the player's plays as the built-in one does: the same presses on
// the same notes are judged alike, its first note and notes a re-press guard
// apart can all be played, and its play ends, and stops taking presses, as
// long after its last note as the built-in song's does after its own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flow/chosen_song.h"
#include "play/play_flow.h"
#include "songs/chart_text.h"
#include "songs/song_library.h"
#include "state/timing_windows.h"
#include "support/game_fixture.h"
#include "support/song_folders.h"

namespace {

constexpr double frameTime = 1.0 / 60.0;

int keyFor(std::uint8_t lane) { return lane == 0 ? KEY_Z : KEY_X; }

struct Outcome {
  std::uint32_t perfect, good, bad, hits;
  double errorStats;
  std::vector<double> pressErrors;
  bool operator==(const Outcome&) const = default;
};

class OwnSongPlayTest : public GameFixture {
 protected:
  void choose(const std::vector<Note>& notes, int offsetMs = 0) {
    writeSong("mine", chartTextOf(ChartHeader{"Mine", "", "song.ogg", offsetMs}, notes));
    std::string refusal;
    ASSERT_TRUE(chooseOwnSong("mine", refusal)) << refusal;
  }

  // Frames every 1/60 s from 0 to the play's end, and one at each press's
  // time `lateBy(i)` after note i, pressing that note's key there.
  Outcome play(double (*lateBy)(std::size_t)) {
    startPlay(0.0);
    std::vector<Note> notes(game.chart, game.chart + game.chartLength);
    std::size_t next = 0;
    double now = 0.0;
    frame(now);
    for (int k = 1; game.songRunning; ++k) {
      const double tick = k * frameTime;
      while (next < notes.size() && notes[next].time + lateBy(next) <= tick) {
        const double at = notes[next].time + lateBy(next);
        if (at > now) {
          now = at;
        }
        frame(now, {keyFor(notes[next].lane)});
        ++next;
      }
      if (tick > now) {
        now = tick;
        frame(now);
      }
    }
    return Outcome{game.perfectCount,
                   game.goodCount,
                   game.badCount,
                   game.hitCount,
                   game.errorStats,
                   std::vector<double>(game.pressErrors.begin(), game.pressErrors.begin() + game.pressErrorCount)};
  }
};

// Early and late by up to 60 ms, in a pattern that reaches every grade.
double uneven(std::size_t i) { return 0.012 * (static_cast<double>(i % 11) - 5.0); }
double onTime(std::size_t) { return 0.0; }

TEST_F(OwnSongPlayTest, TheBuiltInChartAsAFolderIsJudgedAsTheBuiltInSong) {
  const Outcome builtIn = play(uneven);
  ASSERT_GT(builtIn.good + builtIn.bad, 0U) << "the presses reach more than one grade";
  choose(std::vector<Note>(chartNotes.begin(), chartNotes.end()));
  EXPECT_EQ(play(uneven), builtIn);
}

TEST_F(OwnSongPlayTest, EveryNoteCanBePlayedOnTime) {
  struct Case {
    const char* what;
    std::vector<Note> notes;
  };
  // Each the least double a guard after the one before.
  std::vector<Note> guardApart{{1.0, 0}};
  for (std::uint8_t lane = 1; guardApart.size() < 6; lane ^= 1U) {
    double t = guardApart.back().time + repressGuard;
    while (t - guardApart.back().time < repressGuard) {
      t = std::nextafter(t, 2.0 * t);
    }
    guardApart.push_back(Note{t, lane});
  }
  const std::vector<Case> cases{
      {"a first note at time 0", {{0.0, 0}, {0.5, 1}}},
      {"notes a guard apart", guardApart},
      {"one note", {{2.0, 1}}},
  };
  for (const Case& c : cases) {
    SetUp();
    choose(c.notes);
    const Outcome outcome = play(onTime);
    EXPECT_EQ(outcome.perfect, c.notes.size()) << c.what;
  }
}

TEST_F(OwnSongPlayTest, ThePlayEndsAsLongAfterTheLastNoteAsTheBuiltInSongs) {
  choose({{1.0, 0}, {5.0, 1}});
  const double end = 5.0 + (songEndTime - chartNotes.back().time);
  EXPECT_DOUBLE_EQ(game.playEndTime, end);
  startPlay(0.0);
  frame(0.0);
  frame(end - 1.0 + 0.001, {KEY_Z});
  EXPECT_EQ(game.lastPressTime, farPast) << "no press in the last second";
  frame(end - 0.001);
  EXPECT_EQ(game.screen, ScreenId::Play);
  frame(end + 0.001);
  EXPECT_EQ(game.screen, ScreenId::LeavePlay);
}

TEST_F(OwnSongPlayTest, TheChartsOffsetPutsItsTimeZeroThatFarIntoTheAudio) {
  stub.audioLatency = [] { return 0.02F; };
  choose({{1.0, 0}, {2.0, 1}}, 1500);
  startPlay(0.0);
  const std::vector<StubCall> seeks = stub.named("SeekMusicStream");
  ASSERT_FALSE(seeks.empty());
  EXPECT_NEAR(seeks.front().args[0], 1.5 + 0.02, 1e-3) << "the music starts 1.5 s and the latency in";
}

TEST_F(OwnSongPlayTest, AudioThatBeginsAfterTimeZeroWaitsSilentForItsFirstSound) {
  stub.audioLatency = [] { return 0.02F; };
  choose({{2.0, 0}, {3.0, 1}}, -1500);
  startPlay(0.0);
  EXPECT_TRUE(game.musicHeld) << "paused until the clock reaches the audio's start";
  EXPECT_EQ(stub.count("SeekMusicStream"), 0U);
  double now = 0.0;
  while (game.musicHeld && now < 2.0) {
    now += frameTime;
    frame(now);
  }
  EXPECT_NEAR(now, 1.5 - 0.02, frameTime) << "started as its first sound is due to be heard";
  const std::vector<StubCall> seeks = stub.named("SeekMusicStream");
  ASSERT_EQ(seeks.size(), 1U);
  EXPECT_LT(seeks.front().args[0], frameTime) << "from the audio's beginning";
}

TEST_F(OwnSongPlayTest, ChoosingTheBuiltInSongAgainLetsTheOwnSongGo) {
  choose({{1.0, 0}});
  const std::size_t unloads = stub.count("UnloadMusicStream");
  chooseBuiltInSong();
  EXPECT_EQ(stub.count("UnloadMusicStream"), unloads + 1);
  EXPECT_EQ(game.chartLength, chartNoteCount);
  EXPECT_EQ(game.playEndTime, songEndTime);
  EXPECT_EQ(game.songFolder, "");
}

}  // namespace
