// The Windows zip as a player gets it, unpacked into a scratch folder and run
// with wine64 in the test run's fresh prefix, on the private display with the
// private PulseAudio null sink as Wine's sound device: the title and its menu
// as in the Linux game's reference pictures, the settings kept under
// %APPDATA%, F12 writing into the working directory, a clean close, and a bot
// play of the whole chart with the song heard from the start of play, paused
// by Escape, by the focus lost and by the window minimised, silent and still
// while paused and heard again where it stood. Skipped, saying why, only when wine64 cannot start on
// this machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <thread>

#include "app/clock_trace.h"
#include "harness/audio.h"
#include "harness/game_run.h"
#include "harness/golden.h"
#include "harness/heard_lag.h"
#include "harness/pulse_reference.h"
#include "harness/shared_servers.h"
#include "harness/sheet.h"
#include "play/pause.h"
#include "songs/built_in_chart.h"
#include "stand_in_window_manager.h"
#include "wine.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Wine starts its own services before the program's window shows.
constexpr milliseconds wineStartTimeout{60000};
constexpr milliseconds screenTimeout{5000};
constexpr milliseconds exitTimeout{15000};
constexpr milliseconds captureTimeout{5000};
constexpr milliseconds slowFramePause{250};
// Long enough for the panel's slide, short of its value key's repeat.
constexpr milliseconds panelPause{300};
constexpr long minimumPerfectOrGood = 145;
// As on Linux: the opening heard whole.
constexpr double minimumOpeningCorrelation = 0.9;
constexpr milliseconds traceTimeout{5000};
constexpr int referenceClicks = 8;
constexpr milliseconds referenceClickInterval{150};
// The trace's start of play against the one seen on the screen: a few frames
// at most, where the wrong clock is off by a seventh of a second or more.
constexpr double clockAgreementMs = 50;

// The pauses: each in a gap of the chart (the next note is at least 0.86 s
// on), a moment after the note before it was pressed.
constexpr std::size_t escapeAfterNote = 18;
constexpr std::size_t focusAfterNote = 59;
constexpr std::size_t minimiseAfterNote = 90;
constexpr double pauseAfterPress = 0.2;
static_assert(chartNotes[escapeAfterNote + 1].time - chartNotes[escapeAfterNote].time > 0.8);
static_assert(chartNotes[focusAfterNote + 1].time - chartNotes[focusAfterNote].time > 0.8);
static_assert(chartNotes[minimiseAfterNote + 1].time - chartNotes[minimiseAfterNote].time > 0.8);
// How long the paused canvas must stay the same picture, and the window
// stays minimised (Wine shows none of its frames meanwhile).
constexpr milliseconds stillFor{1000};
constexpr milliseconds minimisedFor{1000};
// The song's start moves on by the pause and the count to within a few slow frames.
constexpr double frameSlack = 0.25;
// What was handed to the sound device before the pause has played by then.
constexpr double silentAfter = 0.3;
// -60 dBFS: the null sink records exact zeros when nothing plays.
constexpr double silenceCeiling = 1e-3;
// The heard lag after the song goes on: from a moment after it on, at the
// heard-lag tests' step, over a few bars.
constexpr double heardAgainAfter = 0.25;
constexpr double heardAgainSpan = 10.0;
constexpr double heardLagStep = 0.5;
constexpr std::size_t minimumMomentsHeardAgain = 15;  // of 21
// The few seconds before a pause heard for comparison, none of whose pieces
// (a second of song from each moment) reaches into the pause.
constexpr double heardBeforeSpan = 3.0;
constexpr double heardLagPiece = 1.0;
// Where the song may be heard against its clock under Wine, in milliseconds:
// as on Linux, the music is put on the clock by the latency WASAPI reports,
// and the recording's clock can lead the sink by a few tens of milliseconds.
constexpr double earliestHeardMs = -50.0;
constexpr double latestHeardMs = 150.0;

double decibels(double level) { return 20.0 * std::log10(level); }

// The pause panel at rest: its picture, the heading "Paused" on it and the
// pointer by Resume.
bool pausePanelShown(const RgbImage& canvas) {
  const GamePictures& p = GamePictures::get();
  const auto heading = p.font.read(
      canvas, 100, 52, p.font.measure("Paused") + 1, [](Rgb c) { return isFlatInk(c, textColour); }, "Paused");
  return coverage(canvas, p.panelPicture, 0, -8).fraction() > 0.85 &&
         coverage(canvas, p.menuCursor, 78, 76).complete() && heading == "Paused";
}

