// What the game survives: missing or damaged asset files (a copy of asset/ in
// a scratch folder is damaged, never the checkout's), the chart's storage
// refused, no sound device at all, the window resized to sizes the canvas
// does not fill, and the window closed in the middle of play.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <random>
#include <thread>

#include "harness/audio.h"
#include "harness/game_run.h"
#include "harness/golden.h"
#include "harness/player.h"
#include "harness/shared_servers.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

// The display is big enough for a 1920 x 1080 window.
SharedServers* const servers = addSharedServers({2048, 1152});

GameRun::Options runOptions(const std::filesystem::path& workingDirectory = checkoutRoot()) {
  return {servers->display.get(), servers->pulse.get(), workingDirectory, {}, currentTestName()};
}

// The playfield before the first note: the idle character on the clear colour.
bool emptyPlayfieldShown(const RgbImage& canvas) {
  if (!coverage(canvas, GamePictures::get().characterFrames.front().picture, 90, 90).complete()) return false;
  for (int y = 0; y < canvasHeight; ++y) {
    for (int x = 0; x < canvasWidth; ++x) {
      const bool character = x >= 90 && x < 90 + 84 && y >= 90 && y < 90 + 79;
      if (!character && canvas.at(x, y) != clearColour) return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------- assets

enum class Damage { Missing, Empty, Truncated, Garbage };

struct AssetCase {
  const char* name;
  const char* file;  // nullptr: the whole asset/ folder is missing
  Damage damage;
};

std::string caseName(const ::testing::TestParamInfo<AssetCase>& info) { return info.param.name; }

class DamagedAssets : public ::testing::TestWithParam<AssetCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(servers->failure.empty()) << servers->failure; }

  // A copy of the checkout's asset/ with the one file damaged.
  void prepare(const AssetCase& c) {
    if (c.file == nullptr) return;
    const auto assets = folder_ / "asset";
    std::filesystem::copy(checkoutRoot() / "asset", assets, std::filesystem::copy_options::recursive);
    const auto file = assets / c.file;
    const auto size = std::filesystem::file_size(file);
    switch (c.damage) {
      case Damage::Missing:
        std::filesystem::remove(file);
        break;
      case Damage::Empty:
        std::filesystem::resize_file(file, 0);
        break;
      case Damage::Truncated:
        std::filesystem::resize_file(file, size / 2);
        break;
      case Damage::Garbage: {
        std::mt19937 random(7);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (std::uintmax_t i = 0; i < size; ++i) out.put(static_cast<char>(random() & 0xff));
        break;
      }
    }
  }

  TempDir folder_{"bramblebeat-assets"};
};

TEST_P(DamagedAssets, TheGameOpensPlaysAndClosesWithStatus0) {
  const AssetCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(prepare(c));
  const bool sheetIntact = c.file != nullptr && std::string(c.file) != "spritesheet.png";
  const bool songIntact = c.file != nullptr && std::string(c.file) != "song.ogg";

  TempDir dir{"bramblebeat-assets-audio"};
  Recorder recorder(*servers->pulse, dir / "recording.raw");
  ASSERT_TRUE(recorder.waitUntilRecording()) << "parec recorded nothing; the sound server's log:\n"
                                             << servers->pulse->log();
  GameRun run(runOptions(folder_.path()));
  Player& player = run.player();
  const RgbImage title = run.firstFrame("title");
  ASSERT_FALSE(title.empty()) << "no frame was presented";
  if (sheetIntact) {
    EXPECT_EQ(differenceFromGolden(title, "title"), std::nullopt);
  }

  // Into play and a few seconds of it, before the first note comes in.
  player.press("Return");
  const auto entered = Clock::now();
  sleepUntil(after(entered, 3.0));
  ASSERT_TRUE(run.game().running()) << "the game ended in play; standard error:\n" << run.game().standardError();
  const auto playing = player.canvas();
  ASSERT_TRUE(playing.has_value()) << run.whyNoPicture();
  player.save(*playing, "play");
  EXPECT_NE(*playing, title) << "the screen did not change after Enter";
  if (sheetIntact) {
    EXPECT_TRUE(emptyPlayfieldShown(*playing)) << "not the playfield 2.4 s into play";
  } else {
    // Nothing to draw but text, and there is none in play before the first pop-up.
    EXPECT_EQ(findPixelNot(*playing, playing->bounds(), clearColour), std::nullopt);
  }

  const auto closing = Clock::now();
  const auto status = run.closeWindow(milliseconds(5000));
  ASSERT_TRUE(status.has_value()) << "the game did not end when its window was closed";
  EXPECT_TRUE(status->cleanExit()) << status->describe();
  std::printf("closed after %.2f s; standard error: \"%s\"\n", secondsBetween(closing, Clock::now()),
              run.game().standardError().c_str());
  recorder.stop();

  // With the song intact, play really ran: the song was heard.
  if (songIntact) {
    const std::vector<float> heard =
        mono(Sound{servers->pulse->rate(), servers->pulse->channels(), recorder.samples()});
    const auto from = static_cast<std::size_t>(recorder.frameAt(entered).value_or(0));
    const auto to = static_cast<std::size_t>(recorder.frameAt(closing).value_or(0));
    EXPECT_GT(rms(heard, from, to), 1e-3) << "the song was not heard in play";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedAssets,
                         ::testing::Values(AssetCase{"NoAssetFolder", nullptr, Damage::Missing},
                                           AssetCase{"SongMissing", "song.ogg", Damage::Missing},
                                           AssetCase{"SongEmpty", "song.ogg", Damage::Empty},
                                           AssetCase{"SongTruncated", "song.ogg", Damage::Truncated},
                                           AssetCase{"SongGarbage", "song.ogg", Damage::Garbage},
                                           AssetCase{"SheetMissing", "spritesheet.png", Damage::Missing},
                                           AssetCase{"SheetTruncated", "spritesheet.png", Damage::Truncated},
                                           AssetCase{"SheetGarbage", "spritesheet.png", Damage::Garbage}),
                         caseName);

// ---------------------------------------------------------------- the rest

class BadConditions : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(servers->failure.empty()) << servers->failure; }
};

