// The capture keys on the real game, started from a working directory that is
// not the checkout: F12 saves the window under the next free number and leaves
// an earlier screenshot alone; Control+F12 twice records a GIF of the canvas
// that decodes, lasts as long as the recording ran, and shows the title's
// golden picture in every frame at twice its size. Under a file-size limit F12
// leaves no file and one warning, and the game goes on; two games pressing
// F12 at the same moment in one folder keep two screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "harness/game_run.h"
#include "harness/golden.h"
#include "harness/shared_servers.h"
#include "support/gif_file.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int windowScale = 3;
constexpr int recordingScale = 2;
constexpr double recordingSeconds = 2.0;
// The two key presses reach the game a frame or so after they are sent.
constexpr double recordingLengthTolerance = 0.1;
constexpr milliseconds fileTimeout{10000};
constexpr milliseconds exitTimeout{5000};

SharedServers* const servers = addSharedServers();

struct ShownFrame {
  RgbImage picture;
  int delay = 0;  // hundredths of a second
};

// Every frame of a GIF as a picture; nothing if it does not decode.
std::optional<std::vector<ShownFrame>> decodeGif(const fs::path& path) {
  const std::optional<GifFile> gif = readGif(path.string());
  if (!gif) return std::nullopt;
  std::vector<ShownFrame> frames;
  for (const GifFrame& frame : gif->frames) {
    ShownFrame shown{RgbImage(frame.width, frame.height), frame.delay};
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const std::uint32_t c = frame.rgb[static_cast<std::size_t>(y * frame.width + x)];
        shown.picture.set(
            x, y,
            Rgb{static_cast<std::uint8_t>(c >> 16U), static_cast<std::uint8_t>(c >> 8U), static_cast<std::uint8_t>(c)});
      }
    }
    frames.push_back(std::move(shown));
  }
  return frames;
}

bool waitForFile(const fs::path& path) {
  const auto deadline = Clock::now() + fileTimeout;
  while (!fs::exists(path)) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return true;
}

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class CaptureKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(servers->failure.empty()) << servers->failure;
    // The assets are found through the working directory's asset/ folder.
    fs::create_directory_symlink(checkoutRoot() / "asset", folder_ / "asset");
    GameRun::Options options{servers->display.get(), servers->pulse.get(), folder_.path(), {}, currentTestName()};
    run_ = std::make_unique<GameRun>(options);
    const RgbImage title = run_->firstFrame("title");
    ASSERT_EQ(differenceFromGolden(title, "title"), std::nullopt);
  }

  void TearDown() override {
    if (run_) {
      const auto status = run_->closeWindow(exitTimeout);
      ASSERT_TRUE(status.has_value()) << "the game still runs after its window was asked to close";
      EXPECT_TRUE(status->cleanExit()) << status->describe();
      EXPECT_EQ(run_->game().standardError(), "");
    }
  }

  // Left Control held around an F12 press; the moment F12 went down.
  Clock::time_point controlF12() {
    XSession& x = run_->x();
    x.focus(run_->window());
    x.keyDown("Control_L");
    std::this_thread::sleep_for(milliseconds(40));
    const Clock::time_point pressed = Clock::now();
    x.pressKey("F12", milliseconds(100));
    std::this_thread::sleep_for(milliseconds(40));
    x.keyUp("Control_L");
    return pressed;
  }

  TempDir folder_{"bramblebeat-captures"};
  std::unique_ptr<GameRun> run_;
};

TEST_F(CaptureKeys, F12SavesTheWindowUnderTheNextFreeNumber) {
  const std::string earlier = "a player's earlier screenshot";
  std::ofstream(folder_ / "screenshot000.png") << earlier;

  run_->player().press("F12");
  const fs::path saved = folder_ / "screenshot001.png";
  ASSERT_TRUE(waitForFile(saved)) << "no screenshot001.png";
  EXPECT_EQ(readBytes(folder_ / "screenshot000.png"), earlier);
  EXPECT_FALSE(fs::exists(folder_ / "screenshot002.png")) << "one press, one screenshot";

  // raylib writes the file whole before the next frame; give it a moment anyway.
  std::optional<RgbImage> shot;
  for (int attempt = 0; attempt < 50 && !(shot = loadPng(saved)); ++attempt) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  ASSERT_TRUE(shot.has_value()) << "screenshot001.png is not a PNG";
  ASSERT_EQ(shot->width(), 720);
  ASSERT_EQ(shot->height(), 540);
  EXPECT_EQ(findNonUniformBlock(*shot, shot->bounds(), windowScale), std::nullopt);
  EXPECT_EQ(differenceFromGolden(shrinkBlocks(*shot, shot->bounds(), windowScale), "title"), std::nullopt);
}

