// The pause on a real window, heard on the null sink. A bot plays the whole
// chart, pausing once by Escape and once by the focus going to another
// window (a window of the test's own) for 4 s at song time 25 s, each resumed
// by Escape: every note is Perfect, none is lost, the sink is silent while
// paused (from a little after the pause, when what the device was handed has
// played), and after each count the music is heard where the game's clock
// has it. The bot follows the song's clock by the game's clock trace, whose
// newest "play" line is the start the clock runs from after each resume.
// Retry plays the song again from its start on a fresh clock, and Quit shows
// the title at once. Minimising the window under a window manager pauses the
// play too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <thread>

#include "app/clock_trace.h"
#include "harness/audio.h"
#include "harness/game_run.h"
#include "harness/golden.h"
#include "harness/heard_lag.h"
#include "harness/play_trace.h"
#include "harness/player.h"
#include "harness/pulse_reference.h"
#include "harness/shared_servers.h"
#include "songs/built_in_chart.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

SharedServers* const servers = addSharedServers();

constexpr int referenceClicks = 8;
constexpr milliseconds referenceClickInterval{150};
constexpr milliseconds screenTimeout{5000};

// What the device was handed before the pause still plays: from this long
// after it, the sink must be silent until the song goes on.
constexpr double silentFromAfterPause = 0.3;
// As on the title, the sink gets exact zeros while nothing plays.
constexpr double silencePeak = 1e-5;
// The count before the song goes on.
constexpr double countSeconds = 1.5;

double dbfs(double level) { return level > 0 ? 20.0 * std::log10(level) : -std::numeric_limits<double>::infinity(); }

std::string levelText(double level) {
  char text[32];
  if (level <= 0) return "digital silence (-inf dBFS)";
  std::snprintf(text, sizeof text, "%.1f dBFS", dbfs(level));
  return text;
}

// A window of the test's own for the focus to go to, clear of the game's, gone with the test.
class OtherWindow {
 public:
  OtherWindow(XSession& x, const Rect& gameArea) : x_(x) {
    const Rect corner{0, 0, 48, 48};
    if (corner.x + corner.width > gameArea.x || corner.y + corner.height > gameArea.y) {
      throw std::runtime_error("no room beside the game's window for another one");
    }
    id_ = x_.createWindow(corner, "bramblebeat-e2e-other");
  }
  ~OtherWindow() { x_.destroyWindow(id_); }
  OtherWindow(const OtherWindow&) = delete;
  OtherWindow& operator=(const OtherWindow&) = delete;
  WindowId id() const { return id_; }

 private:
  XSession& x_;
  WindowId id_ = 0;
};

// A game with its clock trace on the shared servers, the sink recorded from
// before it starts, reference clicks played on its silent title, and a play
// started: its song's start read from the trace.
class Pausing : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(servers->failure.empty()) << servers->failure; }

  void startPlay() {
    recorder_ = std::make_unique<Recorder>(*servers->pulse, dir_ / "recording.raw");
    ASSERT_TRUE(recorder_->waitUntilRecording()) << "parec recorded nothing";
    run_ = std::make_unique<GameRun>(GameRun::Options{servers->display.get(),
                                                      servers->pulse.get(),
                                                      checkoutRoot(),
                                                      {{clockTraceVariable, trace_.string()}},
                                                      currentTestName()});
    clicks_ = playReferenceClicks(*servers->pulse, referenceClicks, referenceClickInterval);
    ASSERT_EQ(clicks_.size(), static_cast<std::size_t>(referenceClicks)) << "the reference clicks did not play";
    // With no window manager no window gets the focus by itself: the game's
    // is given it, so that SDL has it and can lose it.
    run_->x().focus(run_->window());
    ASSERT_TRUE(run_->startPlayFromTitle().has_value());
    ASSERT_TRUE(pollUntil(milliseconds(5000), [&] { return !tracedPlayStarts(trace_).empty(); }))
        << "the game wrote no play start to its clock trace";
    songStart_ = tracedPlayStarts(trace_).front();
  }

  // The recording so far, in mono.
  std::vector<float> heard() const {
    return mono(Sound{recorder_->rate(), servers->pulse->channels(), recorder_->samples()});
  }
  std::size_t frameAt(Clock::time_point moment) const {
    return static_cast<std::size_t>(std::max(0.0, recorder_->frameAt(moment).value_or(0.0)));
  }

  TempDir dir_{"bramblebeat-pause"};
  std::filesystem::path trace_ = dir_ / "clock.trace";
  std::unique_ptr<Recorder> recorder_;
  std::unique_ptr<GameRun> run_;
  std::vector<Clock::time_point> clicks_;
  Clock::time_point songStart_;
};