TEST_F(BadConditions, RefusedChartStorageEndsWithOutOfMemoryOnStandardErrorAndStatus1) {
  GameOptions options;
  options.display = servers->display->name();
  options.audio = servers->pulse.get();
  options.workingDirectory = checkoutRoot();
  options.extraEnvironment = {{"LD_PRELOAD", BRAMBLEBEAT_E2E_REFUSE_CHART_STORAGE}};
  GameProcess game(options);
  const auto status = game.waitExit(gameStartTimeout);
  ASSERT_TRUE(status.has_value()) << "the game still runs with its chart's storage refused";
  EXPECT_TRUE(status->exited && status->code == 1) << status->describe();
  EXPECT_EQ(game.standardError(), "error: OutOfMemory\n");
  EXPECT_EQ(game.standardOutput(), "");
  XSession x(servers->display->name());
  for (const WindowId window : x.topLevelWindows()) {
    EXPECT_NE(x.name(window), "Bramblebeat") << "a window was left behind";
  }
}

// ---------------------------------------------------------------- no sound

// Whether ALSA would find a sound card here (it opens /dev/snd/controlC<n>).
bool soundCardPresent() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", error)) {
    if (entry.path().filename().string().starts_with("controlC")) return true;
  }
  return false;
}

// No audio server and no sound card, so that miniaudio falls back on ALSA and
// no device opens; ALSA's default device as it comes, or one that exists but
// fails (the PulseAudio plugin, whose server is not there either).
struct SoundlessCase {
  const char* name;
  bool pulsePluginDefault;
  // What ALSA said that must be kept ("" for nothing of ALSA's at all).
  const char* alsaKept;
};

void PrintTo(const SoundlessCase& c, std::ostream* out) { *out << c.name; }

class NoSoundDevice : public ::testing::TestWithParam<SoundlessCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(servers->failure.empty()) << servers->failure; }
};

