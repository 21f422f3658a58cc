// The Windows zip as a player gets it, unpacked into a scratch folder and run
// with wine64 in the test run's fresh prefix, on the private display with the
// private PulseAudio null sink as Wine's sound device: the title and its menu
// as in the Linux game's reference pictures, the settings kept under
// %APPDATA%, F12 writing into the working directory, a clean close, and a bot play of the whole chart with the song
// heard from the start of play. Skipped, saying why, only when wine64 cannot
// start on this machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <thread>

#include "app/clock_trace.h"
#include "harness/audio.h"
#include "harness/game_run.h"
#include "harness/golden.h"
#include "harness/shared_servers.h"
#include "harness/sheet.h"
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
TEST_F(WindowsGame, BotPlaysTheWholeChartToTheResultsHearingTheSong) {
  Recorder recorder(*servers->pulse, scratch_ / "recording.raw");
  ASSERT_TRUE(recorder.waitUntilRecording()) << "parec recorded nothing";
  // The game's clock trace, for the output latency it worked with: a Windows
  // path, which Wine's Z: drive maps to the scratch folder.
  const fs::path trace = scratch_ / "clock-trace.txt";
  GameRun& run = start(gameFolder(), {{clockTraceVariable, "Z:" + trace.string()}});
  Player& player = run.player();
  const auto start = run.startPlayFromTitle();
  ASSERT_TRUE(start.has_value());

  const Player::BotReport report = player.playChart(start->estimate);
  std::printf("bot: %zu presses, keys down %.2f ms after their times (median), %.2f ms at the latest\n", report.presses,
              report.medianLateness() * 1000, report.worstLateness() * 1000);
  sleepUntil(after(start->estimate, songEndSeconds));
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
  // As on Linux: the music is put on the clock by the latency WASAPI reports,
  // and the recording's clock can lead the sink by a few tens of milliseconds.
  EXPECT_GT(offsetMs, -50.0) << "the song was heard before play began";
  EXPECT_LT(offsetMs, 150.0) << "the song lags the start of play";
  printBelievedLatency(trace);
}

}  // namespace
}  // namespace e2e