// The canvas twice while a pause's panel is up, and twice in its count.
struct PauseSight {
  std::optional<RgbImage> panel;
  std::optional<RgbImage> panelLater;
  std::optional<RgbImage> count;
  std::optional<RgbImage> countLater;
  bool focusAway = false;  // the other window had the focus while paused
};

// Within the count's first third ("3", for 0.5 s from the frame that saw
// the key), two looks: nothing moves.
void lookAtCount(Player& player, PauseSight& sight, Clock::time_point asked) {
  sleepUntil(after(asked, 0.15));
  sight.count = player.canvas();
  sleepUntil(after(asked, 0.4));
  sight.countLater = player.canvas();
}

// Silence on the sink while paused, and the heard lag once the song went on.
struct PauseHeard {
  double rms = 0;
  double peak = 0;
  double silentSeconds = 0;
  double soundStoppedMs = 0;          // after the pause was asked, the last sound heard
  double musicBackAfterResumeMs = 0;  // after the resume was asked, the first sound heard
  HeardLagSpan span;                  // the song times the lag was looked for at
  std::optional<HeardLags> lags;
  std::string why;
};

PauseHeard listenToPause(const Player::PauseReport& pause, const std::vector<float>& heard, const Recorder& recorder,
                         const std::vector<Clock::time_point>& clicks) {
  PauseHeard result;
  const auto frameAt = [&](Clock::time_point moment) {
    return static_cast<std::size_t>(std::max(0.0, recorder.frameAt(moment).value_or(0.0)));
  };
  const double rate = recorder.rate();
  // The song went on no earlier than its time at the pause (the bot's, a
  // frame late at most) on the new start; less a little for that frame.
  const auto wentOn = after(*pause.wentOn(), -0.05);
  const std::size_t from = frameAt(after(pause.opened, silentFromAfterPause));
  const std::size_t to = frameAt(wentOn);
  result.silentSeconds = (static_cast<double>(to) - static_cast<double>(from)) / rate;
  result.rms = rms(heard, from, to);
  result.peak = peak(heard, from, to);
  const std::size_t opened = frameAt(pause.opened);
  std::size_t last = opened;
  for (std::size_t i = opened; i < std::min(to, heard.size()); ++i) {
    if (std::abs(heard[i]) > 1e-4) last = i;
  }
  result.soundStoppedMs = (static_cast<double>(last) - static_cast<double>(opened)) * 1000.0 / rate;
  const std::size_t resumed = frameAt(pause.resumed);
  const auto back = firstSound(heard, std::max(resumed, to), heard.size());
  if (!back) {
    result.why = "no sound after the resume";
    return result;
  }
  result.musicBackAfterResumeMs = (static_cast<double>(*back) - static_cast<double>(resumed)) * 1000.0 / rate;
  // Measured from the first sound on: the song time it was heard at on the new start.
  const auto backAt = recorder.timeOfFrame(static_cast<double>(*back));
  if (!backAt) {
    result.why = "the recording's clock is not known there";
    return result;
  }
  const double songTimeBack = secondsBetween(*pause.songStartAfter, *backAt);
  result.span = {songTimeBack + 0.1, songTimeBack + heardLagOpeningSeconds, 0.2};
  result.lags = measureHeardLags(*servers->pulse, recorder, clicks, *pause.songStartAfter, result.span, result.why);
  return result;
}

