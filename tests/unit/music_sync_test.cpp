// Keeping the music on the clock, through a model of the song's stream: a
// long frame of the main thread alone leaves it running (the buffer carries
// it), a stop of the whole process freezes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "music/music_sync.h"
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
    stream.deviceLatency = deviceLatency;
    now = playStart;
    stream.setClock(now);
    startPlay(playStart);
    // The start's own seek, by the latency, is not one of the seeks counted below.
    stream.seekCount = 0;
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

  // Frames for `seconds` of a play started now; the largest lag heard in them.
  double worstLagOfPlayStartedNow(double seconds) {
    const double start = now;
    double worst = 0.0;
    while (now - start < seconds) {
      step(now + frameTime);
      worst = std::max(worst, std::abs(stream.lagAt(start)));
    }
    return worst;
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
  double deviceLatency = 0.02;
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

TEST_F(MusicSyncTest, AfterAnUnderrunTheSeekWaitsForTheLatencyToSettle) {
  runUntil(30.0);
  // The whole process stopped: the device ran dry, and after it the sound
  // server's buffer fills again over some frames, its latency growing back.
  stop(1.0);
  stream.deviceLatency = 0.0;
  for (int i = 1; i <= 6; ++i) {
    step(now + frameTime);
    stream.deviceLatency = deviceLatency * i / 6;
  }
  runUntil(now - playStart + 0.5);
  ASSERT_EQ(stream.seekCount, 1);
  // Sized from the settled lag: on the clock at once, nothing left for the pitch to take back.
  EXPECT_NEAR(meanLag(0.25), 0.0, 0.001);
  EXPECT_EQ(stream.pitchChanges, 0);
}

TEST_F(MusicSyncTest, AServerThatRefillsAfterAStallIsSoughtOnceMore) {
  runUntil(30.0);
  // After the stop the server plays on from a short buffer, and a moment after
  // the seek it has filled it back to its usual length: the music is late by the difference.
  stop(1.0);
  stream.deviceLatency = 0.004;
  runUntil(now - playStart + 0.3);
  ASSERT_EQ(stream.seekCount, 1);
  stream.deviceLatency = deviceLatency;
  runUntil(now - playStart + 0.3);
  EXPECT_EQ(stream.seekCount, 2);
  EXPECT_NEAR(meanLag(0.25), 0.0, 0.001);
  // That second seek was the last: a step that size soon after is played back.
  stream.deviceLatency = deviceLatency + 0.015;
  runUntil(now - playStart + 1.0);
  EXPECT_EQ(stream.seekCount, 2);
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
  stub.audioLatency = nullptr;
  startPlay(now);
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

TEST_F(MusicSyncTest, APlayStartsAsFarIntoTheSongAsTheLatencyIsLongAndStaysOnTheClock) {
  for (const double latency : {0.0, 0.02, 0.08, 0.3}) {
    SCOPED_TRACE(latency);
    stream.deviceLatency = latency;
    stream.setClock(now);
    stub.calls.clear();
    startPlay(now);
    // Heard `latency` after the device's next mix, which comes startDelay later.
    ASSERT_EQ(stub.count("SeekMusicStream"), 1U);
    EXPECT_NEAR(stub.named("SeekMusicStream")[0].args[0], latency + MusicStreamModel::startDelay, 1e-6);
    const int seeks = stream.seekCount;
    EXPECT_LT(worstLagOfPlayStartedNow(20.0), 0.0005);
    EXPECT_EQ(stream.seekCount, seeks);
    EXPECT_EQ(stream.pitchChanges, 0);
  }
}

// The player's offset is latency the platform does not report: the music is
// put that much further ahead of what the platform says is heard, and kept
// there, so that it is on the clock for the player's ears.
TEST_F(MusicSyncTest, AnAudioOffsetMovesTheMusicThatMuchFurtherAheadAndKeepsItThere) {
  struct Case {
    std::int16_t offsetMs;
    bool soughtAtStart;  // an offset that puts the start before the beginning waits for the clock
    int seeksAfter;
  };
  for (const Case c :
       {Case{80, true, 0}, Case{250, true, 0}, Case{-10, true, 0}, Case{1000, true, 0}, Case{-300, false, 1}}) {
    SCOPED_TRACE(c.offsetMs);
    game.settings.audioOffsetMs = c.offsetMs;
    stream.setClock(now);
    stub.calls.clear();
    startPlay(now);
    const double offset = c.offsetMs / 1000.0;
    ASSERT_EQ(stub.count("SeekMusicStream"), c.soughtAtStart ? 1U : 0U);
    if (c.soughtAtStart) {
      EXPECT_NEAR(stub.named("SeekMusicStream")[0].args[0], deviceLatency + MusicStreamModel::startDelay + offset,
                  1e-6);
    }
    const int seeks = stream.seekCount;
    const double start = now;
    runUntil(now - playStart + 2.0);
    // As the platform reports it, the music is `offset` ahead of the clock.
    double worst = 0.0;
    while (now - start < 20.0) {
      step(now + frameTime);
      worst = std::max(worst, std::abs(stream.lagAt(start) + offset));
    }
    EXPECT_LT(worst, 0.0005);
    EXPECT_EQ(stream.seekCount - seeks, c.seeksAfter);
    EXPECT_EQ(stream.pitchChanges, 0);
  }
}

// A device that has mixed nothing yet cannot say when what it mixes first is
// heard (a browser's sound before the page's first key): the music waits for
// it, and then starts where the clock and the player's offset have it, with
// no seek once it is heard.
TEST_F(MusicSyncTest, AStartBeforeTheDeviceHasMixedWaitsForItAndIsHeardOnTheClock) {
  struct Case {
    double firstMixAfter;  // from the play's start
    std::int16_t offsetMs;
  };
  for (const Case c : {Case{0.05, 0}, Case{0.05, 80}, Case{0.5, 250}, Case{2.0, -10}, Case{2.0, 1000}}) {
    SCOPED_TRACE(testing::Message() << c.firstMixAfter << " s, " << c.offsetMs << " ms");
    restart();
    game.settings.audioOffsetMs = c.offsetMs;
    const double start = now;
    const double firstMixAt = start + MusicStreamModel::startDelay + c.firstMixAfter;
    stub.onPlayMusic = [&] {
      stream.start(now);
      stream.freeze(c.firstMixAfter);
    };
    stub.audioLatency = [&] { return now < firstMixAt ? 0.0F : static_cast<float>(stream.latency()); };
    stream.seekCount = 0;
    startPlay(now);
    const double offset = c.offsetMs / 1000.0;
    double worst = 0.0;
    while (now - start < 10.0) {
      step(now + frameTime);
      // From the frame after the device's first mix, as the player hears it.
      if (now >= firstMixAt + frameTime) worst = std::max(worst, std::abs(stream.lagAt(start) + offset));
    }
    EXPECT_LT(worst, 0.0005);
    ASSERT_EQ(stream.seekCount, 1) << "one seek, to put the music on the clock";
    EXPECT_LT(stream.lastSeek.at, firstMixAt + frameTime) << "sought once heard";
    EXPECT_EQ(stream.pitchChanges, 0);
  }
}

// A latency read past any sound system's is taken as the bound, and said
// once: the music starts no further in than that (and the offset) takes it,
// and the drift check does not chase the reading either.
TEST_F(MusicSyncTest, ALatencyPastTheBoundIsTakenAsTheBoundAndWarnedAboutOnce) {
  // Longer than the click track's silent lead-in; longer than the whole song.
  for (const double latency : {3.0, 500.0}) {
    SCOPED_TRACE(latency);
    restart();
    stream.deviceLatency = latency;
    stream.setClock(now);
    testing::internal::CaptureStderr();
    for (int play = 0; play < 2; ++play) {
      stub.calls.clear();
      stream.seekCount = 0;
      startPlay(now);
      ASSERT_EQ(stub.count("SeekMusicStream"), 1U);
      EXPECT_NEAR(stub.named("SeekMusicStream")[0].args[0], musicLatencyLimit, 1e-6);
      runUntil(now - playStart + 10.0);
      EXPECT_EQ(stream.seekCount, 1) << "no seek after the start's";
      EXPECT_EQ(stream.pitchChanges, 0);
    }
    const std::string warnings = testing::internal::GetCapturedStderr();
    std::array<char, 64> reading{};
    std::snprintf(reading.data(), reading.size(), "warning: the sound system reports an output latency of %.2f s",
                  latency);
    EXPECT_NE(warnings.find(reading.data()), std::string::npos) << warnings;
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << "once a run: " << warnings;
  }
}

// Where the clock and the latency put the music past its end (a play resumed
// in its last moments with the offset on top, a calibration's click brought
// back at its end), there is nothing to play from: no seek there, and the
// music stays silent rather than playing on from where it stood.
TEST_F(MusicSyncTest, AStartWhosePlaceIsPastTheMusicsEndLeavesItSilent) {
  const double length = static_cast<double>(game.song.frameCount) / game.song.stream.sampleRate;
  struct Case {
    double from;  // the clock at the start, seconds before the music's end
    std::int16_t offsetMs;
  };
  for (const Case c : {Case{0.01, 0}, Case{0.3, 500}, Case{-1.0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.from << " s before the end, " << c.offsetMs << " ms");
    restart();
    game.settings.audioOffsetMs = c.offsetMs;
    stub.calls.clear();
    stream.seekCount = 0;
    startMusicOnClock(game.song, now, length - c.from);
    EXPECT_EQ(stream.seekCount, 0);
    EXPECT_EQ(stub.count("PauseMusicStream"), 1U);
    EXPECT_EQ(stub.count("ResumeMusicStream"), 0U);
    for (int i = 0; i < 30; ++i) {
      now += frameTime;
      stream.setClock(now);
      keepMusicOnClock(game.song, length - c.from + (i + 1) * frameTime, length + 10.0);
    }
    EXPECT_EQ(stream.seekCount, 0);
    EXPECT_EQ(stub.count("ResumeMusicStream"), 0U);
  }
}

TEST_F(MusicSyncTest, AMixBetweenTheStartsLatencyReadingAndItsSeekIsSoughtAgain) {
  stream.deviceLatency = 0.02;
  stream.setClock(now);
  stream.mixBeforeNextSeek = true;
  stream.seekCount = 0;
  startPlay(now);
  // The first seek's music comes a period late; the second puts it right.
  EXPECT_EQ(stream.seekCount, 2);
  EXPECT_LT(worstLagOfPlayStartedNow(2.0), 0.0005);
}

TEST_F(MusicSyncTest, ADeviceThatReportsNoLatencyOrASongThatDidNotLoadIsNotSought) {
  stub.audioLatency = nullptr;
  stub.calls.clear();
  startPlay(now);
  EXPECT_EQ(stub.count("SeekMusicStream"), 0U);
  // raylib's seek and processor calls would reach into a stream that is not there.
  stub.audioLatency = [] { return 0.02F; };
  struct Case {
    const char* what;
    bool noAudioDevice;  // the file loads but its stream has no buffer
  };
  for (const Case c : {Case{"a missing song file", false}, Case{"no audio device", true}}) {
    SCOPED_TRACE(c.what);
    unloadAssets();
    stub.noAudioDevice = c.noAudioDevice;
    stub.calls.clear();
    loadAssets();
    // The stand-in's file always loads: a missing one is made after the load.
    EXPECT_EQ(stub.count("AttachAudioStreamProcessor"), c.noAudioDevice ? 0U : 1U);
    if (!c.noAudioDevice) game.song.frameCount = game.builtInSong.frameCount = 0;
    startPlay(now);
    unloadAssets();
    EXPECT_EQ(stub.count("SeekMusicStream"), 0U);
    EXPECT_EQ(stub.count("DetachAudioStreamProcessor"), 0U);
    stub.noAudioDevice = false;
    loadAssets();
  }
}

TEST_F(MusicSyncTest, ALatencyThatChangesMidPlayMovesTheMusicWithoutASeekStorm) {
  struct Case {
    double to;
    int seeks;  // a change beyond the tolerance is sought once; a smaller one is played back
  };
  for (const Case c : {Case{0.08, 1}, Case{0.3, 1}, Case{0.035, 0}, Case{0.005, 0}}) {
    SCOPED_TRACE(c.to);
    restart();
    runUntil(30.0);
    stream.deviceLatency = c.to;
    runUntil(40.0);
    EXPECT_EQ(stream.seekCount, c.seeks);
    EXPECT_NEAR(meanLag(1.0), 0.0, 0.002);
    runUntil(songEndTime + 1.0);
    EXPECT_EQ(stream.seekCount, c.seeks);
    EXPECT_EQ(stream.pitch(), 1.0) << "the pitch was left off 1";
  }
}

TEST_F(MusicSyncTest, SmallDriftsAreTakenBackByPitchAloneAndInaudibly) {
  struct Case {
    const char* what;
    double deviceRate;
    double jumpAt;  // song time of a 20 ms jump behind, as a late period that never catches up; 0 for none
  };
  for (const Case c : {Case{"device clock 0.2 % slow", 0.998, 0.0}, Case{"device clock 0.2 % fast", 1.002, 0.0},
                       Case{"a 20 ms jump", 1.0, 40.0}}) {
    SCOPED_TRACE(c.what);
    restart();
    stream.deviceRate = c.deviceRate;
    double worst = 0.0;
    double worstPitchOff = 0.0;
    while (game.songRunning) {
      step(now + frameTime);
      if (c.jumpAt > 0.0 && std::abs(now - playStart - c.jumpAt) < frameTime / 2) {
        stream.freeze(0.02);
      }
      const double t = now - playStart;
      // The jump itself, and the time it takes to play back, are left out.
      const bool settling = c.jumpAt > 0.0 && t >= c.jumpAt && t < c.jumpAt + 8.0;
      if (t > 2.0 && !settling && t < songEndTime) worst = std::max(worst, std::abs(stream.lagAt(playStart)));
      worstPitchOff = std::max(worstPitchOff, std::abs(stream.pitch() - 1.0));
    }
    EXPECT_EQ(stream.seekCount, 0);
    EXPECT_LT(worst, 0.004);  // within 5 ms, the most a drift may leave
    EXPECT_LE(worstPitchOff, musicNudgeLimit + 1e-6);
    EXPECT_GT(stream.pitchChanges, 0);
  }
}

TEST_F(MusicSyncTest, EachPlayFadesTheMusicInOverItsFirstFrames) {
  ASSERT_NE(stub.musicProcessor, nullptr) << "no fade-in on the song's stream";
  for (int play = 0; play < 2; ++play) {
    SCOPED_TRACE(play);
    startPlay(now);
    // Mixed a period at a time, in stereo: a ramp from silence, then untouched.
    std::vector<float> frames(2 * (musicFadeInFrames + 100), 1.0F);
    for (std::size_t at = 0; at < frames.size() / 2; at += 64) {
      const auto count = static_cast<unsigned int>(std::min<std::size_t>(64, frames.size() / 2 - at));
      stub.musicProcessor(frames.data() + 2 * at, count);
    }
    EXPECT_EQ(frames[0], 0.0F);
    EXPECT_EQ(frames[1], 0.0F);
    for (std::size_t i = 1; i < musicFadeInFrames; ++i) {
      ASSERT_GT(frames[2 * i], frames[2 * (i - 1)]) << "frame " << i;
      ASSERT_EQ(frames[2 * i], frames[2 * i + 1]);
    }
    EXPECT_EQ(frames[2 * musicFadeInFrames], 1.0F);
    EXPECT_EQ(frames.back(), 1.0F);
  }
}

}  // namespace
