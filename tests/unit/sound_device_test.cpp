// The sound device lost mid-play and found again: the play goes on on its
// clock, a new device is tried every two seconds, and the music that comes
// back is put where the clock is.
#include <gtest/gtest.h>

#include <raylib.h>

#include <algorithm>
#include <cmath>
#include <functional>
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

  // Frames until song time t, pressing each note in the first frame at or
  // after its time; `after` is called after each.
  void playUntil(double t, const std::function<void()>& after = {}) {
    while (now + frameTime - game.songStartTime < t) {
      now += frameTime;
      stream.setClock(now);
      const double songTime = now - game.songStartTime;
      if (next < chartNoteCount && chartNotes[next].time <= songTime) {
        frame(now, {chartNotes[next++].lane == 0 ? KEY_Z : KEY_X});
      } else {
        frame(now);
      }
      if (after) after();
    }
  }

  MusicStreamModel stream;
  double now = 5.0;
  std::size_t next = 0;
};

// A new device may not say its latency at once: PulseAudio's says none until
// its stream has started playing, a fill or two after it opened. The music
// waits for it rather than coming back a latency late and being sought.
TEST_F(SoundDeviceTest, ThePlayGoesOnSilentlyAndTheMusicComesBackOnTheClock) {
  struct Case {
    const char* what;
    double latencyKnownAfter;  // from the reopening, seconds
  };
  for (const Case c : {Case{"a device that says its latency at once", 0.0},
                       Case{"a device that says it once its stream plays", 0.02}}) {
    SCOPED_TRACE(c.what);
    SetUp();
    next = 0;
    playUntil(20.0);
    const int seeksBefore = stream.seekCount;
    testing::internal::CaptureStderr();
    stub.audioDeviceLost = true;
    const double lostAt = now;
    int tries = 0;
    double reopenedAt = 0.0;
    double knownAt = 0.0;
    stub.reopenAudioDevice = [&] {
      reopenedAt = now;
      knownAt = now + c.latencyKnownAfter;
      return ++tries == 3;
    };
    stub.audioLatency = [&] { return tries < 3 || now < knownAt ? 0.0F : static_cast<float>(stream.latency()); };
    double worst = 0.0;
    playUntil(30.0, [&] {
      if (tries == 3 && now >= knownAt + frameTime) {
        worst = std::max(worst, std::abs(stream.lagAt(game.songStartTime)));
      }
    });
    const std::string warnings = testing::internal::GetCapturedStderr();

    EXPECT_EQ(tries, 3) << "a try every two seconds from the loss on, the third one opening";
    EXPECT_NE(warnings.find("the sound device stopped"), std::string::npos) << warnings;
    EXPECT_EQ(warnings.find("warning: the sound device stopped"), warnings.rfind("warning: the sound device stopped"))
        << "warned once";
    EXPECT_EQ(game.perfectCount, next) << "every note played meanwhile counted, on the clock";
    ASSERT_EQ(stream.seekCount, seeksBefore + 1) << "no seek while nothing is heard; one when the sound is back";
    EXPECT_NEAR(reopenedAt - lostAt, 3 * soundRetryInterval, 4 * frameTime) << "each try in the first frame due";
    const double backAt = stream.lastSeek.at;
    EXPECT_GE(backAt, knownAt);
    EXPECT_LT(backAt, knownAt + frameTime) << "put back in the first frame that knows the latency";
    EXPECT_NEAR(stream.lastSeek.position, backAt - game.songStartTime + stream.latency(), 0.01)
        << "where the clock is, and on by the latency";
    EXPECT_LT(worst, 0.0005) << "heard on the clock from the first frame the latency is known";
    EXPECT_LT(std::abs(stream.lagAt(game.songStartTime)), 0.008);
    TearDown();
  }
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
