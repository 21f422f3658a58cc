// The capture keys through the stand-in: which key does what, the numbered
// names, the marker, and the GIF files a recording writes, read back with giflib.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/game_loop.h"
#include "capture/capture.h"
#include "capture/gif_recording.h"
#include "state/game_state.h"
#include "support/gif_file.h"
#include "support/raylib_stub.h"

namespace fs = std::filesystem;

namespace {

GifFile decodeGif(const std::string& path) {
  std::optional<GifFile> gif = readGif(path);
  if (!gif) {
    ADD_FAILURE() << path << " does not decode";
    return GifFile{};
  }
  return *gif;
}

// A canvas picture whose every row and column can be told apart within 225
// colours: red from the column, green from the row, blue from `shade`.
std::uint32_t patternColor(unsigned x, unsigned yFromTop, unsigned shade) {
  return ((x / 16 * 17) << 16U) | ((yFromTop / 12 * 17) << 8U) | (shade * 40);
}

void fillPattern(std::uint8_t* rgba, unsigned shade) {
  for (unsigned row = 0; row < canvasHeight; ++row) {  // OpenGL's rows, from the bottom
    for (unsigned x = 0; x < canvasWidth; ++x) {
      const std::uint32_t c = patternColor(x, canvasHeight - 1 - row, shade);
      std::uint8_t* p = rgba + (std::size_t{row} * canvasWidth + x) * 4;
      p[0] = static_cast<std::uint8_t>(c >> 16U);
      p[1] = static_cast<std::uint8_t>(c >> 8U);
      p[2] = static_cast<std::uint8_t>(c);
      p[3] = 255;
    }
  }
}

// The pattern as the GIF must show it: upright, every canvas pixel a 2 x 2 block.
std::vector<std::uint32_t> expectedPicture(unsigned shade) {
  std::vector<std::uint32_t> picture;
  for (unsigned y = 0; y < canvasHeight * recordingScale; ++y) {
    for (unsigned x = 0; x < canvasWidth * recordingScale; ++x) {
      picture.push_back(patternColor(x / recordingScale, y / recordingScale, shade));
    }
  }
  return picture;
}

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStub();
    game = GameState{};
    game.canvas.id = canvasFramebuffer;
    stub.existingFiles = std::set<std::string>{};
    previous_ = fs::current_path();
    folder_ = fs::temp_directory_path() / ("bramblebeat_capture_" + std::to_string(getpid()));
    fs::create_directories(folder_);
    fs::current_path(folder_);
  }

  void TearDown() override {
    game.recording.reset();
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }

  // One presentation step at `now`, F12 pressed in it when `f12`, with the keys
  // in `down` held.
  static void present(double now, bool f12, std::set<int> down = {}) {
    stub.keysPressed = f12 ? std::set<int>{KEY_F12} : std::set<int>{};
    stub.keysDown = std::move(down);
    handleCaptureKeys(now);
    stub.keysPressed.clear();
    stub.keysDown.clear();
  }

  static void controlF12(double now) { present(now, true, {KEY_LEFT_CONTROL}); }

  static constexpr unsigned canvasFramebuffer = 7;
  fs::path folder_;
  fs::path previous_;
};

