// The real game on a real display and audio output: its window, the canvas
// shown at scale 3, Escape not closing it, and a clean exit when the window is
// closed, with and without an audio server. Also checks the audio recorder the
// later end-to-end tests listen through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>
#include <numbers>
#include <thread>

#include "harness/game_process.h"
#include "harness/image.h"
#include "harness/process.h"
#include "harness/pulse_server.h"
#include "harness/shared_servers.h"
#include "harness/virtual_display.h"
#include "harness/x_session.h"

namespace e2e {
namespace {

constexpr Rgb clearColour{162, 183, 99};
constexpr int canvasScale = 3;
constexpr Rect wholeWindow{0, 0, 720, 540};
// Software OpenGL on a busy two-core machine: start-up can take seconds.
constexpr milliseconds startTimeout{15000};
constexpr milliseconds exitTimeout{5000};

SharedServers* const servers = addSharedServers();

std::filesystem::path screenshotPath(const std::string& what) {
  return outputDirectory() / (currentTestName() + "." + what + ".png");
}

// The outermost canvas pixels, 3 x 3 blocks along the window's four edges, are
// the clear colour: no black band shows where the canvas does not reach.
bool edgesAreClear(const RgbImage& image) {
  const int w = image.width();
  const int h = image.height();
  for (const Rect edge : {Rect{0, 0, w, canvasScale}, Rect{0, h - canvasScale, w, canvasScale},
                          Rect{0, 0, canvasScale, h}, Rect{w - canvasScale, 0, canvasScale, h}}) {
    if (findPixelNot(image, edge, clearColour)) return false;
  }
  return true;
}

class SmokeTest : public ::testing::Test {
 protected:
  enum class Audio { Server, None };

  void SetUp() override {
    ASSERT_TRUE(servers->failure.empty()) << servers->failure;
    x_ = std::make_unique<XSession>(servers->display->name());
  }

  // The session goes before the game, and both before the servers.
  void TearDown() override {
    x_.reset();
    game_.reset();
  }

  // Starts the game in `workingDirectory` and waits for its window to be mapped.
  void start(const std::filesystem::path& workingDirectory, Audio audio = Audio::Server,
             const std::filesystem::path& executable = gameExecutable()) {
    GameOptions options;
    options.executable = executable;
    options.display = servers->display->name();
    options.audio = audio == Audio::Server ? servers->pulse.get() : nullptr;
    options.workingDirectory = workingDirectory;
    game_ = std::make_unique<GameProcess>(options);
    const auto found = x_->waitForWindow("Bramblebeat", startTimeout, game_->pid());
    ASSERT_TRUE(found.has_value()) << "no window titled Bramblebeat; the game "
                                   << (game_->running() ? "still runs" : "has ended") << "; its standard error:\n"
                                   << game_->standardError();
    window_ = *found;
  }

  // The first screenshot for which `shown` holds, polled until `timeout`; the
  // last one taken otherwise. It is saved for people to look at.
  RgbImage screenshotWhen(const std::string& what, const std::function<bool(const RgbImage&)>& shown,
                          milliseconds timeout = startTimeout) {
    RgbImage last;
    pollUntil(
        timeout,
        [&] {
          if (auto image = x_->screenshot(window_)) last = std::move(*image);
          return !last.empty() && shown(last);
        },
        milliseconds(100));
    savePng(last, screenshotPath(what));
    return last;
  }

  // Closes the window as a window manager would and waits for the process to end.
  ExitStatus closeWindow() {
    x_->requestClose(window_);
    const auto status = game_->waitExit(exitTimeout);
    if (status) return *status;
    ADD_FAILURE() << "the game still runs " << exitTimeout.count() << " ms after its window was asked to close";
    return game_->stop();
  }