// The starts of the song's clock in the clock trace, on the game's clock:
// the play's start, then one each time the song went on after a pause.
std::vector<double> playStarts(const fs::path& trace) {
  std::ifstream in(trace);
  std::vector<double> starts;
  for (std::string word; in >> word;) {
    double first = 0;
    if (word == "play" && in >> first) starts.push_back(first);
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return starts;
}

SharedServers* const servers = addSharedServers();

// The output latency the game worked with, from WASAPI's reports: at the
// start of play and the range of its once-a-second readings. A figure only.
void printBelievedLatency(const fs::path& trace) {
  std::ifstream in(trace);
  double atStart = -1;
  double lowest = 1e9;
  double highest = -1;
  for (std::string word; in >> word;) {
    double first = 0;
    double second = 0;
    in >> first >> second;
    if (word == "play") atStart = second;
    if (word == "latency") {
      lowest = std::min(lowest, second);
      highest = std::max(highest, second);
    }
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  std::printf("output latency the game believed under Wine: %.1f ms at the start of play, %.1f to %.1f ms during it\n",
              atStart * 1000, lowest * 1000, highest * 1000);
  ::testing::Test::RecordProperty("latency_at_play_start_ms", std::to_string(atStart * 1000));
}

class WindowsGame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto why = wine::cannotStart()) GTEST_SKIP() << *why;
    ASSERT_TRUE(servers->failure.empty()) << servers->failure;
    ASSERT_TRUE(fs::exists(wine::prefixReadyMark()))
        << "no Wine prefix at " << wine::prefix() << ": the test windows_wine_prefix makes it";
    ASSERT_EQ(wine::unzip(scratch_.path()), std::nullopt);
  }

  // The game first, by its process id, then whatever Wine still runs for it.
  void TearDown() override {
    run_.reset();
    EXPECT_TRUE(wine::stopServer()) << "the prefix's wineserver did not end";
  }

  fs::path gameFolder() const { return scratch_ / "bramblebeat"; }

  GameRun& start(const fs::path& workingDirectory,
                 const std::vector<std::pair<std::string, std::string>>& extraEnvironment = {}) {
    GameRun::Options options{servers->display.get(), servers->pulse.get(), workingDirectory, wine::environment(),
                             currentTestName()};
    options.extraEnvironment.insert(options.extraEnvironment.end(), extraEnvironment.begin(), extraEnvironment.end());
    options.executable = gameFolder() / "bramblebeat.exe";
    options.launcher = {wine::wine64().string()};
    options.startTimeout = wineStartTimeout;
    run_ = std::make_unique<GameRun>(options);
    // Software OpenGL through Wine on a busy two-core machine makes slow
    // frames: a key's release and its next press must not fall into one.
    run_->player().setPauseAfterPress(slowFramePause);
    return *run_;
  }

  // Closes the window as a window manager does: the game ends with status 0
  // and writes nothing to standard error besides Wine's own lines.
  void closeCleanly(GameRun& run) {
    const auto status = run.closeWindow(exitTimeout);
    ASSERT_TRUE(status.has_value()) << "the game still runs " << exitTimeout.count() << " ms after its window was "
                                    << "asked to close";
    EXPECT_TRUE(status->cleanExit()) << status->describe();
    EXPECT_EQ(wine::programLines(run.game().standardError()), std::vector<std::string>{})
        << "its whole standard error:\n"
        << run.game().standardError();
  }

  // %APPDATA%\bramblebeat\settings.ini in the prefix, for whichever user Wine
  // runs as; empty when there is none.
  static fs::path settingsFile() {
    const fs::path users = wine::prefix() / "drive_c/users";
    for (const auto& user : fs::directory_iterator(users)) {
      const fs::path file = user.path() / "AppData/Roaming/bramblebeat/settings.ini";
      if (fs::exists(file)) return file;
    }
    return {};
  }

  static std::size_t filesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  // From the title: O opens Options on the audio offset, a short Right
  // raises it by one step, Escape closes the panel, which keeps the change.
  static void raiseAudioOffsetOnOptions(Player& player) {
    player.press("o");
    std::this_thread::sleep_for(panelPause);
    player.press("Right");
    std::this_thread::sleep_for(panelPause);
    player.press("Escape");
    const RgbImage back = player.waitForCanvas(
        "title-after-options", [](const RgbImage& c) { return titleShown(c, 0); }, screenTimeout);
    ASSERT_TRUE(titleShown(back, 0)) << "Escape on Options did not bring back the title";
  }

  // A pause of the play, as the test made and ended it.
  struct Pause {
    std::string what;
    Clock::time_point opened;   // Escape down, the focus taken or the window minimised
    Clock::time_point resumed;  // the Escape that ended it down
    Clock::time_point goesOn;   // the end of the count after it
    double startMoved = 0;      // how far the song clock's start moved on, in seconds
  };

  // The pause opened at `opened`, the player back: the panel shows and
  // stays the same picture for a second. Then Escape, and after the count a
  // new play line in the trace whose start has moved on by the pause and the
  // count: the song goes on where it stood. Nothing, with the failure
  // recorded, when it does not.
  std::optional<Pause> pauseAndGoOn(GameRun& run, const fs::path& trace, Clock::time_point opened,
                                    const std::string& what) {
    Player& player = run.player();
    const std::size_t linesBefore = playStarts(trace).size();
    const RgbImage paused = player.waitForCanvas(what + "-paused", pausePanelShown, screenTimeout);
    if (!pausePanelShown(paused)) {
      ADD_FAILURE() << "no pause panel after " << what;
      return std::nullopt;
    }
    std::this_thread::sleep_for(stillFor);
    const auto later = player.canvas();
    EXPECT_TRUE(later.has_value()) << run.whyNoPicture();
    if (later && *later != paused) {
      player.save(*later, what + "-paused-later");
      ADD_FAILURE() << "the paused canvas changed within a second (" << what << ")";
    }
    Pause pause{what, opened, Clock::now(), {}, 0};
    player.press("Escape");
    pause.goesOn = after(pause.resumed, leadInDuration);
    if (!pollUntil(std::chrono::duration_cast<milliseconds>(Seconds(leadInDuration)) + traceTimeout,
                   [&] { return playStarts(trace).size() > linesBefore; })) {
      ADD_FAILURE() << "the song did not go on after Escape (" << what << ")";
      return std::nullopt;
    }
    const std::vector<double> starts = playStarts(trace);
    pause.startMoved = starts[linesBefore] - starts[linesBefore - 1];
    const double pausedAndCounted = secondsBetween(opened, pause.goesOn);
    std::printf("%s: the song clock's start moved on %.3f s; the pause and the count took %.3f s\n", what.c_str(),
                pause.startMoved, pausedAndCounted);
    EXPECT_NEAR(pause.startMoved, pausedAndCounted, frameSlack) << "the song did not go on where it stood";
    return pause;
  }

  // Gives the game's window the focus back and waits until Wine has it there.
  static void giveFocusBack(GameRun& run, wine::StandInWindowManager& manager) {
    manager.giveFocusBack();
    EXPECT_TRUE(pollUntil(screenTimeout, [&] { return run.x().focusedWindow() == run.window(); }))
        << "Wine did not take the focus back for the game's window";
  }

  TempDir scratch_{"bramblebeat-windows"};  // holds only the unpacked zip, and what the game writes
  std::unique_ptr<GameRun> run_;
};

