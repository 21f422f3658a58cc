// Start-up, the frame loop, presentation and shutdown, through the stand-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_loop.h"
#include "songs/built_in_chart.h"
#include "songs/chart_storage.h"
#include "state/canvas.h"
#include "state/game_state.h"
#include "support/raylib_stub.h"
#include "support/scratch_config.h"

namespace {

const std::vector<std::string> startUpCalls{"SetTraceLogLevel",
                                            "SetConfigFlags",
                                            "InitWindow",
                                            "SetWindowMinSize",
                                            "SetExitKey",
                                            "InitAudioDevice",
                                            "SetAudioStreamBufferSizeDefault",
                                            "LoadMusicStream",
                                            "AttachAudioStreamProcessor",
                                            "PlayMusicStream",
                                            "LoadMusicStreamFromMemory",
                                            "LoadImage",
                                            "ImageFromImage",
                                            "LoadTextureFromImage",
                                            "LoadFontFromImage",
                                            "LoadShaderFromMemory",
                                            "LoadShaderFromMemory",
                                            "LoadRenderTexture",
                                            "SetTextureFilter",
                                            "ImageFromImage",
                                            "ImageFormat",
                                            "SetWindowIcon",
                                            "UnloadImage"};

// Start-up makes three images and unloads one itself, so two are left to release here. The
// processor must be detached while its stream is still loaded, and both tests that use this list
// expect the audio device and window to close after it, since the resources depend on them.
const std::vector<std::string> unloadCalls{"UnloadImage",         "UnloadImage",       "UnloadFont",
                                           "UnloadTexture",       "UnloadShader",      "UnloadShader",
                                           "UnloadRenderTexture", "UnloadMusicStream", "DetachAudioStreamProcessor",
                                           "UnloadMusicStream"};

// The first list is taken by value, so appending to it leaves the shared constants unchanged.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Has calloc's signature so it can be assigned to chartAllocator, and fails whatever size is asked
// for.
void* refuse(std::size_t /*count*/, std::size_t /*size*/) { return nullptr; }

// The allocator is a global that outlives a test, so it is set before and restored after each one;
// otherwise a refusing allocator would leak into the next runGame().
class GameLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStub();
    chartAllocator = std::calloc;
    // Start-up reads the settings: never the machine's own.
    setenv("XDG_CONFIG_HOME", "/nonexistent/bramblebeat-test-config", 1);
  }
  void TearDown() override { chartAllocator = std::calloc; }
};

TEST_F(GameLoopTest, ClosedAtFirstCheckStartsUpAndShutsDownWithoutAFrame) {
  stub.windowShouldClose = [] { return true; };
  EXPECT_EQ(runGame(), 0);

  // Comparing the full list also proves what is absent: no GetTime and no drawing call, because
  // the window is asked about closing before the first frame begins.
  const auto expected =
      concat(concat(startUpCalls, {"WindowShouldClose"}), concat(unloadCalls, {"CloseAudioDevice", "CloseWindow"}));
  EXPECT_EQ(stub.names(), expected);

  EXPECT_EQ(stub.named("SetTraceLogLevel")[0].args, std::vector<double>{LOG_ERROR});
  EXPECT_EQ(stub.named("SetConfigFlags")[0].args, std::vector<double>{0x44});
  EXPECT_EQ(stub.named("InitWindow")[0].args, (std::vector<double>{720, 540}));
  EXPECT_EQ(stub.named("InitWindow")[0].text, "Bramblebeat");
  // The smallest window equals the canvas at scale 1, and the opening size of 720 by 540 is the
  // same canvas at scale 3.
  EXPECT_EQ(stub.named("SetWindowMinSize")[0].args, (std::vector<double>{240, 180}));
  EXPECT_EQ(stub.named("SetExitKey")[0].args, std::vector<double>{KEY_NULL});

  EXPECT_EQ(game.screen, ScreenId::Title);
  EXPECT_FALSE(game.songRunning);
  EXPECT_FALSE(game.quitRequested);
  // The length survives shutdown although the chart pointer is cleared, so a nonzero length does
  // not mean that the chart can be read.
  EXPECT_EQ(game.chartLength, 150U);
  EXPECT_EQ(game.chart, nullptr) << "the chart is released at shutdown";
}

TEST_F(GameLoopTest, StartUpReadsTheSettingsKeptLastTime) {
  const ScratchConfig config;
  std::filesystem::create_directories(config.settingsFile().parent_path());
  // The stream is a temporary, destroyed at the end of this statement, so the text is flushed and
  // the file closed before runGame() reads it.
  std::ofstream(config.settingsFile()) << "audio_offset_ms = -20\nmusic_volume_percent = 80\n";
  stub.windowShouldClose = [] { return true; };
  ASSERT_EQ(runGame(), 0);
  EXPECT_EQ(game.settings, (Settings{-20, 80}));
}