TEST_F(Pausing, AWholePlayPausedByEscapeAndByTheFocusGoingScoresEveryNotePerfectSilentWhilePausedAndOnTheClock) {
  ASSERT_NO_FATAL_FAILURE(startPlay());
  Player& player = run_->player();
  XSession& x = run_->x();
  const WindowId game = run_->window();
  const auto gameArea = x.geometry(game);
  ASSERT_TRUE(gameArea.has_value());
  const OtherWindow other(x, *gameArea);

  // Paused by Escape between two notes, for 3 s; by the focus at 25 s for 4 s.
  constexpr double escapePauseAt = 15.0;
  constexpr double focusPauseAt = 25.0;
  constexpr double focusAwaySeconds = 4.0;
  std::vector<PauseSight> sights(2);
  const auto lookWhilePaused = [&](PauseSight& sight, Clock::time_point returnBy) {
    sleepUntil(after(Clock::now(), 0.5));
    sight.panel = player.canvas();
    sleepUntil(after(returnBy, -0.2));
    sight.panelLater = player.canvas();
  };
  Player::BotOptions bot;
  bot.songStart = newestPlayStart(trace_);
  Player::BotPause byEscape;
  byEscape.songTime = escapePauseAt;
  byEscape.seconds = 3.0;
  byEscape.whilePaused = [&](Clock::time_point returnBy) { lookWhilePaused(sights[0], returnBy); };
  byEscape.resume = [&] {
    const auto asked = Clock::now();
    player.press("Escape");
    lookAtCount(player, sights[0], asked);
  };
  Player::BotPause byFocus;
  byFocus.songTime = focusPauseAt;
  byFocus.seconds = focusAwaySeconds;
  // The game's window has had the focus since the play began (SDL only
  // reports losing a focus it had); giving it to another window is what
  // the player's switching to another program does.
  byFocus.open = [&] {
    EXPECT_EQ(x.focusedWindow(), game) << "the game's window did not have the focus before the pause";
    x.focus(other.id());
  };
  byFocus.whilePaused = [&](Clock::time_point returnBy) {
    lookWhilePaused(sights[1], returnBy);
    sights[1].focusAway = x.focusedWindow() == other.id();
  };
  // Back to the game's window before Escape: the key goes to the window
  // that has the focus, and a count begun while the game still finds itself
  // away goes straight back to the panel. The focus change reaches the game
  // before the key, as the X server sent them.
  byFocus.resume = [&] {
    x.focus(game);
    const auto asked = Clock::now();
    player.press("Escape");
    lookAtCount(player, sights[1], asked);
  };
  bot.pauses = {byEscape, byFocus};
  const Player::BotReport report = player.playChart(songStart_, bot);
  std::printf("bot: %zu presses, keys down %.2f ms after their times (median), %.2f ms at the latest%s\n",
              report.presses, report.medianLateness() * 1000, report.worstLateness() * 1000,
              report.priorityRaised ? "" : " (its priority could not be raised)");
  ASSERT_FALSE(report.stoppedAtPause) << "after pause " << report.pauses.size()
                                      << " no new play line came to the clock trace: the song did not go on";
  ASSERT_EQ(report.pauses.size(), 2U);
  EXPECT_EQ(report.presses, chartNoteCount);

  // --- What the screen showed: the panel at rest while paused, as in its
  // reference picture whatever was under it; a count that does not move.
  const char* const pauseNames[2] = {"escape", "focus"};
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(std::string("the pause by ") + pauseNames[k]);
    const PauseSight& sight = sights[k];
    ASSERT_TRUE(sight.panel && sight.panelLater && sight.count && sight.countLater) << run_->whyNoPicture();
    player.save(*sight.panel, std::string("paused-") + pauseNames[k]);
    player.save(*sight.count, std::string("count-") + pauseNames[k]);
    EXPECT_TRUE(pauseShown(*sight.panel, 0)) << "no pause panel with Resume highlighted";
    EXPECT_EQ(differenceFromGolden(*sight.panel, "pause"), std::nullopt);
    EXPECT_EQ(*sight.panelLater, *sight.panel) << "the pause panel changed while paused";
    EXPECT_FALSE(pauseShown(*sight.count, 0)) << "the panel still shows after the resume";
    EXPECT_EQ(*sight.countLater, *sight.count) << "the playfield moved during the count";
  }
  EXPECT_TRUE(sights[1].focusAway) << "the other window did not keep the focus while paused";

  // --- Results: after the song on its last clock, every note Perfect.
  const auto lastStart = bot.songStart();
  ASSERT_TRUE(lastStart.has_value());
  sleepUntil(after(*lastStart, songEndSeconds));
  const RgbImage results = player.waitForCanvas("results", resultsShown, screenTimeout + milliseconds(2000));
  ASSERT_TRUE(resultsShown(results)) << "no results screen after the song";
  const ResultFigures figures = readResults(results);
  std::printf("results: %s\n", figures.describe().c_str());
  const auto perfect = countOf(figures.perfect);
  const auto miss = countOf(figures.miss);
  ASSERT_TRUE(perfect && countOf(figures.good) && countOf(figures.bad) && miss)
      << "unreadable figures: " << figures.describe();
  EXPECT_EQ(*perfect, 150) << figures.describe();
  ::testing::Test::RecordProperty("results", figures.describe());
  // What a 4 s loss of focus at 25 s costs: the notes due meanwhile, to a
  // game that ran on while the player was away; none to this one.
  long dueWhileAway = 0;
  for (const Note& note : chartNotes) {
    dueWhileAway += note.time > focusPauseAt && note.time < focusPauseAt + focusAwaySeconds ? 1 : 0;
  }
  std::printf(
      "the focus away for %.0f s at song time %.0f s: %ld notes lost (%ld notes fell due in those seconds, "
      "all lost to a game that ran on)\n",
      focusAwaySeconds, focusPauseAt, *miss, dueWhileAway);
  ::testing::Test::RecordProperty("notes_lost_focus_away_4s_at_25s", std::to_string(*miss));
  EXPECT_EQ(*miss, 0) << "notes were lost: " << figures.describe();

  const auto status = run_->closeWindow(milliseconds(5000));
  ASSERT_TRUE(status.has_value()) << "the game did not end when its window was closed";
  EXPECT_TRUE(status->cleanExit()) << status->describe();
  EXPECT_EQ(run_->game().standardError(), "");
  recorder_->stop();

  // --- What the sink heard around each pause.
  const std::vector<float> sound = heard();
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(std::string("the pause by ") + pauseNames[k]);
    const Player::PauseReport& pause = report.pauses[k];
    const PauseHeard heardThere = listenToPause(pause, sound, *recorder_, clicks_);
    std::printf(
        "pause by %s at song time %.2f s: the sound stopped %.0f ms after it was asked; over the %.2f s from "
        "%.1f s after it until the song went on the sink's level was RMS %s, peak %s; the music came back "
        "%.0f ms after the resume was asked\n",
        pauseNames[k], pause.songTime(), heardThere.soundStoppedMs, heardThere.silentSeconds, silentFromAfterPause,
        levelText(heardThere.rms).c_str(), levelText(heardThere.peak).c_str(), heardThere.musicBackAfterResumeMs);
    ::testing::Test::RecordProperty(std::string("paused_peak_dbfs_") + pauseNames[k],
                                    std::to_string(dbfs(heardThere.peak)));
    EXPECT_GT(heardThere.silentSeconds, 2.0) << "the pause was shorter than meant";
    EXPECT_LT(heardThere.peak, silencePeak) << "sound while paused: RMS " << heardThere.rms;
    EXPECT_GT(heardThere.musicBackAfterResumeMs, countSeconds * 1000.0) << "the music came back before the count's end";
    ASSERT_TRUE(heardThere.lags.has_value()) << heardThere.why;
    const HeardLags& lags = *heardThere.lags;
    const double worst = lags.worstUntil(heardThere.span.last);
    std::printf("  heard lag after the resume (song time s: ms):%s; median %.1f ms, worst %.1f ms\n",
                lags.listed().c_str(), lags.percentile(0.5), worst);
    ::testing::Test::RecordProperty(std::string("heard_lag_after_resume_worst_ms_") + pauseNames[k],
                                    std::to_string(worst));
    EXPECT_GE(lags.lags.size(), 10U) << "too little of the song was found after the resume";
    EXPECT_LE(std::abs(worst), heardLagLimitMs) << "the music did not go on where the clock is";
  }
}

