// The sound device lost mid-play and found again: the play goes on on its
// clock, a new device is tried every two seconds, and the music that comes
// back is put where the clock is.
#include <gtest/gtest.h>

#include <raylib.h>

#include <cmath>
#include <string>

#include "music/sound_device.h"
#include "support/game_fixture.h"
#include "support/music_stream_model.h"

namespace {

constexpr double frameTime = 1.0 / 60.0;

class SoundDeviceTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    stream.attach();
    stream.deviceLatency = 0.04;
    stream.setClock(now);
    startPlay(now);
  }

  // Frames until song time t, pressing each note in the first frame at or after its time.
  void playUntil(double t) {
    while (now + frameTime - game.songStartTime < t) {
      now += frameTime;
      stream.setClock(now);
      const double songTime = now - game.songStartTime;
      if (next < chartNoteCount && chartNotes[next].time <= songTime) {
        frame(now, {chartNotes[next++].lane == 0 ? KEY_Z : KEY_X});
      } else {
        frame(now);
      }
    }
  }

  MusicStreamModel stream;
  double now = 5.0;
  std::size_t next = 0;
};

TEST_F(SoundDeviceTest, ThePlayGoesOnSilentlyAndTheMusicComesBackOnTheClock) {
  playUntil(20.0);
  const int seeksBefore = stream.seekCount;
  testing::internal::CaptureStderr();
  stub.audioDeviceLost = true;
  const double lostAt = now;
  int tries = 0;
  stub.reopenAudioDevice = [&] { return ++tries == 3; };
  playUntil(30.0);
  const std::string warnings = testing::internal::GetCapturedStderr();

  EXPECT_EQ(tries, 3) << "a try every two seconds from the loss on, the third one opening";
  EXPECT_NE(warnings.find("the sound device stopped"), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("warning: the sound device stopped"), warnings.rfind("warning: the sound device stopped"))
      << "warned once";
  EXPECT_EQ(game.perfectCount, next) << "every note played meanwhile counted, on the clock";
  ASSERT_EQ(stream.seekCount, seeksBefore + 1) << "no seek while nothing is heard; one when the sound is back";
  const double backAt = stream.lastSeek.at;
  EXPECT_NEAR(backAt - lostAt, 3 * soundRetryInterval, 4 * frameTime) << "each try in the first frame due";
  EXPECT_NEAR(stream.lastSeek.position, backAt - game.songStartTime + stream.latency(), 0.01)
      << "where the clock is, and on by the latency";
  EXPECT_LT(std::abs(stream.lagAt(game.songStartTime)), 0.008);
}

TEST_F(SoundDeviceTest, ADevicePutBackWhilePausedWaitsForTheSongToGoOn) {
  playUntil(10.0);
  now += frameTime;
  frame(now, {KEY_ESCAPE});
  ASSERT_EQ(game.pausePhase, PausePhase::Paused);
  stub.audioDeviceLost = true;
  stub.reopenAudioDevice = [] { return true; };
  const int seeksBefore = stream.seekCount;
  for (int i = 0; i < 200; ++i) {
    now += frameTime;
    stream.setClock(now);
    frame(now);
  }
  EXPECT_FALSE(game.soundLost);
  EXPECT_EQ(stream.seekCount, seeksBefore) << "nothing plays to put back";
  EXPECT_EQ(game.pausePhase, PausePhase::Paused);
}

}  // namespace