TEST_F(CaptureTest, WhichKeysSaveAScreenshotOrRecord) {
  struct KeyCase {
    const char* name;
    bool f12;
    std::set<int> down;
    std::size_t screenshots;
    bool recording;
  };
  const KeyCase cases[] = {
      {"F12 alone saves a screenshot", true, {}, 1, false},
      {"F12 with the right Control saves a screenshot", true, {KEY_RIGHT_CONTROL}, 1, false},
      {"F12 with the left Control records and saves nothing", true, {KEY_LEFT_CONTROL}, 0, true},
      {"the left Control alone does nothing", false, {KEY_LEFT_CONTROL}, 0, false},
      {"no key does nothing", false, {}, 0, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    stub.calls.clear();
    game.recording.reset();
    present(1.0, c.f12, c.down);
    EXPECT_EQ(stub.count("ExportImage"), c.screenshots);
    EXPECT_EQ(game.recording != nullptr, c.recording);
  }
  stub.calls.clear();
  present(1.0, false);
  EXPECT_EQ(stub.names(), std::vector<std::string>{"IsKeyPressed"}) << "a frame without F12 does nothing more";
}

TEST_F(CaptureTest, ScreenshotIsTheWholeWindowUnderTheNextFreeName) {
  stub.existingFiles = std::set<std::string>{"screenshot000.png", "screenshot001.png", "screenshot003.png"};
  present(1.0, true);
  EXPECT_EQ(stub.names(), (std::vector<std::string>{"IsKeyPressed", "IsKeyDown", "rlDrawRenderBatchActive",
                                                    "LoadImageFromScreen", "ExportImage", "UnloadImage"}));
  EXPECT_EQ(stub.named("ExportImage")[0].text, "screenshot002.png");
  EXPECT_EQ(stub.named("ExportImage")[0].args, (std::vector<double>{720, 540}));
}

TEST_F(CaptureTest, FullOrFailingNamesSaveNothingAndSaySo) {
  stub.existingFiles.reset();  // every name taken
  testing::internal::CaptureStderr();
  present(1.0, true);
  controlF12(1.0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "warning: no screenshot saved: screenshot000.png to screenshot999.png all exist\n"
            "warning: no recording made: screenrec000.gif to screenrec999.gif all exist\n");
  EXPECT_EQ(stub.count("ExportImage"), 0U);
  EXPECT_EQ(game.recording, nullptr);

  // A file made after the name was chosen is not replaced either.
  stub.existingFiles = std::set<std::string>{};
  stub.exportSucceeds = false;
  fs::create_directory("screenrec000.gif");
  testing::internal::CaptureStderr();
  present(1.0, true);
  controlF12(1.0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "warning: could not save screenshot000.png\nwarning: could not record to screenrec000.gif\n");
  EXPECT_EQ(game.recording, nullptr);
  EXPECT_TRUE(fs::is_directory("screenrec000.gif"));
}

TEST_F(CaptureTest, RecordingReadsTheCanvasAfterThePresentAndBlinksAMarkerOverTheWindow) {
  stub.existingFiles = std::set<std::string>{"screenrec000.gif"};
  controlF12(10.0);
  ASSERT_NE(game.recording, nullptr);
  EXPECT_TRUE(fs::exists("screenrec001.gif"));
  EXPECT_EQ(stub.named("DrawCircle").size(), 1U) << "the marker shows from the first frame";

  stub.calls.clear();
  recordCanvas(10.0);
  EXPECT_EQ(stub.names(), (std::vector<std::string>{"rlEnableFramebuffer", "glReadPixels", "rlDisableFramebuffer"}));
  EXPECT_EQ(stub.named("rlEnableFramebuffer")[0].args, std::vector<double>{canvasFramebuffer});
  EXPECT_EQ(stub.named("glReadPixels")[0].args, (std::vector<double>{0, 0, 240, 180, 0x1908, 0x1401}));

  stub.calls.clear();
  recordCanvas(10.01);
  EXPECT_TRUE(stub.calls.empty()) << "no frame is due 10 ms after the last";

  struct MarkerCase {
    double now;
    bool shown;
  };
  for (const MarkerCase c : {MarkerCase{10.2, true}, {10.3, false}, {10.6, true}, {10.99, false}}) {
    stub.calls.clear();
    present(c.now, false);
    ASSERT_EQ(stub.count("DrawCircle"), c.shown ? 1U : 0U) << c.now;
    if (c.shown) {
      EXPECT_EQ(stub.named("DrawCircle")[0].args, (std::vector<double>{30, 520, 10, 190, 33, 55, 255}))
          << "bottom left of the window, in maroon";
    }
  }

  // F12 alone while recording saves a screenshot and the recording goes on.
  present(11.0, true);
  EXPECT_EQ(stub.count("ExportImage"), 1U);
  EXPECT_NE(game.recording, nullptr);
  controlF12(11.5);
  EXPECT_EQ(game.recording, nullptr);
  EXPECT_EQ(decodeGif("screenrec001.gif").frames.size(), 1U);
}

TEST_F(CaptureTest, GifShowsEveryDueFrameUprightAtDoubleSizeForItsRealTime) {
  unsigned shade = 0;
  stub.canvasPixels = [&](std::uint8_t* rgba) { fillPattern(rgba, shade); };
  controlF12(100.0);
  // Two seconds at 60 frames a second, a new picture every frame: a frame is
  // due every 1/30 s, shown for 3 or 4 hundredths.
  // The frames come faster than in a real game, so the test waits for the
  // worker whenever a due frame finds no free slot.
  std::vector<unsigned> recordedShades;
  double lastRecorded = -1.0;
  for (int frame = 0; frame < 120; ++frame) {
    shade = static_cast<unsigned>(frame) % 6;
    const double now = 100.0 + frame / 60.0;
    if (now < lastRecorded + recordingFrameInterval) {
      recordCanvas(now);
      continue;
    }
    const std::size_t before = stub.count("glReadPixels");
    for (int attempt = 0; attempt < 1000 && stub.count("glReadPixels") == before; ++attempt) {
      recordCanvas(now);
      usleep(1000);
    }
    lastRecorded = now;
    recordedShades.push_back(shade);
  }
  controlF12(102.0);
  const GifFile gif = decodeGif("screenrec000.gif");
  EXPECT_EQ(gif.width, 480);
  EXPECT_EQ(gif.height, 360);
  EXPECT_TRUE(gif.loops);
  ASSERT_EQ(gif.frames.size(), recordedShades.size());
  EXPECT_EQ(gif.frames.size(), 60U);
  int total = 0;
  for (std::size_t i = 0; i < gif.frames.size(); ++i) {
    EXPECT_TRUE(gif.frames[i].rgb == expectedPicture(recordedShades[i])) << "frame " << i;
    EXPECT_GE(gif.frames[i].delay, 3);
    EXPECT_LE(gif.frames[i].delay, 4);
    total += gif.frames[i].delay;
  }
  EXPECT_EQ(total, 200);
}

TEST_F(CaptureTest, FramesTheWorkerCannotTakeAreLeftOutAndTheLengthIsKept) {
  unsigned shade = 0;
  stub.canvasPixels = [&](std::uint8_t* rgba) { fillPattern(rgba, shade); };
  controlF12(0.0);
  for (int frame = 0; frame < 120; ++frame) {
    shade = static_cast<unsigned>(frame) % 6;
    recordCanvas(frame / 60.0);
  }
  controlF12(2.0);
  const GifFile gif = decodeGif("screenrec000.gif");
  EXPECT_LE(gif.frames.size(), 60U);
  int total = 0;
  for (const GifFrame& frame : gif.frames) {
    total += frame.delay;
    bool known = false;
    for (unsigned s = 0; s < 6; ++s) {
      known = known || frame.rgb == expectedPicture(s);
    }
    EXPECT_TRUE(known);
  }
  EXPECT_EQ(total, 200);
}

TEST_F(CaptureTest, AnUnchangedPictureLastsLongerAndLongDelaysAreSplit) {
  stub.canvasPixels = [](std::uint8_t* rgba) { fillPattern(rgba, 1); };
  controlF12(0.0);
  for (int frame = 0; frame < 100; ++frame) {
    recordCanvas(frame * 0.05);
  }
  controlF12(700.0);
  const GifFile gif = decodeGif("screenrec000.gif");
  ASSERT_EQ(gif.frames.size(), 2U);
  EXPECT_EQ(gif.frames[0].delay, 65535);
  EXPECT_EQ(gif.frames[1].delay, 70000 - 65535);
  EXPECT_TRUE(gif.frames[1].rgb == expectedPicture(1));
}

TEST_F(CaptureTest, TranslucentCanvasPixelsAreRecordedOverBlackAsTheWindowShowsThem) {
  stub.canvasPixels = [](std::uint8_t* rgba) {
    for (std::size_t p = 0; p < canvasBytes; p += 4) {
      const bool text = p / 4 % 2 == 1;
      rgba[p] = text ? 212 : 255;
      rgba[p + 1] = text ? 192 : 128;
      rgba[p + 2] = text ? 177 : 1;
      rgba[p + 3] = text ? 216 : 255;
    }
  };
  controlF12(0.0);
  recordCanvas(0.0);
  controlF12(1.0);
  const GifFile gif = decodeGif("screenrec000.gif");
  ASSERT_EQ(gif.frames.size(), 1U);
  EXPECT_EQ(gif.frames[0].rgb[0], 0xFF8001U);
  EXPECT_EQ(gif.frames[0].rgb[2], 0xB4A396U) << "(212, 192, 177) at alpha 216 shows as (180, 163, 150)";
}

TEST_F(CaptureTest, PictureOfMoreThan256ColoursIsQuantised) {
  stub.canvasPixels = [](std::uint8_t* rgba) {
    for (std::size_t p = 0; p < canvasBytes; p += 4) {
      const std::size_t pixel = p / 4;
      rgba[p] = static_cast<std::uint8_t>(pixel % canvasWidth);
      rgba[p + 1] = static_cast<std::uint8_t>(pixel / canvasWidth);
      rgba[p + 2] = 128;
      rgba[p + 3] = 255;
    }
  };
  controlF12(0.0);
  recordCanvas(0.0);
  controlF12(1.0);
  const GifFile gif = decodeGif("screenrec000.gif");
  ASSERT_EQ(gif.frames.size(), 1U);
  double error = 0.0;
  for (unsigned y = 0; y < 360; ++y) {
    for (unsigned x = 0; x < 480; ++x) {
      const std::uint32_t c = gif.frames[0].rgb[y * 480 + x];
      error += std::abs(static_cast<int>(c >> 16U) - static_cast<int>(x / 2)) +
               std::abs(static_cast<int>((c >> 8U) & 255U) - static_cast<int>(179 - y / 2));
    }
  }
  EXPECT_LT(error / (480.0 * 360.0), 16.0) << "mean error of red plus green";
}

TEST(FrameDelayTest, CarriesTheRoundingSoALongRecordingKeepsItsLength) {
  struct DelayCase {
    double frameTime;
    double seconds;
  };
  for (const DelayCase c : {DelayCase{1.0 / 30.0, 600.0}, {1.0 / 48.0, 600.0}, {0.0234567, 3600.0}}) {
    std::uint32_t written = 0;
    const auto frames = static_cast<int>(std::lround(c.seconds / c.frameTime));
    for (int i = 1; i <= frames; ++i) {
      const std::uint32_t delay = frameDelay(written, i * c.frameTime);
      EXPECT_LE(std::abs(static_cast<double>(delay) - c.frameTime * 100.0), 1.0);
      written += delay;
    }
    EXPECT_EQ(written, static_cast<std::uint32_t>(std::lround(frames * c.frameTime * 100.0))) << c.frameTime;
  }
  EXPECT_EQ(frameDelay(500, 4.999), 1U) << "a frame ended at once still shows";
}

TEST(CaptureGameTest, ClosingTheWindowWhileRecordingFinishesTheFile) {
  resetStub();
  const fs::path previous = fs::current_path();
  const fs::path folder = fs::temp_directory_path() / ("bramblebeat_capture_close_" + std::to_string(getpid()));
  fs::create_directories(folder);
  fs::current_path(folder);
  stub.existingFiles = std::set<std::string>{"asset/song.ogg", "asset/spritesheet.png"};
  int readings = 0;
  stub.getTime = [&] {
    ++readings;
    stub.keysPressed = readings == 2 ? std::set<int>{KEY_F12} : std::set<int>{};
    stub.keysDown = {KEY_LEFT_CONTROL};
    return 0.02 * readings;
  };
  stub.windowShouldClose = [&] { return readings >= 20; };
  EXPECT_EQ(runGame(), 0);
  const GifFile gif = decodeGif("screenrec000.gif");
  EXPECT_EQ(gif.frames.size(), 1U) << "the stand-in's canvas never changes";
  EXPECT_EQ(gif.frames.empty() ? 0 : gif.frames[0].delay, 38) << "from the second frame to the close";
  EXPECT_EQ(game.recording, nullptr);
  fs::current_path(previous);
  fs::remove_all(folder);
}

}  // namespace
