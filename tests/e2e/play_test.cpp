// A scripted player through the whole game on a real window and a real audio
// path: the title and its menu, the About panel, a play of the whole chart
// pressed by the clock (note times from the game's own chart), the results read
// off the screen, the way back to the title and Quit; and what the null sink
// heard meanwhile: nothing on the title, the song from the start of play and
// on to its end in order, nothing once play is over.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <thread>

#include "harness/audio.h"
#include "harness/game_run.h"
#include "harness/golden.h"
#include "harness/player.h"
#include "songs/built_in_chart.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds screenTimeout{5000};

// The character and the notes on a play canvas, and the grade pop-up.
struct PlaySighting {
  std::size_t note = 0;        // the note whose press came just before
  double characterCover = 0;   // the best share of a character frame's pixels shown at its place
  std::string characterStrip;  // that frame's strip
  bool noteSeen = false;       // a flying note's picture, whole, anywhere
  std::string popup;           // the grade word read at its place, if any
};

PlaySighting look(const RgbImage& canvas, std::size_t note) {
  const GamePictures& pictures = GamePictures::get();
  PlaySighting sighting;
  sighting.note = note;
  for (const auto& frame : pictures.characterFrames) {
    const double cover = coverage(canvas, frame.picture, 90, 90).fraction();
    if (cover > sighting.characterCover) {
      sighting.characterCover = cover;
      sighting.characterStrip = frame.strip;
    }
  }
  for (const Sprite& frame : pictures.noteFrames) {
    if (!findSprite(canvas, frame, {-30, -30, canvasWidth + 30, canvasHeight + 30}).empty()) {
      sighting.noteSeen = true;
      break;
    }
  }
  sighting.popup = readPopup(canvas);
  return sighting;
}