// Started from the folder the zip was unpacked into, so that the assets are
// found only beside the program and F12's screenshot must go to the working
// directory, not beside the program.
TEST_F(WindowsGame, ShowsTheTitleAndMenuAsOnLinuxKeepsSettingsInAppDataSavesF12InTheWorkingDirectoryAndClosesCleanly) {
  GameRun& run = start(scratch_.path());
  Player& player = run.player();
  const RgbImage title = run.firstFrame("title-first");
  EXPECT_TRUE(titleShown(title, 0)) << "the first frames do not show the title with Start highlighted";
  EXPECT_EQ(differenceFromGolden(title, "title"), std::nullopt);
  // The window's icon is the hedgehog of the desktop icons, in full colour
  // (RGFW takes 8 bits a channel).
  const auto icon = run.x().icon(run.window());
  ASSERT_TRUE(icon.has_value()) << "the window has no icon";
  const auto expectedIcon = SpriteSheet::load(checkoutRoot() / "asset/icons/bramblebeat-64.png");
  ASSERT_TRUE(expectedIcon.has_value());
  EXPECT_EQ(iconDifference(*icon, *expectedIcon, 0), std::nullopt);

  walkTitleMenuAndAbout(player, title);

  // The audio offset raised by a step on Options, twice: the first closing
  // writes the settings file, the second must replace it.
  for (const char* kept : {"audio_offset_ms = 1", "audio_offset_ms = 2"}) {
    SCOPED_TRACE(kept);
    ASSERT_NO_FATAL_FAILURE(raiseAudioOffsetOnOptions(player));
    const fs::path file = settingsFile();
    ASSERT_FALSE(file.empty()) << "no bramblebeat\\settings.ini under the prefix's users' AppData\\Roaming";
    EXPECT_NE(readFile(file).find(kept), std::string::npos) << file << " holds:\n" << readFile(file);
    EXPECT_EQ(filesIn(file.parent_path()), 1U) << "a temporary file was left beside " << file;
  }
  // The next test starts without it, as from a fresh prefix.
  fs::remove_all(settingsFile().parent_path());

  player.press("F12");
  const fs::path screenshot = scratch_ / "screenshot000.png";
  ASSERT_TRUE(pollUntil(captureTimeout, [&] { return fs::exists(screenshot); }))
      << "F12 wrote no screenshot000.png into the working directory";
  EXPECT_FALSE(fs::exists(gameFolder() / "screenshot000.png")) << "F12 wrote beside the program";
  // Written whole by the time the game is closed.
  ASSERT_NO_FATAL_FAILURE(closeCleanly(run));
  const auto saved = loadPng(screenshot);
  ASSERT_TRUE(saved.has_value()) << "screenshot000.png is no PNG";
  EXPECT_EQ(saved->width(), 3 * canvasWidth);
  EXPECT_EQ(saved->height(), 3 * canvasHeight);
}

