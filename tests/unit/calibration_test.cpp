// The tap-along calibration through the stand-in: the click track's sound,
// the click put on its clock as the song is, the flow from the Options panel
// through listening and tapping to the verdict (as a table of tap patterns),
// keeping, leaving and trying again, and what the panel draws meanwhile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "music/click_track.h"
#include "settings/settings_text.h"
#include "support/drawn_frame.h"
#include "support/game_fixture.h"
#include "support/music_stream_model.h"
#include "support/scratch_config.h"
#include "title/calibration.h"
#include "title/options_panel.h"

namespace {

constexpr double frameTime = 1.0 / 60.0;
constexpr double songFrames = 4800000;  // the stand-in's song, to tell its calls from the click's
constexpr double clickFrames = 374850;  // 17 s at 22050 Hz

// The 20 clicks to tap on.
constexpr int firstTapClick = calibrationListenClicks;
constexpr int lastTapClick = firstTapClick + 19;

std::vector<double> argsOf(const std::string& name) {
  std::vector<double> frames;
  for (const StubCall& c : stub.named(name)) frames.push_back(c.args.back());
  return frames;
}

class CalibrationTest : public GameFixture {
 public:
  void next(std::initializer_list<int> keys = {}, std::initializer_list<int> buttons = {}) {
    frame(now += frameTime, keys, buttons);
  }

  // O, Down to Calibrate, Enter: the click starts as that frame ends, its clock at that frame's time.
  void startFromPanel() {
    next({KEY_O});
    next({KEY_DOWN});
    next({KEY_ENTER});
    ASSERT_EQ(game.calibrationPhase, CalibrationPhase::Listening);
    start = now;
  }

  // Plain frames until just before calibration time t.
  void runUntil(double t) {
    while (now + frameTime < start + t) next();
  }

  // A tap the game measures at calibration time t: its frame's middle.
  void tapAt(double t, std::initializer_list<int> keys = {KEY_Z}, std::initializer_list<int> buttons = {}) {
    runUntil(t - frameTime / 2);
    frame(now = start + t - frameTime / 2);
    frame(now = start + t + frameTime / 2, keys, buttons);
  }

  // One tap on each click from `first` to `last`, `ms` after it.
  void tapClicks(int first, int last, double ms) {
    for (int k = first; k <= last; ++k) tapAt(clickTime(k) + ms / 1000.0);
  }

  // Frames for `seconds` more.
  void wait(double seconds) {
    const double until = now + seconds;
    while (now + frameTime <= until) next();
  }

