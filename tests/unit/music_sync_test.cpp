// Keeping the music on the clock, through a model of the song's stream: a
// long frame of the main thread alone leaves it running (the buffer carries
// it), a stop of the whole process freezes it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "play/music_sync.h"
#include "play/play_flow.h"
#include "support/game_fixture.h"
#include "support/music_stream_model.h"

namespace {

class MusicSyncTest : public GameFixture {
 protected:
  static constexpr double playStart = 10.0;
  static constexpr double frameTime = 1.0 / 60.0;

  void SetUp() override {
    GameFixture::SetUp();
    stream.attach();
    startPlay(playStart);
    stream.start(playStart);
    now = playStart;
  }

  // A fresh play for the next case of a table.
  void restart() {
    TearDown();
    SetUp();
  }

  void step(double at) {
    now = at;
    stream.setClock(now);
    frame(now);
  }

  // Frames every `dt` until song time `t`.
  void runUntil(double t, double dt = frameTime) {
    while (now + dt <= playStart + t) {
      step(now + dt);
    }
  }

  // The whole process stopped: no frame, and the mixer frozen with it.
  void stop(double seconds) {
    stream.freeze(seconds);
    now += seconds;
  }

  // The mean lag the game sees over `seconds` of frames.
  double meanLag(double seconds) {
    double sum = 0.0;
    int frames = 0;
    for (const double until = now + seconds; now + frameTime <= until;) {
      step(now + frameTime);
      sum += stream.lagAt(playStart);
      ++frames;
    }
    return sum / frames;
  }

  MusicStreamModel stream;
  double now = 0.0;
};

TEST_F(MusicSyncTest, APlayWithoutStopsNeverSeeks) {
  struct Case {
    const char* what;
    std::vector<double> frames;  // frame times in turn, repeated until the song's end
  };
  std::mt19937 random(7);
  std::uniform_real_distribution<double> jitter(0.001, 0.04);
  std::vector<double> irregular(500);
  for (double& dt : irregular) dt = jitter(random);
  // Long frames of the main thread alone: the music plays on from its buffer.
  irregular[100] = 0.15;
  irregular[300] = 0.1;
  for (const Case& c : {Case{"60 Hz", {frameTime}}, Case{"uncapped", {0.0021}}, Case{"irregular", irregular}}) {
    SCOPED_TRACE(c.what);
    restart();
    for (std::size_t i = 0; game.songRunning; ++i) {
      step(now + c.frames[i % c.frames.size()]);
    }
    EXPECT_EQ(stream.seekCount, 0);
  }
}

TEST_F(MusicSyncTest, AfterAStopTheMusicIsSoughtOnceBackToItsLag) {
  for (const double seconds : {0.3, 3.0, 20.0}) {
    SCOPED_TRACE(seconds);
    restart();
    runUntil(39.0);
    const double lagBefore = meanLag(1.0);
    stop(seconds);
    step(now + frameTime);
    const double resumed = now;
    runUntil(now - playStart + 0.5);
    ASSERT_EQ(stream.seekCount, 1);
    // Once the drift has held for its hold time, at the next frame.
    const double seekAfter = stream.lastSeek.at - resumed;
    EXPECT_GE(seekAfter, musicDriftHoldTime);
    EXPECT_LE(seekAfter, musicDriftHoldTime + frameTime + 1e-9);
    // Back where it stood against the clock, to well within a period: the
    // jump is sized from lags averaged over frames, not from one reading.
    EXPECT_NEAR(meanLag(1.0), lagBefore, 0.001);
    runUntil(songEndTime + 1.0);
    EXPECT_EQ(stream.seekCount, 1);
  }
}

TEST_F(MusicSyncTest, ADeviceThatLatePeriodCatchesUpIsLeftAlone) {
  runUntil(20.0);
  // One period comes 40 ms late, then the mixer takes what it missed.
  stream.freeze(0.04);
  runUntil(20.04, 0.01);
  stream.freeze(-0.04);
  runUntil(22.0);
  EXPECT_EQ(stream.seekCount, 0);
}

TEST_F(MusicSyncTest, AStopPastTheSongsEndEndsThePlayWithoutASeek) {
  runUntil(100.0);
  stop(5.0);
  step(now + frameTime);
  EXPECT_EQ(stream.seekCount, 0);
  EXPECT_EQ(stub.count("StopMusicStream"), 1U);
  EXPECT_EQ(game.screen, ScreenId::LeavePlay);
}

TEST_F(MusicSyncTest, AStreamThatNeverMovesIsNeverSought) {
  // No audio device: the position stays at 0 whatever the clock does.
  stub.musicTimePlayed = nullptr;
  runUntil(30.0);
  stop(3.0);
  runUntil(songEndTime + 1.0);
  EXPECT_EQ(stream.seekCount, 0);
}

TEST_F(MusicSyncTest, AStopRightAtTheStartIsUndoneToo) {
  // Before much of the usual lag is learned.
  runUntil(0.1);
  stop(0.5);
  runUntil(1.5);
  ASSERT_EQ(stream.seekCount, 1);
  EXPECT_NEAR(meanLag(0.5), 0.0, MusicStreamModel::period);
}

}  // namespace