TEST(ScriptedPlayer, PlaysTheWholeGameFromTitleToQuitHearingTheSongOnlyDuringPlay) {
  VirtualDisplay display;
  PulseServer pulse;
  TempDir dir{"bramblebeat-play"};
  // Recording from before the game starts: its whole sound is in the file.
  Recorder recorder(pulse, dir / "recording.raw");
  ASSERT_TRUE(recorder.waitUntilRecording()) << "parec recorded nothing";
  GameRun run({&display, &pulse, checkoutRoot(), {}, "ScriptedPlayer"});
  Player& player = run.player();

  // --- Title: its first frames, then the menu's pointer.
  const RgbImage title = run.firstFrame("title-first");
  EXPECT_TRUE(titleShown(title, 0)) << "the first frames do not show the title with Start highlighted";
  EXPECT_EQ(differenceFromGolden(title, "title"), std::nullopt);

  // --- The menu's pointer and the About panel, as in their reference pictures.
  walkTitleMenuAndAbout(player, title);

  // A while on the title, to listen to it.
  std::this_thread::sleep_for(milliseconds(1500));

  // --- Play: Enter starts the slide; the bot plays from the first frame of play.
  const Player::PlayStart start = player.startPlay();
  std::printf("play start: %s\n", start.describe().c_str());
  ASSERT_TRUE(start.titleGone.has_value()) << "the title never slid away after Enter";
  const double slide = secondsBetween(start.enterPressed, *start.titleGone);
  EXPECT_GT(slide, enterPlaySeconds) << "the title was gone before the slide's 0.55 s were over";
  EXPECT_LT(slide, enterPlaySeconds + 0.3) << "the slide took far longer than 0.55 s";
  ::testing::Test::RecordProperty("play_start_after_enter_plus_slide_ms", std::to_string(start.estimateAfterEnterMs()));

  // Before the first note comes in (at 5.9 s) the playfield is the idle
  // character on the clear colour, nothing else.
  sleepUntil(after(start.estimate, 0.5));
  const auto empty = player.canvas();
  ASSERT_TRUE(empty.has_value()) << run.whyNoPicture();
  player.save(*empty, "play-start");
  const GamePictures& pictures = GamePictures::get();
  EXPECT_TRUE(coverage(*empty, pictures.characterFrames.front().picture, 90, 90).complete())
      << "the idle character is not at (90, 90) when play has begun";
  long others = 0;
  for (int y = 0; y < canvasHeight; ++y) {
    for (int x = 0; x < canvasWidth; ++x) {
      const bool character = x >= 90 && x < 90 + 84 && y >= 90 && y < 90 + 79;
      if (!character && empty->at(x, y) != clearColour) ++others;
    }
  }
  EXPECT_EQ(others, 0) << "something besides the character shows before the first note";

  // A look at the screen 0.11 s after every press with time to spare: the
  // pop-up and the character's hit reaction show then.
  std::vector<std::pair<std::size_t, RgbImage>> looks;
  Player::BotOptions bot;
  bot.between = [&](std::size_t note, Clock::time_point pressed, Clock::time_point returnBy) {
    const auto moment = after(pressed, 0.11);
    if (secondsBetween(moment, returnBy) < 0.05) return;
    sleepUntil(moment);
    if (auto canvas = player.canvas()) looks.emplace_back(note, std::move(*canvas));
  };
  const Player::BotReport report = player.playChart(start.estimate, bot);
  std::printf("bot: %zu presses, keys down %.2f ms after their times (median), %.2f ms at the latest%s\n",
              report.presses, report.medianLateness() * 1000, report.worstLateness() * 1000,
              report.priorityRaised ? "" : " (its priority could not be raised)");

  // --- Results: the panel drops in after the song; nearly every note graded.
  const auto songEnd = after(start.estimate, songEndSeconds);
  sleepUntil(songEnd);
  const RgbImage results = player.waitForCanvas("results", resultsShown, screenTimeout + milliseconds(2000));
  ASSERT_TRUE(resultsShown(results)) << "no results screen after the song";
  const ResultFigures figures = readResults(results);
  std::printf("results: %s\n", figures.describe().c_str());
  const auto perfect = countOf(figures.perfect);
  const auto good = countOf(figures.good);
  const auto bad = countOf(figures.bad);
  const auto miss = countOf(figures.miss);
  const auto error = millisecondsOf(figures.error);
  ASSERT_TRUE(perfect && good && bad && miss && error) << "unreadable figures: " << figures.describe();
  EXPECT_GE(*perfect + *good, 140) << figures.describe();
  EXPECT_EQ(*miss, 150 - (*perfect + *good + *bad)) << figures.describe();
  EXPECT_LT(*error, 1000.0 / 30) << "the mean timing error is not small: " << figures.describe();
  ::testing::Test::RecordProperty("results", figures.describe());

  // On the results screen nothing is heard for a while.
  std::this_thread::sleep_for(milliseconds(1500));
  const auto returnPressed = Clock::now();

  // --- Return to the title, then Quit.
  player.press("Return");
  const RgbImage again = player.waitForCanvas(
      "title-after-results", [](const RgbImage& c) { return titleShown(c, 0); }, screenTimeout);
  EXPECT_EQ(again, title) << "Return did not bring back the title as it first was";
  player.press("Down");
  player.press("Down");
  EXPECT_TRUE(titleShown(player.waitForCanvas(
                             "quit-highlighted", [](const RgbImage& c) { return titleShown(c, 2); }, screenTimeout),
                         2));
  player.press("Return");
  const auto status = run.game().waitExit(milliseconds(5000));
  ASSERT_TRUE(status.has_value()) << "Quit did not end the game";
  EXPECT_TRUE(status->cleanExit()) << status->describe();
  EXPECT_EQ(run.game().standardError(), "");
  EXPECT_EQ(run.game().standardOutput(), "");
  recorder.stop();

  // --- What the screen showed during play.
  int characterWhole = 0;
  int notesSeen = 0;
  int popups = 0;
  int gradedPopups = 0;
  bool hit0Seen = false;
  bool hit1Seen = false;
  for (const auto& [note, canvas] : looks) {
    const PlaySighting s = look(canvas, note);
    characterWhole += s.characterCover >= 0.9 ? 1 : 0;
    notesSeen += s.noteSeen ? 1 : 0;
    popups += s.popup.empty() ? 0 : 1;
    gradedPopups += s.popup == "Perfect" || s.popup == "Good" ? 1 : 0;
    const bool lane0 = chartNotes[note].lane == 0;
    hit0Seen = hit0Seen || (lane0 && s.characterStrip == "hit0");
    hit1Seen = hit1Seen || (!lane0 && s.characterStrip == "lane1");
  }
  std::printf(
      "%zu looks at play: the character whole in %d, a flying note in %d, a pop-up in %d (%d Perfect or Good)\n",
      looks.size(), characterWhole, notesSeen, popups, gradedPopups);
  for (std::size_t i = 0; i < looks.size(); i += 8)
    player.save(looks[i].second, "play-" + std::to_string(looks[i].first));
  ASSERT_GE(looks.size(), 40U);
  const auto most = static_cast<int>(looks.size() * 8 / 10);
  EXPECT_GE(characterWhole, most) << "the character is not drawn whole at (90, 90)";
  EXPECT_GE(notesSeen, static_cast<int>(looks.size() / 2)) << "flying notes are rarely seen";
  EXPECT_GE(gradedPopups, most) << "the Perfect or Good pop-up is rarely seen after a press";
  EXPECT_TRUE(hit0Seen) << "the character never showed its lane-0 hit";
  EXPECT_TRUE(hit1Seen) << "the character never showed its lane-1 hit";

  // --- What the null sink heard.
  const auto song = decodeOggVorbis(checkoutRoot() / "asset/song.ogg");
  ASSERT_TRUE(song.has_value()) << "cannot decode asset/song.ogg";
  const std::vector<float> songMono = mono(*song);
  const std::vector<float> heard = mono(Sound{pulse.rate(), pulse.channels(), recorder.samples()});
  ASSERT_EQ(song->rate, pulse.rate());
  const auto frameAt = [&](Clock::time_point moment) { return recorder.frameAt(moment).value_or(0.0); };
  const double playFrame = frameAt(start.estimate);

  // Nothing on the title, up to the moment Enter went down: the sink gets
  // exact zeros while nothing plays.
  const auto enterFrame = static_cast<std::size_t>(frameAt(start.enterPressed));
  EXPECT_GT(enterFrame, static_cast<std::size_t>(pulse.rate())) << "less than a second of the title was recorded";
  EXPECT_LT(peak(heard, 0, enterFrame), 1e-5) << "sound on the title screen: RMS " << rms(heard, 0, enterFrame);

  // The song from its first sample at the start of play, and nothing before it.
  const auto opening =
      findSongOpening(heard, songMono, song->rate, enterFrame, enterFrame + static_cast<std::size_t>(3 * song->rate));
  ASSERT_TRUE(opening.has_value()) << "nothing was heard after Enter";
  EXPECT_GT(opening->correlation, 0.9) << "the song's opening was not heard after Enter";
  EXPECT_LT(opening->peakBefore, 1e-5) << "something was heard after Enter before the song's opening";
  const double offsetMs = (static_cast<double>(opening->songStart) - playFrame) * 1000.0 / song->rate;
  std::printf(
      "audio offset: the song's first sample was heard %.1f ms after the first frame of play "
      "(%.1f ms after Enter + 0.55 s; correlation %.4f)\n",
      offsetMs, offsetMs + start.estimateAfterEnterMs(), opening->correlation);
  ::testing::Test::RecordProperty("audio_offset_ms", std::to_string(offsetMs));
  // The recording's clock comes from parec's deliveries, which can lead what
  // the sink plays by a few tens of milliseconds: hence the lower bound.
  EXPECT_GT(offsetMs, -50.0) << "the song was heard before play began";
  EXPECT_LT(offsetMs, 150.0) << "the song lags the start of play";

  // Later moments of the song, every 5 s of it, come just as long after the
  // clock's as its first sample did: without a stall the music holds to the
  // clock through the whole play (a refill that comes too late would leave a
  // gap and everything after it late; a needless seek would jump). Seconds
  // are the recorder's, which follow the sink's own pace: the null sink's
  // clock runs a little off its nominal rate, and the game keeps the music on
  // the system's clock, not on the sink's count of frames.
  const auto songStartedAt = recorder.timeOfFrame(static_cast<double>(opening->songStart));
  ASSERT_TRUE(songStartedAt.has_value());
  double furthest = 0;
  for (double moment = 5.0; moment < songEndSeconds - 1.5; moment += 5.0) {
    SCOPED_TRACE("song time " + std::to_string(moment) + " s");
    const double expected = frameAt(after(*songStartedAt, moment));
    const auto later = findSongMoment(heard, songMono, song->rate, moment, expected, 0.1, 2.0);
    ASSERT_TRUE(later.has_value());
    ASSERT_GT(later->correlation, 0.9) << "the song's moment is not heard";
    const double driftMs = (static_cast<double>(later->position) - expected) * 1000.0 / song->rate;
    // Held to the system's clock as heard, drifts of a millisecond or two taken back by pitch.
    EXPECT_NEAR(driftMs, 0.0, 5.0) << "the music moved off the clock";
    if (std::abs(driftMs) > std::abs(furthest)) furthest = driftMs;
  }
  std::printf("the music stayed within %.2f ms of its start's lag behind the clock\n", furthest);
  ::testing::Test::RecordProperty("music_drift_ms", std::to_string(furthest));

  // Silence from just after the end of play (and what was already on its
  // way to the sink) until Return was pressed, though the song file goes on:
  // the song was stopped.
  const auto endFrame =
      static_cast<std::size_t>(playFrame + (songEndSeconds + 0.25) * song->rate + offsetMs * song->rate / 1000.0);
  const auto silentUntil = static_cast<std::size_t>(frameAt(returnPressed));
  ASSERT_GT(silentUntil, endFrame + static_cast<std::size_t>(song->rate));
  const auto songGoesOn = static_cast<std::size_t>((songEndSeconds + 0.1) * song->rate);
  ASSERT_GT(rms(songMono, songGoesOn, songGoesOn + static_cast<std::size_t>(song->rate)), 1e-3)
      << "the song file is silent after the end of play, so silence there proves nothing";
  EXPECT_LT(peak(heard, endFrame, silentUntil), 1e-5)
      << "sound after the end of play: RMS " << rms(heard, endFrame, silentUntil);
}

}  // namespace
}  // namespace e2e