// Started from the program's own folder, as a double-click in Explorer does.
// The play is paused three times on the way: by Escape, by the focus given to
// another window and by the window minimised; each time the song stands
// silent under a still panel and goes on where it stood after Escape's count.
TEST_F(WindowsGame, BotPlaysTheWholeChartPausedByEscapeFocusLossAndMinimisingToTheResultsHearingTheSong) {
  Recorder recorder(*servers->pulse, scratch_ / "recording.raw");
  ASSERT_TRUE(recorder.waitUntilRecording()) << "parec recorded nothing";
  // The game's clock trace, for the song's clock and the output latency it
  // worked with: a Windows path, which Wine's Z: drive maps to the scratch folder.
  const fs::path trace = scratch_ / "clock-trace.txt";
  GameRun& run = start(gameFolder(), {{clockTraceVariable, "Z:" + trace.string()}});
  Player& player = run.player();
  wine::StandInWindowManager manager(servers->display->name(), run.window());
  // While the title is silent: the yardstick for when the sink plays what it records.
  const auto clicks = playReferenceClicks(*servers->pulse, referenceClicks, referenceClickInterval);
  ASSERT_EQ(clicks.size(), static_cast<std::size_t>(referenceClicks)) << "the reference clicks did not play";
  const auto start = run.startPlayFromTitle();
  ASSERT_TRUE(start.has_value());
  ASSERT_TRUE(pollUntil(traceTimeout, [&] { return !playStarts(trace).empty(); }))
      << "the game wrote no play start to its clock trace";
  const double firstStart = playStarts(trace).front();
  // The heard lags below put the song on the test's clock by the trace.
  const double traceAfterScreenMs = secondsBetween(start->estimate, wine::onTestClock(firstStart)) * 1000;
  std::printf("the play's start in the clock trace: %.1f ms after the start seen on the screen\n", traceAfterScreenMs);
  ASSERT_LT(std::abs(traceAfterScreenMs), clockAgreementMs) << "the clock trace is not on the test's clock";

  // The bot plays up to a pause, and after it on the clock the song goes on from.
  Player::BotReport report;
  report.lateness.assign(chartNoteCount, 0.0);
  std::size_t nextNote = 0;
  Clock::time_point notesStart = start->estimate;
  const auto playUpTo = [&](std::size_t lastNote) {
    const std::size_t first = nextNote;
    const Player::BotReport part =
        player.playChart(notesStart, {.skip = [&](std::size_t note) { return note < first || note > lastNote; },
                                      .between = {},
                                      .pauses = {},
                                      .songStart = {}});
    for (std::size_t note = first; note <= lastNote && note < chartNoteCount; ++note) {
      report.lateness[note] = part.lateness[note];
    }
    report.presses += part.presses;
    nextNote = lastNote + 1;
  };

  // By Escape, in a gap of the chart, a few hundredths of a second after the note before it.
  playUpTo(escapeAfterNote);
  sleepUntil(after(notesStart, chartNotes[escapeAfterNote].time + pauseAfterPress));
  const Clock::time_point escapePressed = Clock::now();
  player.press("Escape");
  const auto byEscape = pauseAndGoOn(run, trace, escapePressed, "escape");
  ASSERT_TRUE(byEscape.has_value());
  notesStart = after(notesStart, byEscape->startMoved);

  // By the focus taken away; given back, the panel stays until Escape.
  playUpTo(focusAfterNote);
  sleepUntil(after(notesStart, chartNotes[focusAfterNote].time + pauseAfterPress));
  const Clock::time_point focusTaken = Clock::now();
  manager.takeFocus();
  EXPECT_EQ(run.x().focusedWindow(), manager.ownWindow()) << "the test's window did not get the focus";
  ASSERT_TRUE(pausePanelShown(player.waitForCanvas("focus-away", pausePanelShown, screenTimeout)))
      << "the focus lost did not pause the play";
  giveFocusBack(run, manager);
  const auto byFocus = pauseAndGoOn(run, trace, focusTaken, "focus-lost");
  ASSERT_TRUE(byFocus.has_value());
  notesStart = after(notesStart, byFocus->startMoved);

  // By the window minimised; restored (and given the focus, which minimising
  // took), the panel stays until Escape.
  playUpTo(minimiseAfterNote);
  sleepUntil(after(notesStart, chartNotes[minimiseAfterNote].time + pauseAfterPress));
  const Clock::time_point minimised = Clock::now();
  manager.iconify();
  std::this_thread::sleep_for(minimisedFor);
  manager.restore();
  giveFocusBack(run, manager);
  const auto byMinimising = pauseAndGoOn(run, trace, minimised, "minimised");
  ASSERT_TRUE(byMinimising.has_value());
  notesStart = after(notesStart, byMinimising->startMoved);

  playUpTo(chartNoteCount - 1);
  std::printf("bot: %zu presses, keys down %.2f ms after their times (median), %.2f ms at the latest\n", report.presses,
              report.medianLateness() * 1000, report.worstLateness() * 1000);
  sleepUntil(after(notesStart, songEndSeconds));
  const RgbImage results = player.waitForCanvas("results", resultsShown, screenTimeout + milliseconds(2000));
  ASSERT_TRUE(resultsShown(results)) << "no results screen after the song";
  const ResultFigures figures = readResults(results);
  std::printf("results under Wine: %s\n", figures.describe().c_str());
  ::testing::Test::RecordProperty("results", figures.describe());
  const auto perfect = countOf(figures.perfect);
  const auto good = countOf(figures.good);
  ASSERT_TRUE(perfect && good) << "unreadable figures: " << figures.describe();
  EXPECT_GE(*perfect + *good, minimumPerfectOrGood) << figures.describe();
  ASSERT_NO_FATAL_FAILURE(closeCleanly(run));
  recorder.stop();

  // The song from its first sample, within a few seconds of Enter, where play began.
  const auto song = decodeOggVorbis(checkoutRoot() / "asset/song.ogg");
  ASSERT_TRUE(song.has_value()) << "cannot decode asset/song.ogg";
  ASSERT_EQ(song->rate, servers->pulse->rate());
  const std::vector<float> heard = mono(Sound{servers->pulse->rate(), servers->pulse->channels(), recorder.samples()});
  const auto enterFrame = static_cast<std::size_t>(recorder.frameAt(start->enterPressed).value_or(0.0));
  const auto opening = findSongOpening(heard, mono(*song), song->rate, enterFrame,
                                       enterFrame + static_cast<std::size_t>(3 * song->rate));
  ASSERT_TRUE(opening.has_value()) << "nothing was heard after Enter";
  EXPECT_GT(opening->correlation, minimumOpeningCorrelation) << "the song's opening was not heard after Enter";
  std::printf("the song's opening found at a correlation of %.3f\n", opening->correlation);
  const double playFrame = recorder.frameAt(start->estimate).value_or(0.0);
  const double offsetMs = (static_cast<double>(opening->songStart) - playFrame) * 1000.0 / song->rate;
  std::printf("audio offset under Wine: the song's first sample was heard %.1f ms after the first frame of play\n",
              offsetMs);
  ::testing::Test::RecordProperty("audio_offset_ms", std::to_string(offsetMs));
  EXPECT_GT(offsetMs, earliestHeardMs) << "the song was heard before play began";
  EXPECT_LT(offsetMs, latestHeardMs) << "the song lags the start of play";
  printBelievedLatency(trace);

  // Silent while paused, and heard again once the song goes on where it stood.
  const std::vector<double> starts = playStarts(trace);
  ASSERT_EQ(starts.size(), 4U) << "not one play line for the play's start and one for each going on";
  const std::array pauses{*byEscape, *byFocus, *byMinimising};
  for (std::size_t k = 0; k < pauses.size(); ++k) {
    const Pause& pause = pauses[k];
    SCOPED_TRACE(pause.what);
    const std::size_t from = static_cast<std::size_t>(recorder.frameAt(after(pause.opened, silentAfter)).value_or(0));
    const std::size_t to = static_cast<std::size_t>(recorder.frameAt(pause.resumed).value_or(0));
    ASSERT_GT(to, from + static_cast<std::size_t>(song->rate / 2)) << "too short a pause to listen to";
    const double loudest = peak(heard, from, to);
    std::printf(
        "%s: the sink from %.1f s after the pause to the Escape that ended it (%.2f s): rms %.1f dBFS, peak "
        "%.1f dBFS\n",
        pause.what.c_str(), silentAfter, static_cast<double>(to - from) / song->rate, decibels(rms(heard, from, to)),
        decibels(loudest));
    ::testing::Test::RecordProperty(pause.what + "_paused_peak", std::to_string(loudest));
    EXPECT_LT(loudest, silenceCeiling) << "the music was heard while paused";

    // The heard lag in the seconds before the pause, on the clock the song
    // ran on then, and after the count, on the one it goes on by.
    const Clock::time_point oldStart = wine::onTestClock(starts[k]);
    const Clock::time_point newStart = wine::onTestClock(starts[k + 1]);
    const double stoodAt = secondsBetween(newStart, pause.goesOn);
    std::string why;
    const auto before =
        measureHeardLags(*servers->pulse, recorder, clicks, oldStart,
                         {stoodAt - heardBeforeSpan - heardLagPiece, stoodAt - heardLagPiece, heardLagStep}, why);
    ASSERT_TRUE(before.has_value()) << why;
    const double first = stoodAt + heardAgainAfter;
    const auto again = measureHeardLags(*servers->pulse, recorder, clicks, newStart,
                                        {first, first + heardAgainSpan, heardLagStep}, why);
    ASSERT_TRUE(again.has_value()) << why;
    HeardLags firstSeconds = *again;
    std::erase_if(firstSeconds.lags, [&](const auto& lag) { return lag.first > first + heardLagOpeningSeconds; });
    std::printf(
        "%s: the song went on at %.2f s; heard lag %.1f ms (median) in the %.0f s before the pause, %.1f ms "
        "in the %.0f s after the count, %.1f ms over %zu moments of the %.0f s after it:%s\n",
        pause.what.c_str(), stoodAt, before->percentile(0.5), heardBeforeSpan, firstSeconds.percentile(0.5),
        heardLagOpeningSeconds, again->percentile(0.5), again->lags.size(), heardAgainSpan, again->listed().c_str());
    ::testing::Test::RecordProperty(pause.what + "_heard_lag_before_ms", std::to_string(before->percentile(0.5)));
    ::testing::Test::RecordProperty(pause.what + "_heard_lag_after_ms", std::to_string(firstSeconds.percentile(0.5)));
    EXPECT_GE(again->lags.size(), minimumMomentsHeardAgain) << "the song was not heard again where it stood";
    ASSERT_FALSE(firstSeconds.lags.empty()) << "the song's first seconds after the count were not heard";
    // As the play's opening: where the clock has it, by the latency WASAPI reports.
    EXPECT_GT(firstSeconds.percentile(0.5), earliestHeardMs) << "the song was heard ahead of its clock after the pause";
    EXPECT_LT(firstSeconds.percentile(0.5), latestHeardMs) << "the song lags its clock after the pause";
  }
}

}  // namespace
}  // namespace e2e