TEST_P(NoSoundDevice, TheGameSaysSoInOneLineAndPlaysOn) {
  const SoundlessCase& c = GetParam();
  if (soundCardPresent()) GTEST_SKIP() << "this machine has a sound card, which ALSA would open";
  TempDir home{"bramblebeat-soundless-home"};
  GameRun::Options options{servers->display.get(), nullptr, checkoutRoot(), {}, currentTestName()};
  if (c.pulsePluginDefault) {
    std::ofstream(home / ".asoundrc") << "pcm.!default { type pulse server \"unix:" << (home / "no-server").string()
                                      << "\" }\n";
    options.extraEnvironment = {{"HOME", home.path().string()}};
  }
  GameRun run(options);
  Player& player = run.player();
  const RgbImage title = run.firstFrame("title");
  ASSERT_TRUE(titleShown(title, 0)) << "the title did not come up";
  player.press("Return");
  sleepUntil(after(Clock::now(), 2.0));
  ASSERT_TRUE(run.game().running()) << "the game ended on starting a play; standard error:\n"
                                    << run.game().standardError();
  const auto playing = player.canvas();
  ASSERT_TRUE(playing.has_value()) << run.whyNoPicture();
  player.save(*playing, "play");
  EXPECT_NE(*playing, title) << "the play did not start";

  const auto status = run.closeWindow(milliseconds(5000));
  ASSERT_TRUE(status.has_value()) << "the game did not end when its window was closed";
  EXPECT_TRUE(status->cleanExit()) << status->describe();
  // One line of the game's own; of the sound library's, none about a sound
  // card that is not there, but what explains a device's failure.
  const std::string said = run.game().standardError();
  // (A message of ALSA's plugins may end in a line feed of its own.)
  std::vector<std::string> lines;
  for (const auto& line : linesNotStartingWith(said, "ALSA lib")) {
    if (!line.empty()) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 1U) << said;
  EXPECT_TRUE(lines[0].starts_with("warning: ") && lines[0].find("without sound") != std::string::npos) << lines[0];
  if (*c.alsaKept == '\0') {
    EXPECT_EQ(said.find("ALSA"), std::string::npos) << said;
  } else {
    EXPECT_NE(said.find(c.alsaKept), std::string::npos) << said;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoSoundDevice,
    ::testing::Values(SoundlessCase{"NoDeviceAtAll", false, ""},
                      SoundlessCase{"PulsePluginWithoutServer", true, "PulseAudio: Unable to connect"}),
    [](const ::testing::TestParamInfo<SoundlessCase>& param) { return std::string(param.param.name); });

TEST_F(BadConditions, ResizedWindowShowsTheCanvasAtTheWholeFactorScaleCentredOnBlack) {
  GameRun run(runOptions());
  Player& player = run.player();
  const RgbImage title = run.firstFrame("title");
  ASSERT_TRUE(titleShown(title, 0));

  struct Size {
    int width;
    int height;
    Rect canvas;  // where the rule puts it
    int scale;
  };
  for (const Size size : {Size{1000, 600, {140, 30, 720, 540}, 3}, Size{1920, 1080, {240, 0, 1440, 1080}, 6},
                          Size{1001, 541, {140, 0, 720, 540}, 3}, Size{720, 540, {0, 0, 720, 540}, 3}}) {
    const std::string label = std::to_string(size.width) + "x" + std::to_string(size.height);
    SCOPED_TRACE(label);
    EXPECT_EQ(canvasPlacement(size.width, size.height).area.x, size.canvas.x);
    // At the screen's corner, so that the whole window is on the screen to be read back.
    run.x().moveResize(run.window(), 0, 0, size.width, size.height);
    // The game redraws every frame: wait until a frame of the new size shows the title.
    std::optional<RgbImage> shown;
    const bool placed = pollUntil(
        milliseconds(5000),
        [&] {
          shown = run.x().screenshot(run.window());
          return shown && shown->width() == size.width && shown->height() == size.height &&
                 shrinkBlocks(*shown, size.canvas, size.scale) == title;
        },
        milliseconds(50));
    ASSERT_TRUE(shown.has_value());
    player.save(*shown, label);
    EXPECT_TRUE(placed) << "the title canvas is not at (" << size.canvas.x << ", " << size.canvas.y << ") scaled "
                        << size.scale;
    EXPECT_EQ(findNonUniformBlock(*shown, size.canvas, size.scale), std::nullopt);
    // Black all round it.
    for (const Rect band :
         {Rect{0, 0, size.width, size.canvas.y}, Rect{0, 0, size.canvas.x, size.height},
          Rect{size.canvas.x + size.canvas.width, 0, size.width - size.canvas.x - size.canvas.width, size.height},
          Rect{0, size.canvas.y + size.canvas.height, size.width, size.height - size.canvas.y - size.canvas.height}}) {
      EXPECT_EQ(findPixelNot(*shown, band, Rgb{0, 0, 0}), std::nullopt);
    }

    // Escape never closes it: on the title it opens Options, and on Options it
    // goes back to the title, which the next size is compared with.
    for (int press = 0; press < 2; ++press) {
      player.press("Escape");
      std::this_thread::sleep_for(milliseconds(300));
      EXPECT_TRUE(run.game().running()) << "Escape ended the game";
      EXPECT_TRUE(run.x().exists(run.window())) << "Escape closed the window";
    }
  }

  const auto status = run.closeWindow(milliseconds(5000));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->cleanExit()) << status->describe();
}

TEST_F(BadConditions, ClosingTheWindowInTheMiddleOfPlayEndsWithStatus0WithinSeconds) {
  GameRun run(runOptions());
  Player& player = run.player();
  const auto started = run.startPlayFromTitle();
  ASSERT_TRUE(started.has_value());
  const Player::PlayStart& start = *started;
  // Notes in flight and the song playing.
  sleepUntil(after(start.estimate, 8.0));
  ASSERT_TRUE(servers->pulse->playbackStreamCount() == 1) << "the game has no playback stream";
  if (const auto canvas = player.canvas()) player.save(*canvas, "closing");

  const auto closing = Clock::now();
  const auto status = run.closeWindow(milliseconds(5000));
  const double took = secondsBetween(closing, Clock::now());
  std::printf("the game ended %.2f s after its window was asked to close\n", took);
  ASSERT_TRUE(status.has_value()) << "the game still runs 5 s after its window was asked to close";
  EXPECT_TRUE(status->cleanExit()) << status->describe();
  EXPECT_EQ(run.game().standardError(), "");
  EXPECT_FALSE(run.x().exists(run.window()));
}

}  // namespace
}  // namespace e2e