TEST_F(CaptureKeys, ControlF12RecordsTheCanvasAtTwiceItsSize) {
  const Clock::time_point started = controlF12();
  const fs::path gif = folder_ / "screenrec000.gif";
  ASSERT_TRUE(waitForFile(gif)) << "no screenrec000.gif";
  EXPECT_FALSE(fs::exists(folder_ / "screenshot000.png")) << "Control+F12 takes no screenshot";
  sleepUntil(after(started, recordingSeconds));
  const Clock::time_point stopped = controlF12();
  const double recorded = secondsBetween(started, stopped);

  // The game has finished the file by the time it exits.
  const auto status = run_->closeWindow(exitTimeout);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->cleanExit()) << status->describe();
  EXPECT_EQ(run_->game().standardError(), "");
  run_.reset();

  fs::copy_file(gif, outputDirectory() / (currentTestName() + ".screenrec000.gif"),
                fs::copy_options::overwrite_existing);
  const auto frames = decodeGif(gif);
  ASSERT_TRUE(frames.has_value()) << "screenrec000.gif does not decode";
  ASSERT_FALSE(frames->empty());
  int hundredths = 0;
  for (std::size_t i = 0; i < frames->size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const RgbImage& picture = (*frames)[i].picture;
    ASSERT_EQ(picture.width(), canvasWidth * recordingScale);
    ASSERT_EQ(picture.height(), canvasHeight * recordingScale);
    EXPECT_EQ(findNonUniformBlock(picture, picture.bounds(), recordingScale), std::nullopt);
    EXPECT_EQ(differenceFromGolden(shrinkBlocks(picture, picture.bounds(), recordingScale), "title"), std::nullopt)
        << "the recording's marker or anything else shows in the GIF";
    hundredths += (*frames)[i].delay;
  }
  EXPECT_NEAR(hundredths / 100.0, recorded, recordingLengthTolerance);
  EXPECT_FALSE(fs::exists(folder_ / "screenrec001.gif"));
}

// What a folder holds, by name.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A game in `folder` (its assets found through the folder's asset/ link)
// showing the title.
std::unique_ptr<GameRun> startInFolder(const VirtualDisplay* display, const fs::path& folder,
                                       std::vector<std::string> launcher = {},
                                       std::vector<std::pair<std::string, std::string>> environment = {}) {
  GameRun::Options options{display, servers->pulse.get(), folder, std::move(environment), currentTestName()};
  options.launcher = std::move(launcher);
  auto run = std::make_unique<GameRun>(options);
  EXPECT_EQ(differenceFromGolden(run->firstFrame("title"), "title"), std::nullopt);
  return run;
}

// The title's screenshot is some tens of kilobytes: under a limit of 4 KiB
// (ulimit -f 4) its write is cut short. What else would pass the limit is
// kept from it, so that the game starts under it: Mesa's shader cache, and
// the sound server's shared memory, a file of megabytes, for which the
// client then uses its own.
TEST(CaptureLimits, F12UnderAFileSizeLimitLeavesNoFileAndOneWarning) {
  ASSERT_TRUE(servers->failure.empty()) << servers->failure;
  const TempDir folder{"bramblebeat-capture-limit"};
  fs::create_directory_symlink(checkoutRoot() / "asset", folder / "asset");
  const TempDir config{"bramblebeat-capture-pulse"};
  std::ofstream(config / "client.conf") << "autospawn = no\nenable-shm = no\nenable-memfd = no\n";
  const auto run =
      startInFolder(servers->display.get(), folder.path(), {"sh", "-c", "ulimit -f 4 && exec \"$@\"", "sh"},
                    {{"MESA_SHADER_CACHE_DISABLE", "true"}, {"PULSE_CLIENTCONFIG", (config / "client.conf").string()}});
  const std::string warning = "warning: could not save a screenshot (File too large)\n";
  run->player().press("F12");
  EXPECT_TRUE(pollUntil(fileTimeout, [&] { return run->game().standardError() == warning; }))
      << "it said: " << run->game().standardError();
  // A while for anything written late to show, and to see the game still draw.
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_TRUE(run->game().running()) << run->whyNoPicture();
  EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"asset"}) << "no screenshot, whole or cut, nor its draft";

  const auto status = run->closeWindow(exitTimeout);
  ASSERT_TRUE(status.has_value()) << "the game still runs after its window was asked to close";
  EXPECT_TRUE(status->cleanExit()) << status->describe();
  EXPECT_EQ(run->game().standardError(), warning) << "one warning, and nothing else";
}

// Each game on a display of its own, so that each has the keyboard's focus:
// F12 goes down on both displays at once, and both games take their
// screenshot in the same frame or so, while the other's is being written.
TEST(CaptureLimits, TwoGamesPressingF12AtOnceKeepTwoScreenshots) {
  ASSERT_TRUE(servers->failure.empty()) << servers->failure;
  const TempDir folder{"bramblebeat-capture-two"};
  fs::create_directory_symlink(checkoutRoot() / "asset", folder / "asset");
  const VirtualDisplay otherDisplay;
  auto first = startInFolder(servers->display.get(), folder.path());
  auto second = startInFolder(&otherDisplay, folder.path());
  for (GameRun* run : {first.get(), second.get()}) {
    run->x().focus(run->window());
  }
  first->x().keyDown("F12");
  second->x().keyDown("F12");
  const std::set<std::string> both{"asset", "screenshot000.png", "screenshot001.png"};
  EXPECT_TRUE(pollUntil(fileTimeout, [&] { return namesIn(folder.path()) == both; }));
  first->x().keyUp("F12");
  second->x().keyUp("F12");
  // A while for a later file, or a draft, to show.
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(namesIn(folder.path()), both);
  for (const char* name : {"screenshot000.png", "screenshot001.png"}) {
    SCOPED_TRACE(name);
    const std::optional<RgbImage> shot = loadPng(folder / name);
    ASSERT_TRUE(shot.has_value()) << "not a whole PNG";
    EXPECT_EQ(differenceFromGolden(shrinkBlocks(*shot, shot->bounds(), windowScale), "title"), std::nullopt);
  }

  // Each session closed before its display's server is stopped.
  for (std::unique_ptr<GameRun>* run : {&first, &second}) {
    const auto status = (*run)->closeWindow(exitTimeout);
    ASSERT_TRUE(status.has_value()) << "a game still runs after its window was asked to close";
    EXPECT_TRUE(status->cleanExit()) << status->describe();
    EXPECT_EQ((*run)->game().standardError(), "");
    run->reset();
  }
}

}  // namespace
}  // namespace e2e