  TempDir noAssets_{"bramblebeat-noassets"};  // a working directory without asset/
  std::unique_ptr<XSession> x_;
  std::unique_ptr<GameProcess> game_;
  WindowId window_ = 0;
};

TEST_F(SmokeTest, WindowIs720By540AndTitledBramblebeat) {
  ASSERT_NO_FATAL_FAILURE(start(noAssets_.path()));
  const auto geometry = x_->geometry(window_);
  ASSERT_TRUE(geometry.has_value());
  EXPECT_EQ(geometry->width, wholeWindow.width);
  EXPECT_EQ(geometry->height, wholeWindow.height);
  EXPECT_EQ(x_->name(window_), "Bramblebeat");
}

// Without the sprite sheet only the title's text is drawn (raylib falls back
// to its own font), so the clear colour fills the canvas everywhere else.
TEST_F(SmokeTest, WithoutAssetsTheCanvasFillsTheWindowInThreeByThreeBlocksOnTheClearColour) {
  ASSERT_NO_FATAL_FAILURE(start(noAssets_.path()));
  // Black until the first frame is presented; afterwards the canvas's edges
  // are the clear colour, right up to the window's edges.
  const auto presented = [&](const RgbImage& image) {
    return image.width() == wholeWindow.width && image.height() == wholeWindow.height && edgesAreClear(image);
  };
  const RgbImage first = screenshotWhen("first", presented);
  ASSERT_TRUE(presented(first)) << "the window's edges never showed the clear colour " << describe(clearColour)
                                << " all round";
  EXPECT_EQ(findNonUniformBlock(first, wholeWindow, canvasScale), std::nullopt);
  // Most of the canvas is empty.
  const auto clear = countPixels(first, clearColour);
  EXPECT_GT(clear, wholeWindow.width * wholeWindow.height * 9 / 10)
      << "only " << clear << " pixels are the clear colour";

  // And so from frame to frame.
  std::this_thread::sleep_for(milliseconds(300));
  const auto later = x_->screenshot(window_);
  ASSERT_TRUE(later.has_value());
  savePng(*later, screenshotPath("later"));
  EXPECT_TRUE(edgesAreClear(*later));
  EXPECT_EQ(findNonUniformBlock(*later, wholeWindow, canvasScale), std::nullopt);
}

TEST_F(SmokeTest, WithAssetsEveryCanvasPixelIsAThreeByThreeBlock) {
  if (!std::filesystem::exists(checkoutRoot() / "asset/spritesheet.png")) {
    GTEST_SKIP() << "no asset/spritesheet.png in " << checkoutRoot();
  }
  ASSERT_NO_FATAL_FAILURE(start(checkoutRoot()));
  // The window is black until the first frame is presented.
  const auto presented = [&](const RgbImage& image) {
    return image.width() == wholeWindow.width && image.height() == wholeWindow.height &&
           countPixels(image, Rgb{0, 0, 0}) < wholeWindow.width * wholeWindow.height;
  };
  const RgbImage first = screenshotWhen("first", presented);
  ASSERT_TRUE(presented(first)) << "no frame was presented";
  EXPECT_EQ(findNonUniformBlock(first, wholeWindow, canvasScale), std::nullopt);
  savePng(shrinkBlocks(first, wholeWindow, canvasScale), screenshotPath("canvas"));

  // Later frames, with whatever moves on the title, keep the blocks.
  std::this_thread::sleep_for(milliseconds(700));
  const auto later = x_->screenshot(window_);
  ASSERT_TRUE(later.has_value());
  savePng(*later, screenshotPath("later"));
  EXPECT_EQ(findNonUniformBlock(*later, wholeWindow, canvasScale), std::nullopt);

  const ExitStatus status = closeWindow();
  EXPECT_TRUE(status.cleanExit()) << status.describe();
  EXPECT_EQ(game_->standardError(), "");
}

TEST_F(SmokeTest, EscapeDoesNotCloseTheWindow) {
  // raylib's SDL back end saves F12 screenshots beside the executable, so the
  // game runs from a copy in the test's own directory (used below).
  const auto copy = noAssets_ / "bramblebeat";
  std::filesystem::copy_file(gameExecutable(), copy);
  ASSERT_NO_FATAL_FAILURE(start(noAssets_.path(), Audio::Server, copy));
  x_->focus(window_);
  ASSERT_EQ(x_->focusedWindow(), window_);

  // Held well past a frame, so that a frame stalled by a busy machine cannot
  // swallow the press.
  x_->pressKey("Escape", milliseconds(150));
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_TRUE(game_->running());
  EXPECT_TRUE(x_->exists(window_));

  // Keys sent this way do reach the game: raylib's own capture key saves a screenshot.
  x_->pressKey("F12", milliseconds(150));
  EXPECT_TRUE(pollUntil(milliseconds(5000), [&] {
    return std::filesystem::exists(noAssets_.path() / "screenshot000.png");
  })) << "F12 sent the same way saved no screenshot: keys do not reach the game";
  EXPECT_TRUE(game_->running());
}

TEST_F(SmokeTest, ClosingTheWindowEndsWithStatus0AndNothingOnStandardError) {
  // From the checkout: without assets the game says where it looked for them (below).
  ASSERT_NO_FATAL_FAILURE(start(checkoutRoot()));
  // The game's sound must really go to our server, or an empty standard error proves nothing.
  EXPECT_TRUE(pollUntil(milliseconds(5000), [&] { return servers->pulse->playbackStreamCount() == 1; }))
      << "the game opened no playback stream on the test's audio server";
  std::this_thread::sleep_for(milliseconds(300));  // a few frames

  const ExitStatus status = closeWindow();
  EXPECT_TRUE(status.cleanExit()) << status.describe();
  EXPECT_EQ(game_->standardError(), "");
  EXPECT_EQ(game_->standardOutput(), "");
  EXPECT_FALSE(x_->exists(window_));
}

TEST_F(SmokeTest, WithoutAnyAudioServerItStillRunsAndClosesWithStatus0) {
  ASSERT_NO_FATAL_FAILURE(start(noAssets_.path(), Audio::None));
  std::this_thread::sleep_for(milliseconds(1000));
  ASSERT_TRUE(game_->running());
  const RgbImage shown = screenshotWhen(
      "running", [](const RgbImage& image) { return image.width() > 0 && image.at(0, 0) == clearColour; });
  EXPECT_EQ(shown.at(0, 0), clearColour) << "no frame was presented";

  const ExitStatus status = closeWindow();
  EXPECT_TRUE(status.cleanExit()) << status.describe();
  // With no sound device the game says it plays without sound
  // (e2e_bad_conditions_test holds that line to itself), and ALSA may speak
  // where a sound card exists; besides those, only the one line naming the
  // three places the assets were looked for.
  std::vector<std::string> lines;
  for (const auto& line : linesNotStartingWith(game_->standardError(), "ALSA lib")) {
    if (!line.starts_with("warning: no sound device")) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 1U) << game_->standardError();
  const auto executableFolder = std::filesystem::canonical(gameExecutable()).parent_path();
  for (const auto& place : {std::filesystem::canonical(noAssets_.path()) / "asset/",
                            executableFolder.parent_path() / "share/games/bramblebeat/", executableFolder / "asset/"}) {
    EXPECT_NE(lines[0].find(place.string()), std::string::npos) << place << " is not named in: " << lines[0];
  }
  EXPECT_TRUE(lines[0].starts_with("warning: ")) << lines[0];
}

TEST_F(SmokeTest, WithAssetsAndWithoutAnyAudioServerItPlaysSilentlyAndClosesWithStatus0) {
  // The song loads from its file, but with no audio device its stream has no
  // buffer: nothing may reach into it, at start-up or when a play starts.
  ASSERT_NO_FATAL_FAILURE(start(checkoutRoot(), Audio::None));
  x_->focus(window_);
  std::this_thread::sleep_for(milliseconds(1000));
  ASSERT_TRUE(game_->running()) << game_->standardError();
  x_->pressKey("Return");
  std::this_thread::sleep_for(milliseconds(2000));
  ASSERT_TRUE(game_->running()) << "the game ended on starting a play; its standard error:\n" << game_->standardError();
  const ExitStatus status = closeWindow();
  EXPECT_TRUE(status.cleanExit()) << status.describe();
}

// The recorder the audio tests listen through: it captures what is played into
// the null sink, at the pace of real time rather than as fast as it can.
TEST(AudioRecorder, CapturesWhatIsPlayedIntoTheNullSinkInRealTime) {
  ASSERT_TRUE(servers->failure.empty()) << servers->failure;
  const PulseServer& pulse = *servers->pulse;
  TempDir dir{"bramblebeat-recorder"};

  // Half a second of a 440 Hz tone at half scale, then the recording runs on in silence.
  const int rate = pulse.rate();
  {
    std::ofstream tone(dir / "tone.raw", std::ios::binary);
    for (int i = 0; i < rate / 2; ++i) {
      const auto value = static_cast<std::int16_t>(16384 * std::sin(2 * std::numbers::pi * 440 * i / rate));
      const char bytes[2] = {static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff)};
      for (int channel = 0; channel < pulse.channels(); ++channel) tone.write(bytes, 2);
    }
  }