// Pixels not of the clear colour outside the character's place.
long pixelsBesideTheCharacter(const RgbImage& canvas) {
  long others = 0;
  for (int y = 0; y < canvasHeight; ++y) {
    for (int x = 0; x < canvasWidth; ++x) {
      const bool character = x >= 90 && x < 90 + 84 && y >= 90 && y < 90 + 79;
      if (!character && canvas.at(x, y) != clearColour) ++others;
    }
  }
  return others;
}

// The grade pop-up read 0.11 s after each press with time to spare.
Player::BotOptions openingNotes(std::size_t count, Player& player, std::vector<std::string>& popups) {
  Player::BotOptions bot;
  bot.skip = [count](std::size_t note) { return note >= count; };
  bot.between = [&player, &popups](std::size_t, Clock::time_point pressed, Clock::time_point returnBy) {
    const auto moment = after(pressed, 0.11);
    if (secondsBetween(moment, returnBy) < 0.05) return;
    sleepUntil(moment);
    const auto canvas = player.canvas();
    popups.push_back(canvas ? readPopup(*canvas) : "no picture");
  };
  return bot;
}

std::string listed(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& word : words) text += (text.empty() ? "" : ", ") + (word.empty() ? "none" : word);
  return text;
}

// Escape, then Down `downs` times, each showing the pointer where it went.
void openPanelAndMoveTo(Player& player, int downs) {
  player.press("Escape");
  const RgbImage opened = player.waitForCanvas(
      "paused", [](const RgbImage& c) { return pauseShown(c, 0); }, screenTimeout);
  ASSERT_TRUE(pauseShown(opened, 0)) << "Escape did not open the pause panel";
  for (int k = 1; k <= downs; ++k) {
    player.press("Down");
    const RgbImage moved = player.waitForCanvas(
        "paused-" + std::to_string(k), [k](const RgbImage& c) { return pauseShown(c, k); }, screenTimeout);
    ASSERT_TRUE(pauseShown(moved, k)) << "Down did not move the pointer to entry " << k;
  }
}