  ScratchConfig config;
  double now = 1.0;
  double start = 0.0;
};

TEST_F(CalibrationTest, TheClickTrackIsSilenceWithAClickAtEachClickTime) {
  ASSERT_EQ(stub.musicDataSize, static_cast<int>(clickWaveBytes));
  EXPECT_EQ(game.clickTrack.stream.sampleRate, 22050U);
  EXPECT_EQ(game.clickTrack.frameCount, clickFrames);
  EXPECT_FALSE(game.clickTrack.looping);
  const auto sample = [](std::size_t i) {
    const unsigned char* at = stub.musicData + wavHeaderBytes + 2 * i;
    return static_cast<std::int16_t>(at[0] | at[1] << 8U);
  };
  // Each click's sound begins on its time's sample (a sine from 0) and is loud at once;
  // everything else is silence.
  std::size_t sounding = 0;
  for (int k = 0; k < clickTrackClicks; ++k) {
    SCOPED_TRACE(k);
    const auto first = static_cast<std::size_t>(std::lround(clickTime(k) * clickSampleRate));
    EXPECT_EQ(sample(first - 1), 0);
    EXPECT_EQ(sample(first), 0);
    EXPECT_NE(sample(first + 1), 0);
    int loudest = 0;
    for (std::size_t i = first; i < first + 44; ++i) loudest = std::max(loudest, std::abs(int{sample(i)}));
    EXPECT_GT(loudest, 16000) << "within 2 ms of its start";
    for (std::size_t i = first; i < first + 882; ++i) sounding += sample(i) != 0 ? 1 : 0;
  }
  std::size_t anywhere = 0;
  for (std::size_t i = 0; i < clickTrackFrames; ++i) anywhere += sample(i) != 0 ? 1 : 0;
  EXPECT_EQ(anywhere, sounding) << "sound outside the clicks' first 40 ms";
}

TEST_F(CalibrationTest, TapsGiveAVerdict) {
  struct Case {
    const char* what;
    std::int16_t current;
    std::vector<double> taps;  // ms after each click from the first to tap on, in turn
    CalibrationPhase verdict;
    std::int16_t suggested;
  };
  const std::vector<double> late80(20, 80.0);
  std::vector<double> slip = late80;
  slip[7] = 230.0;
  std::vector<double> uneven;
  for (int i = 0; i < 20; ++i) uneven.push_back(i % 2 == 0 ? 40.0 : 120.0);
  const std::vector<Case> cases{
      {"steady at +80 ms", 0, late80, CalibrationPhase::Suggested, 80},
      {"steady on the click", 0, std::vector<double>(20, 0.0), CalibrationPhase::Suggested, 0},
      {"early", 0, std::vector<double>(20, -35.0), CalibrationPhase::Suggested, -35},
      {"very early", 0, std::vector<double>(20, -140.0), CalibrationPhase::Suggested, -140},
      // Half the time between clicks, and more: as late as Bluetooth headphones are.
      {"steady at +250 ms", 0, std::vector<double>(20, 250.0), CalibrationPhase::Suggested, 250},
      {"steady at +340 ms", 0, std::vector<double>(20, 340.0), CalibrationPhase::Suggested, 340},
      {"added to the offset set", 30, std::vector<double>(20, 50.0), CalibrationPhase::Suggested, 80},
      {"a slip dropped", 0, slip, CalibrationPhase::Suggested, 80},
      {"too uneven", 0, uneven, CalibrationPhase::Uneven, 0},
      {"11 taps, then the clicks run out", 0, std::vector<double>(11, 80.0), CalibrationPhase::Uneven, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.settings.audioOffsetMs = c.current;
    startFromPanel();
    for (std::size_t i = 0; i < c.taps.size(); ++i) {
      tapAt(clickTime(firstTapClick + static_cast<int>(i)) + c.taps[i] / 1000.0);
      if (i + 1 < calibrationTapCount) {
        ASSERT_EQ(game.calibrationPhase, CalibrationPhase::Tapping);
      }
    }
    runUntil(calibrationTapsUntil + 0.1);
    EXPECT_EQ(game.calibrationPhase, c.verdict);
    EXPECT_EQ(game.calibrationTaps, c.taps.size());
    if (c.verdict == CalibrationPhase::Suggested) {
      EXPECT_EQ(game.calibrationSuggestion, c.suggested);
    }
    EXPECT_EQ(game.settings.audioOffsetMs, c.current) << "nothing changes until it is kept";
    next({KEY_ESCAPE});
    next({KEY_ESCAPE});
    ASSERT_FALSE(game.optionsOpen);
  }
}

TEST_F(CalibrationTest, TheVerdictFrameStopsTheClickAndShowsTheSuggestion) {
  startFromPanel();
  tapClicks(firstTapClick, lastTapClick - 1, 80);
  // The last tap's frame stops the click and shows the verdict.
  stub.calls.clear();
  tapAt(clickTime(lastTapClick) + 0.08);
  EXPECT_EQ(argsOf("StopMusicStream"), std::vector<double>{clickFrames});
  EXPECT_EQ(drawnFrame(), (std::vector<std::string>{
                              "sprite 0,0 at 90,90",
                              "sprite 240,395 at 0,-8",
                              "\"Calibrate\" at 94,24 text",
                              "\"Suggested offset:\" at 40,60 text",
                              "\"+80 ms\" at 150,60 highlight",
                              "\"Your offset now:\" at 40,74 text",
                              "\"+0 ms\" at 150,74 text",
                              "\"Z: keep   Esc: leave\" at 64,156 text",
                          }));
}

TEST_F(CalibrationTest, KeepingTheSuggestionSetsTheOffsetWhichThePanelKeeps) {
  startFromPanel();
  tapClicks(firstTapClick, lastTapClick, 80);
  ASSERT_EQ(game.calibrationPhase, CalibrationPhase::Suggested);
  // A tap just after the last click, or an eager Enter: the verdict has not been read yet.
  next({KEY_Z});
  next({KEY_ENTER});
  EXPECT_EQ(game.calibrationPhase, CalibrationPhase::Suggested);
  wait(verdictHoldOff);
  next({KEY_Z});
  EXPECT_EQ(game.calibrationPhase, CalibrationPhase::Off);
  EXPECT_EQ(game.settings.audioOffsetMs, 80);
  // Back to the entries with Calibrate highlighted and the new offset shown.
  next();
  const std::vector<std::string> shown = drawnFrame();
  EXPECT_EQ(shown.at(2), "sprite 436,79 at 30,62");
  EXPECT_EQ(shown.at(5), "\"+80 ms\" at 150,52 text");
  next({KEY_ESCAPE});
  EXPECT_EQ(config.settingsText(), "audio_offset_ms = 80\nmusic_volume_percent = 100\n");
}

TEST_F(CalibrationTest, EnterKeepsAndSpaceToo) {
  for (const int key : {KEY_ENTER, KEY_SPACE}) {
    SCOPED_TRACE(key);
    game.settings.audioOffsetMs = 0;
    startFromPanel();
    tapClicks(firstTapClick, lastTapClick, 25);
    wait(verdictHoldOff);
    next({key});
    EXPECT_EQ(game.settings.audioOffsetMs, 25);
    next({KEY_ESCAPE});
  }
}

TEST_F(CalibrationTest, EscapeLeavesAtEveryStepWithNothingChanged) {
  struct Case {
    const char* what;
    void (*reach)(CalibrationTest& test);
    bool clickRuns;
  };
  const std::vector<Case> cases{
      {"listening", [](CalibrationTest& t) { t.runUntil(clickTime(1)); }, true},
      {"tapping", [](CalibrationTest& t) { t.tapClicks(firstTapClick, firstTapClick + 5, 80); }, true},
      {"the suggestion", [](CalibrationTest& t) { t.tapClicks(firstTapClick, lastTapClick, 80); }, false},
      {"too uneven", [](CalibrationTest& t) { t.runUntil(calibrationTapsUntil + 0.1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startFromPanel();
    c.reach(*this);
    next({KEY_ESCAPE});
    EXPECT_EQ(argsOf("StopMusicStream"), c.clickRuns ? std::vector<double>{clickFrames} : std::vector<double>{});
    EXPECT_EQ(game.calibrationPhase, CalibrationPhase::Off);
    EXPECT_TRUE(game.optionsOpen) << "back to the panel's entries, not the title";
    EXPECT_EQ(game.optionsSelection, static_cast<std::uint8_t>(OptionsEntry::Calibrate));
    EXPECT_EQ(game.settings, Settings{});
    // No more click: nothing feeds it.
    next();
    EXPECT_EQ(stub.count("UpdateMusicStream"), 0U);
    next({KEY_ESCAPE});
  }
  EXPECT_FALSE(std::filesystem::exists(config.settingsFile()));
}

TEST_F(CalibrationTest, TooUnevenOffersAnotherTry) {
  startFromPanel();
  runUntil(calibrationTapsUntil + 0.1);
  ASSERT_EQ(game.calibrationPhase, CalibrationPhase::Uneven);
  EXPECT_EQ(drawnFrame(), (std::vector<std::string>{
                              "sprite 0,0 at 90,90",
                              "sprite 240,395 at 0,-8",
                              "\"Calibrate\" at 94,24 text",
                              "\"The taps were too uneven.\" at 42,60 text",
                              "\"Tap each click as you hear it.\" at 34,74 text",
                              "\"Z: try again   Esc: leave\" at 51,156 text",
                          }));
  next({KEY_ENTER});
  EXPECT_EQ(game.calibrationPhase, CalibrationPhase::Uneven) << "not before the verdict has been up a moment";
  wait(verdictHoldOff);
  next({KEY_ENTER});
  EXPECT_EQ(game.calibrationPhase, CalibrationPhase::Listening);
  EXPECT_EQ(argsOf("PlayMusicStream"), std::vector<double>{clickFrames});
  EXPECT_EQ(game.calibrationStartTime, now);
  EXPECT_EQ(game.calibrationTaps, 0);
  // The second try counts afresh.
  start = now;
  tapClicks(firstTapClick, lastTapClick, 80);
  EXPECT_EQ(game.calibrationPhase, CalibrationPhase::Suggested);
  EXPECT_EQ(game.calibrationSuggestion, 80);
}

TEST_F(CalibrationTest, EachClickTakesOneTapAfterTheClicksToListenTo) {
  startFromPanel();
  // While listening, taps are not counted, even late ones for the last click to listen to.
  tapAt(clickTime(0) + 0.08);
  tapAt(clickTime(firstTapClick - 1) + 0.2);
  runUntil(calibrationTapsFrom + 2 * frameTime);
  ASSERT_EQ(game.calibrationPhase, CalibrationPhase::Tapping);
  EXPECT_EQ(game.calibrationTaps, 0);
  // Z, X and either mouse button tap; a second tap for one click does not count.
  tapAt(clickTime(firstTapClick) + 0.01, {KEY_X});
  tapAt(clickTime(firstTapClick) + 0.1, {KEY_Z});
  tapAt(clickTime(firstTapClick + 1) - 0.02, {}, {MOUSE_BUTTON_LEFT});
  tapAt(clickTime(firstTapClick + 2), {}, {MOUSE_BUTTON_RIGHT});
  tapAt(clickTime(firstTapClick + 3), {KEY_SPACE, KEY_ENTER, KEY_UP});
  EXPECT_EQ(game.calibrationTaps, 3);
  EXPECT_NEAR(game.calibrationErrors[0], 0.01, 1e-9);
  EXPECT_NEAR(game.calibrationErrors[1], -0.02, 1e-9);
  EXPECT_NEAR(game.calibrationErrors[2], 0.0, 1e-9);
}

TEST_F(CalibrationTest, ThePanelShowsTheBeatAndTheTapsByTheClock) {
  startFromPanel();
  runUntil(clickTime(1) + 0.02);
  next();  // 0.02 to 0.037 s after the click: the burst's first picture
  EXPECT_EQ(drawnFrame(), (std::vector<std::string>{
                              "sprite 0,0 at 90,90",
                              "sprite 240,395 at 0,-8",
                              "\"Calibrate\" at 94,24 text",
                              "\"Listen to four clicks,\" at 59,44 text",
                              "\"then tap on each click\" at 55,56 text",
                              "\"with Z, X or a mouse button.\" at 37,68 text",
                              "sprite 420,120 at 96,76",
                              "\"Esc: stop\" at 95,156 text",
                          }));
  runUntil(clickTime(1) + 0.3);
  next();
  EXPECT_EQ(drawnFrame().at(6), "sprite 420,79 at 112,92") << "the berry at rest between clicks";
  tapClicks(firstTapClick, firstTapClick + 6, 0);
  runUntil(clickTime(firstTapClick + 7) + 0.12);
  next();
  EXPECT_EQ(drawnFrame(), (std::vector<std::string>{
                              "sprite 0,0 at 90,90",
                              "sprite 240,395 at 0,-8",
                              "\"Calibrate\" at 94,24 text",
                              "\"Tap on each click\" at 69,44 text",
                              "\"with Z, X or a mouse button.\" at 37,56 text",
                              "sprite 516,120 at 96,76",
                              "\"Taps: 7 / 20\" at 86,132 text",
                              "\"Esc: stop\" at 95,156 text",
                          }));
}

TEST_F(CalibrationTest, TheClickIsPutOnItsClockAsTheSongIsAndTheSongStaysQuiet) {
  MusicStreamModel stream;
  stream.attach();
  stream.deviceLatency = 0.08;
  game.settings.musicVolumePercent = 40;
  next({KEY_O});
  next({KEY_DOWN});
  stream.setClock(now + frameTime);
  next({KEY_ENTER});
  start = now;
  // At the volume set, from the start, then as far in as the latency is long.
  EXPECT_EQ(stub.named("SetMusicVolume").at(0).args, (std::vector<double>{0.4F, clickFrames}));
  EXPECT_EQ(argsOf("PlayMusicStream"), std::vector<double>{clickFrames});
  ASSERT_EQ(stub.count("SeekMusicStream"), 1U);
  EXPECT_NEAR(stub.named("SeekMusicStream")[0].args[0], 0.08 + MusicStreamModel::startDelay, 1e-6);
  EXPECT_EQ(stub.named("SeekMusicStream")[0].args[1], clickFrames);
  stream.seekCount = 0;
  double worst = 0.0;
  while (game.calibrationPhase == CalibrationPhase::Listening || game.calibrationPhase == CalibrationPhase::Tapping) {
    stream.setClock(now + frameTime);
    next();
    EXPECT_EQ(argsOf("UpdateMusicStream"), std::vector<double>{clickFrames}) << "fed each frame; never the song";
    worst = std::max(worst, std::abs(stream.lagAt(start)));
  }
  EXPECT_LT(worst, 0.0005) << "each click heard when its clock has it due";
  EXPECT_EQ(stream.seekCount, 0);
  EXPECT_FALSE(game.songRunning);
}

}  // namespace