  Recorder recorder(pulse, dir / "recording.raw");
  ASSERT_TRUE(recorder.waitUntilRecording()) << "parec recorded nothing";
  const auto recording = std::chrono::steady_clock::now() - std::chrono::duration<double>(recorder.seconds());
  std::this_thread::sleep_for(milliseconds(200));
  ProcessOptions play;
  play.argv = {"pacat",
               "--playback",
               "-d",
               pulse.sinkName(),
               "--format=s16le",
               "--rate=" + std::to_string(rate),
               "--channels=" + std::to_string(pulse.channels()),
               "--raw"};
  play.environment = pulse.toolEnvironment();
  play.stdinPath = dir / "tone.raw";
  Process player(play);
  const auto played = player.waitExit(milliseconds(5000));
  ASSERT_TRUE(played.has_value() && played->cleanExit()) << (played ? played->describe() : "pacat did not finish");
  std::this_thread::sleep_for(milliseconds(300));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - recording).count();
  const ExitStatus stopped = recorder.stop();
  EXPECT_TRUE(stopped.cleanExit() || stopped.signal == SIGINT) << stopped.describe();

  // Paced: about as long as it ran (an unpaced sink gives far more in no time).
  EXPECT_GT(recorder.seconds(), wall - 0.25);
  EXPECT_LT(recorder.seconds(), wall + 0.1);
  // The tone is in it, at the level it was played.
  const auto samples = recorder.samples();
  const auto loudest = std::max_element(samples.begin(), samples.end());
  ASSERT_NE(loudest, samples.end());
  EXPECT_NEAR(*loudest, 16384, 200);
  // And before it, silence.
  const auto silentPart = std::min<std::ptrdiff_t>(rate / 10 * pulse.channels(), std::ssize(samples));
  EXPECT_TRUE(std::all_of(samples.begin(), samples.begin() + silentPart, [](std::int16_t s) { return s == 0; }));
}

}  // namespace
}  // namespace e2e