TEST_F(Pausing, RetryPlaysTheSongAgainFromItsStartAndQuitShowsTheTitle) {
  ASSERT_NO_FATAL_FAILURE(startPlay());
  Player& player = run_->player();
  // The first four notes, then paused between the fourth and the fifth.
  constexpr std::size_t played = 4;
  const double pauseAt = (chartNotes[played - 1].time + chartNotes[played].time) / 2;
  std::vector<std::string> firstPopups;
  player.playChart(songStart_, openingNotes(played, player, firstPopups));
  sleepUntil(after(songStart_, pauseAt));
  const auto pausedAt = Clock::now();
  ASSERT_NO_FATAL_FAILURE(openPanelAndMoveTo(player, 1));

  // --- Retry: a new play on a clock from zero, the notes from the first.
  const auto retried = Clock::now();
  player.press("z");
  ASSERT_TRUE(pollUntil(milliseconds(3000), [&] { return tracedPlayStarts(trace_).size() >= 2; }))
      << "no new play line after Retry";
  const auto starts = tracedPlayStarts(trace_);
  ASSERT_EQ(starts.size(), 2U);
  const Clock::time_point again = starts[1];
  const double retryStartMs = secondsBetween(retried, again) * 1000.0;
  std::printf("Retry: the new play's clock starts %.1f ms after Z went down\n", retryStartMs);
  EXPECT_GE(retryStartMs, 0.0) << "the new play's clock starts before Retry was chosen";
  EXPECT_LT(retryStartMs, 500.0) << "the new play's clock does not start when Retry is chosen";
  // As at a play's start, the idle character alone on the playfield.
  sleepUntil(after(again, 0.5));
  const auto fresh = player.canvas();
  ASSERT_TRUE(fresh.has_value()) << run_->whyNoPicture();
  player.save(*fresh, "retried");
  EXPECT_TRUE(coverage(*fresh, GamePictures::get().characterFrames.front().picture, 90, 90).complete())
      << "the idle character is not at (90, 90) after Retry";
  EXPECT_EQ(pixelsBesideTheCharacter(*fresh), 0)
      << "something besides the character shows after Retry, before the first note";
  std::vector<std::string> againPopups;
  const Player::BotReport replay = player.playChart(again, openingNotes(played, player, againPopups));
  std::printf("pop-ups after the first play's presses: %s; after Retry: %s\n", listed(firstPopups).c_str(),
              listed(againPopups).c_str());
  EXPECT_EQ(replay.presses, played);
  // Each pop-up read says Perfect; a look now and then may come too late to read one.
  const auto perfectPopups = std::count(againPopups.begin(), againPopups.end(), "Perfect");
  const auto unread = std::count(againPopups.begin(), againPopups.end(), "");
  EXPECT_EQ(perfectPopups + unread, static_cast<long>(againPopups.size())) << "a note after Retry was not Perfect";
  EXPECT_GE(perfectPopups, static_cast<long>(played) - 1) << "the Perfect pop-up was rarely seen after Retry";

  // --- Quit: the title, Start highlighted, within a second.
  sleepUntil(after(again, pauseAt));
  ASSERT_NO_FATAL_FAILURE(openPanelAndMoveTo(player, 2));
  // Z held while the title is looked for: the key that chose Quit is not
  // the title's too.
  XSession& x = run_->x();
  x.focus(run_->window());
  x.keyDown("z");
  const auto quit = Clock::now();
  const RgbImage title = player.waitForCanvas(
      "title-after-quit", [](const RgbImage& c) { return titleShown(c, 0); }, milliseconds(1000));
  const double titleAfterMs = secondsBetween(quit, Clock::now()) * 1000.0;
  sleepUntil(after(quit, 0.1));
  x.keyUp("z");
  std::printf("Quit: the title seen %.0f ms after Z went down\n", titleAfterMs);
  ASSERT_TRUE(titleShown(title, 0)) << "Quit did not show the title with Start highlighted within a second";
  EXPECT_EQ(differenceFromGolden(title, "title"), std::nullopt);
  // A while on the title, to hear it silent; it stays as it was.
  std::this_thread::sleep_for(milliseconds(1500));
  const auto stayed = player.canvas();
  ASSERT_TRUE(stayed.has_value()) << run_->whyNoPicture();
  EXPECT_EQ(*stayed, title) << "the title did not stay after Quit";
  const auto listened = Clock::now();
  const auto status = run_->closeWindow(milliseconds(5000));
  ASSERT_TRUE(status.has_value()) << "the game did not end when its window was closed";
  EXPECT_TRUE(status->cleanExit()) << status->describe();
  EXPECT_EQ(run_->game().standardError(), "");
  recorder_->stop();

  // --- What the sink heard: silence from the pause to Retry, then the song
  // from its opening, on the new clock; silence on the title after Quit.
  const std::vector<float> sound = heard();
  const auto song = decodeOggVorbis(checkoutRoot() / "asset/song.ogg");
  ASSERT_TRUE(song.has_value()) << "cannot decode asset/song.ogg";
  const std::vector<float> songMono = mono(*song);
  const std::size_t silentFrom = frameAt(after(pausedAt, silentFromAfterPause));
  const auto opening = findSongOpening(sound, songMono, song->rate, frameAt(retried), frameAt(after(retried, 3.0)));
  ASSERT_TRUE(opening.has_value()) << "nothing was heard after Retry";
  EXPECT_GT(opening->correlation, 0.9) << "the song's opening was not heard after Retry";
  EXPECT_LT(peak(sound, silentFrom, frameAt(retried)), silencePeak) << "sound while paused before Retry";
  EXPECT_LT(opening->peakBefore, silencePeak) << "something was heard after Retry before the song's opening";
  const double cutInMs = static_cast<double>(opening->cutIn) * 1000.0 / song->rate;
  std::printf("after Retry the song was heard from %.1f ms into it (correlation %.4f)\n", cutInMs,
              opening->correlation);
  EXPECT_LT(cutInMs, 200.0) << "the song after Retry did not start from its opening";
  std::string why;
  const auto lags =
      measureHeardLags(*servers->pulse, *recorder_, clicks_, again, {0.5, heardLagOpeningSeconds, 0.25}, why);
  ASSERT_TRUE(lags.has_value()) << why;
  std::printf("heard lag after Retry (song time s: ms):%s\n", lags->listed().c_str());
  EXPECT_GE(lags->lags.size(), 8U) << "too little of the song was found after Retry";
  EXPECT_LE(std::abs(lags->worstUntil(heardLagOpeningSeconds)), heardLagLimitMs)
      << "the song after Retry is not heard on its clock";
  const std::size_t titleFrom = frameAt(after(quit, silentFromAfterPause));
  const double titlePeak = peak(sound, titleFrom, frameAt(listened));
  std::printf("on the title after Quit the sink's peak was %s\n", levelText(titlePeak).c_str());
  EXPECT_LT(titlePeak, silencePeak) << "sound on the title after Quit";
}