TEST_F(GameLoopTest, EachFrameDrawsTheCanvasThenPresentsItScaled) {
  int checks = 0;
  // The first check gives 1 > 1, false, and the second 2 > 1, true, so exactly one frame runs.
  stub.windowShouldClose = [&] { return ++checks > 1; };
  stub.screenWidth = 1000;
  stub.screenHeight = 600;
  ASSERT_EQ(runGame(), 0);

  const auto names = stub.names();
  // Gives the position of the first call with that name, or names.size() if there is none.
  // Positions in names match those in stub.calls, so one index serves for both names and
  // arguments.
  const auto at = [&](const std::string& name) {
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  const std::size_t begin = at("BeginTextureMode");
  ASSERT_LT(begin + 1, names.size());
  EXPECT_EQ(names[begin - 1], "GetTime");
  EXPECT_EQ(stub.calls[begin + 1].name, "ClearBackground");
  EXPECT_EQ(stub.calls[begin + 1].args, (std::vector<double>{162, 183, 99, 255}));
  const std::size_t end = at("EndTextureMode");
  // Takes the five calls after EndTextureMode, at end + 1 to end + 5. The argument checks below
  // therefore look at ClearBackground (end + 2) and IsKeyPressed (end + 4).
  const std::vector<std::string> presentation(names.begin() + static_cast<std::ptrdiff_t>(end) + 1,
                                              names.begin() + static_cast<std::ptrdiff_t>(end) + 6);
  EXPECT_EQ(presentation, (std::vector<std::string>{"BeginDrawing", "ClearBackground", "DrawTexturePro", "IsKeyPressed",
                                                    "EndDrawing"}));
  EXPECT_EQ(stub.calls[end + 2].args, (std::vector<double>{0, 0, 0, 255}));
  EXPECT_EQ(stub.calls[end + 4].args, std::vector<double>{KEY_F12}) << "the capture key, over the shown canvas";

  const StubCall draw = stub.named("DrawTexturePro")[0];
  const double canvasTexture = stub.named("LoadRenderTexture")[0].args[3];
  // In order: texture, source rectangle, destination rectangle, origin, rotation and tint. The
  // source height is negative because render textures are stored bottom row first and would
  // otherwise appear upside down. For a 1000 by 600 window the scale is min(1000/240, 600/180) =
  // 3, giving 720 by 540 at ((1000 - 720)/2, (600 - 540)/2) = (140, 30).
  EXPECT_EQ(draw.args,
            (std::vector<double>{canvasTexture, 0, 0, 240, -180, 140, 30, 720, 540, 0, 0, 0, 255, 255, 255, 255}));
}

TEST_F(GameLoopTest, QuitEndsTheLoopOnlyAfterItsFrameIsPresented) {
  int readings = 0;
  // The clock is read once a frame, so the third reading falls inside the third frame. That frame
  // must still be presented, and one more window check follows it: three frames, four checks.
  stub.getTime = [&] {
    if (++readings == 3) {
      game.quitRequested = true;  // as the menu's Quit does during the third frame
    }
    return 0.1 * readings;
  };
  ASSERT_EQ(runGame(), 0);
  EXPECT_EQ(stub.count("GetTime"), 3U);
  EXPECT_EQ(stub.count("EndDrawing"), 3U);
  EXPECT_EQ(stub.count("WindowShouldClose"), 4U);
  const auto names = stub.names();
  // This is a reverse iterator, so subtracting one moves forward in time, to the call made just
  // after the last EndDrawing.
  const auto lastPresent = std::find(names.rbegin(), names.rend(), "EndDrawing");
  EXPECT_EQ(*(lastPresent - 1), "WindowShouldClose") << "the check after the quit frame ends the loop";
  EXPECT_EQ(names.back(), "CloseWindow");
}

TEST_F(GameLoopTest, RefusedChartStorageUnloadsClosesAndReportsOutOfMemory) {
  chartAllocator = refuse;
  testing::internal::CaptureStderr();
  const int status = runGame();
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(status, 1);
  EXPECT_EQ(err, "error: OutOfMemory\n");
  // No WindowShouldClose appears between the lists: the chart is allocated after the start-up
  // calls, and a refusal skips the loop but still releases everything in the usual order.
  EXPECT_EQ(stub.names(), concat(startUpCalls, concat(unloadCalls, {"CloseAudioDevice", "CloseWindow"})));
  EXPECT_EQ(game.chartLength, 0U);
}

struct PresentationCase {
  unsigned w, h;
  Rectangle expected;
};

class PresentationTest : public ::testing::TestWithParam<PresentationCase> {};

TEST_P(PresentationTest, LargestWholeScaleCentredWithRemaindersDiscarded) {
  const auto& [w, h, expected] = GetParam();
  const Rectangle r = presentationRect(w, h);
  EXPECT_EQ(r.x, expected.x);
  EXPECT_EQ(r.y, expected.y);
  EXPECT_EQ(r.width, expected.width);
  EXPECT_EQ(r.height, expected.height);
}

// The scale is the smaller of the whole quotients w/240 and h/180, and the margins are halved with
// the fraction dropped: 1001 by 541 gives scale 3 and margins 281/2 = 140 and 1/2 = 0. If either
// side is shorter than the canvas the scale is 0, leaving an empty rectangle at the window's
// middle, as 239 by 500 gives (119, 250).
INSTANTIATE_TEST_SUITE_P(
    WindowSizes, PresentationTest,
    ::testing::Values(PresentationCase{720, 540, {0, 0, 720, 540}}, PresentationCase{1000, 600, {140, 30, 720, 540}},
                      PresentationCase{1001, 541, {140, 0, 720, 540}},
                      PresentationCase{1920, 1080, {240, 0, 1440, 1080}}, PresentationCase{240, 180, {0, 0, 240, 180}},
                      PresentationCase{239, 500, {119, 250, 0, 0}}, PresentationCase{800, 179, {400, 89, 0, 0}}));

// The first reading only sets the reference, so a clock already at 12.5 causes no jump. Later
// steps are plain differences, and the long one of 2.25 is not capped. These values are exact in
// binary, which allows exact comparison.
TEST(FrameClockTest, FirstFrameHasZeroDtThenDifferencesOfReadings) {
  FrameClock clock;
  EXPECT_EQ(clock.tick(12.5), 0.0);
  EXPECT_EQ(clock.tick(12.75), 0.25);
  EXPECT_EQ(clock.tick(15.0), 2.25);
}

}  // namespace
