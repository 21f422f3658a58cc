// The music kept on the song clock through hitches, heard on the null sink.
// One play, left unplayed, with four hitches: the main thread alone held for
// 0.1 s (the stream's buffer carries the music through: nothing changes), the
// whole game stopped for 0.3 s and for 3 s (the music falls behind and is
// brought back within half a second), and a stop that runs past the song's
// end (the results come and the music does not play on into them). A lag is
// how late the sink heard a moment of the song against when the clock had it
// due; only its changes count, so the estimate of play's start cancels out.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <thread>

#include "harness/audio.h"
#include "harness/game_run.h"
#include "harness/player.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

struct Hitch {
  const char* what;
  double songTime;  // when it begins
  milliseconds length;
  bool wholeProcess;  // SIGSTOP; otherwise the main thread alone
  double resumedSongTime = 0;
};

// When the music must be back on the clock after a hitch, in seconds.
constexpr double settledAfter = 8.0;

// The longest a stop past the end may leave the song playing: the mixer's
// first period after the game continues, before its first frame stops the song.
constexpr double afterEndBlipSeconds = 0.05;

TEST(MusicOnTheClock, HitchesAndStopsLeaveTheMusicWhereTheClockIs) {
  VirtualDisplay display;
  PulseServer pulse;
  TempDir dir{"bramblebeat-music-clock"};
  Recorder recorder(pulse, dir / "recording.raw");
  ASSERT_TRUE(recorder.waitUntilRecording()) << "parec recorded nothing";
  GameRun run({&display, &pulse, checkoutRoot(), {}, "MusicOnTheClock"});
  Player& player = run.player();
  const auto started = run.startPlayFromTitle();
  ASSERT_TRUE(started.has_value());
  const Player::PlayStart& start = *started;

  std::vector<Hitch> hitches = {{"main thread held 0.1 s", 15.0, milliseconds(100), false},
                                {"stopped 0.3 s", 35.0, milliseconds(300), true},
                                {"stopped 3 s", 60.0, milliseconds(3000), true}};
  for (Hitch& hitch : hitches) {
    sleepUntil(after(start.estimate, hitch.songTime));
    if (hitch.wholeProcess) {
      run.game().sendSignal(SIGSTOP);
      std::this_thread::sleep_for(hitch.length);
      run.game().sendSignal(SIGCONT);
    } else {
      ASSERT_TRUE(run.game().holdMainThread(hitch.length)) << "could not hold the game's main thread";
    }
    hitch.resumedSongTime = secondsBetween(start.estimate, Clock::now());
  }

  // Stopped 1.5 s before the song's end and continued 2 s after it.
  const double lastStop = songEndSeconds - 1.5;
  sleepUntil(after(start.estimate, lastStop));
  run.game().sendSignal(SIGSTOP);
  sleepUntil(after(start.estimate, songEndSeconds + 2.0));
  run.game().sendSignal(SIGCONT);
  const auto continued = Clock::now();
  const RgbImage results = player.waitForCanvas("results", resultsShown, milliseconds(5000));
  ASSERT_TRUE(resultsShown(results)) << "no results screen after a stop past the song's end";
  const double resultsAfter = secondsBetween(continued, Clock::now());
  EXPECT_LT(resultsAfter, leavePlaySeconds + 1.0) << "the results came late after the stop";
  std::this_thread::sleep_for(milliseconds(1500));
  const auto quietUntil = Clock::now();

  const auto status = run.closeWindow(milliseconds(5000));
  ASSERT_TRUE(status.has_value()) << "the game did not end when its window was closed";
  EXPECT_TRUE(status->cleanExit()) << status->describe();
  EXPECT_EQ(run.game().standardError(), "");
  recorder.stop();

  const auto song = decodeOggVorbis(checkoutRoot() / "asset/song.ogg");
  ASSERT_TRUE(song.has_value()) << "cannot decode asset/song.ogg";
  ASSERT_EQ(song->rate, pulse.rate());
  const std::vector<float> songMono = mono(*song);
  const std::vector<float> heard = mono(Sound{pulse.rate(), pulse.channels(), recorder.samples()});
  const auto frameAt = [&](Clock::time_point moment) { return recorder.frameAt(moment).value_or(0.0); };

  // The lag of song moment `songTime`, in ms; looked for from 0.1 s before it
  // is due to 3.5 s after, so that a music left behind by a stop is found too.
  const auto lagMs = [&](double songTime) -> std::optional<double> {
    const double due = frameAt(after(start.estimate, songTime));
    const auto match = findSongMoment(heard, songMono, song->rate, songTime, due, 0.1, 3.5);
    if (!match || match->correlation < 0.9) return std::nullopt;
    return (static_cast<double>(match->position) - due) * 1000.0 / song->rate;
  };

  const auto opening =
      findSongOpening(heard, songMono, song->rate, static_cast<std::size_t>(frameAt(start.enterPressed)),
                      static_cast<std::size_t>(frameAt(start.enterPressed)) + static_cast<std::size_t>(3 * song->rate));
  ASSERT_TRUE(opening.has_value()) << "nothing was heard after Enter";
  std::printf("start offset: the song's first sample was heard %.1f ms after the first frame of play\n",
              (static_cast<double>(opening->songStart) - frameAt(start.estimate)) * 1000.0 / song->rate);

  std::printf("lags (song time s: ms):");
  for (double m = 5.0; m < songEndSeconds - 3.0; m += 5.0) {
    if (const auto lag = lagMs(m)) std::printf(" %.0f: %.1f", m, *lag);
  }
  std::printf("\n");
  for (const Hitch& hitch : hitches) {
    SCOPED_TRACE(hitch.what);
    const auto before = lagMs(hitch.songTime - 2.0);
    const auto soonAfter = lagMs(hitch.resumedSongTime + 0.5);
    const auto later = lagMs(hitch.resumedSongTime + settledAfter);
    ASSERT_TRUE(before && soonAfter && later) << "the song was not found around the hitch";
    std::printf("%s at %.2f s: lag %.1f ms before, %.1f ms 0.5 s after it, %.1f ms %.0f s after it\n", hitch.what,
                hitch.songTime, *before, *soonAfter, *later, settledAfter);
    // A long frame of the main thread alone is carried by the stream's buffer:
    // no gap, no seek. A stop is undone by a seek; the sound server, having
    // run dry, then refills its buffer and the music is heard that much later
    // (some 15 ms) until one more seek takes that back. The music is on the
    // clock as heard before the hitch and again once that is done, within the
    // 5 ms a player may not notice.
    const double tolerance = hitch.wholeProcess ? 10.0 : 2.0;
    EXPECT_NEAR(*soonAfter, *before, tolerance) << "the music is off the clock after the hitch";
    EXPECT_NEAR(*later, *before, hitch.wholeProcess ? 5.0 : 2.0) << "the music is not back on the clock";
  }

  // The stop past the end: what the sink had queued before it may play out,
  // and the mixer's first period after it; after that, nothing, though the
  // song file goes on.
  const auto quietFrom = static_cast<std::size_t>(frameAt(after(continued, afterEndBlipSeconds)));
  const auto quietTo = static_cast<std::size_t>(frameAt(quietUntil));
  ASSERT_GT(quietTo, quietFrom + static_cast<std::size_t>(song->rate));
  EXPECT_LT(peak(heard, quietFrom, quietTo), 1e-5)
      << "the music played on into the results: RMS " << rms(heard, quietFrom, quietTo);
}

}  // namespace
}  // namespace e2e