// The clock trace's lines: while the song's clock stands, none are added.
std::size_t traceLines(const std::filesystem::path& trace) {
  const std::string text = readFile(trace);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Minimising needs a window manager: Debian's openbox, on a display of the
// test's own (it frames and focuses windows, which the other tests' display
// must not do), started once the game's window is found among the top-level
// windows it then frames.
TEST(Minimising, TheWindowMinimisedInPlayPausesItAndEscapeResumesItWhenItIsBack) {
  ASSERT_TRUE(servers->failure.empty()) << servers->failure;
  const auto openbox = findProgram("openbox");
  if (openbox.empty()) {
    GTEST_SKIP() << "openbox is not installed (scripts/setup installs it): minimising needs a window manager";
  }
  VirtualDisplay display;
  TempDir dir{"bramblebeat-minimise"};
  const auto trace = dir / "clock.trace";
  GameRun run(
      {&display, servers->pulse.get(), checkoutRoot(), {{clockTraceVariable, trace.string()}}, currentTestName()});
  XSession& x = run.x();
  const WindowId game = run.window();
  ProcessOptions wmOptions;
  wmOptions.argv = {openbox.string(), "--sm-disable"};
  wmOptions.environment = Environment::inherited()
                              .set("DISPLAY", display.name())
                              .set("HOME", dir.path().string())
                              .set("XDG_CONFIG_HOME", (dir / "config").string())
                              .set("XDG_CACHE_HOME", (dir / "cache").string())
                              .unset("DBUS_SESSION_BUS_ADDRESS");
  wmOptions.stdoutPath = dir / "openbox.out";
  wmOptions.stderrPath = dir / "openbox.err";
  Process wm(wmOptions);
  ASSERT_TRUE(pollUntil(milliseconds(10000), [&] { return x.parent(game) != x.root(); }))
      << "openbox did not frame the game's window; it said: " << readFile(dir / "openbox.err");

  const auto started = run.startPlayFromTitle();
  ASSERT_TRUE(started.has_value());
  ASSERT_TRUE(pollUntil(milliseconds(5000), [&] { return !tracedPlayStarts(trace).empty(); }))
      << "the game wrote no play start to its clock trace";
  const Clock::time_point songStart = tracedPlayStarts(trace).front();

  // Before the first note comes in.
  sleepUntil(after(songStart, 2.0));
  x.iconify(game);
  const auto minimised = Clock::now();
  ASSERT_TRUE(pollUntil(milliseconds(3000), [&] { return !x.viewable(game); })) << "the window was not minimised";
  // The song's clock stands: the trace, a line a second while it runs, stays as it was.
  sleepUntil(after(minimised, 0.5));
  const std::size_t linesThen = traceLines(trace);
  sleepUntil(after(minimised, 2.5));
  EXPECT_EQ(traceLines(trace), linesThen) << "the song's clock ran on while the window was minimised";

  x.restore(game);
  ASSERT_TRUE(pollUntil(milliseconds(3000), [&] { return x.viewable(game); })) << "the window did not come back";
  x.focus(game);
  const RgbImage back = run.player().waitForCanvas(
      "back", [](const RgbImage& c) { return pauseShown(c, 0); }, screenTimeout);
  EXPECT_TRUE(pauseShown(back, 0)) << "no pause panel when the minimised window came back";
  run.player().press("Escape");
  ASSERT_TRUE(pollUntil(milliseconds(5000), [&] { return tracedPlayStarts(trace).size() >= 2; }))
      << "the song did not go on after Escape";
  const double standing = secondsBetween(songStart, tracedPlayStarts(trace)[1]);
  std::printf("minimised at song time 2 s: the song's clock stood %.2f s, from the minimising to the count's end\n",
              standing);
  EXPECT_GT(standing, 2.5 + countSeconds) << "the song's clock did not stand while the window was minimised";

  const auto status = run.closeWindow(milliseconds(5000));
  ASSERT_TRUE(status.has_value()) << "the game did not end when its window was closed";
  EXPECT_TRUE(status->cleanExit()) << status->describe();
  EXPECT_EQ(run.game().standardError(), "");
  wm.stop();
}

}  // namespace
}  // namespace e2e
