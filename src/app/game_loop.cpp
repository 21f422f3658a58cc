// Start-up, frame loop and shutdown. The order of each list matters and is kept
// exactly; the frame's duration comes from comparing GetTime readings.
#include "app/game_loop.h"

#include <raymath.h>
#include <cstdio>

#include "app/assets.h"
#include "app/clock_trace.h"
#include "app/frame_step.h"
#include "app/window_icon.h"
#include "capture/capture.h"
#include "flow/chosen_song.h"
#include "music/music_sync.h"
#include "platform/touch_screen.h"
#include "settings/settings_store.h"
#include "songs/built_in_chart.h"
#include "songs/chart_storage.h"
#include "state/canvas.h"
#include "state/game_state.h"
#include "title/options_panel.h"

namespace {

void startUp() {
  SetTraceLogLevel(LOG_ERROR);
  SetConfigFlags(FLAG_WINDOW_RESIZABLE | FLAG_VSYNC_HINT);
  InitWindow(windowWidth, windowHeight, windowTitle);
  SetWindowMinSize(static_cast<int>(canvasWidth), static_cast<int>(canvasHeight));
  SetExitKey(KEY_NULL);
  game.quitRequested = false;
  game.screen = ScreenId::Title;
  game.songRunning = false;
  game.aboutOpen = false;
  game.menuSelection = 0;
  game.settings = loadSettings();
  game.touchScreen = deviceHasTouchScreen();
  InitAudioDevice();
  if (!IsAudioDeviceReady()) {
    std::fputs("warning: no sound device could be opened; the game plays without sound\n", stderr);
  }
  // Before the song's stream is made: its buffer's size is fixed then.
  SetAudioStreamBufferSizeDefault(musicBufferFrames);
  loadAssets();
  showWindowIcon();
  openClockTrace();
}

void presentCanvas(unsigned w, unsigned h, double now) {
  BeginDrawing();
  ClearBackground(BLACK);
  // The negative height turns the render texture's picture the right way up.
  const Rectangle source{0.0F, 0.0F, static_cast<float>(canvasWidth), -static_cast<float>(canvasHeight)};
  DrawTexturePro(game.canvas.texture, source, presentationRect(w, h), Vector2Zero(), 0.0F, WHITE);
  handleCaptureKeys(now);
  EndDrawing();
}

void runFrames() {
  FrameClock clock;
  while (!WindowShouldClose() && !game.quitRequested) {
    const double now = GetTime();
    runFrame(clock.tick(now), now);
  }
}

void closeDevices() {
  closeClockTrace();
  unloadAssets();
  CloseAudioDevice();
  CloseWindow();
}

}  // namespace

void runFrame(double dt, double now) {
  const auto w = static_cast<unsigned>(GetScreenWidth());
  const auto h = static_cast<unsigned>(GetScreenHeight());
  BeginTextureMode(game.canvas);
  ClearBackground(canvasClearColor);
  frameStep(dt, now);
  EndTextureMode();
  presentCanvas(w, h, now);
  recordCanvas(now);
  traceClock(now);
}

int runGame() {
  game = GameState{};
  startUp();
  const GameError error = buildChart();
  if (error != GameError::None) {
    closeDevices();
    std::fprintf(stderr, "error: %s\n", errorName(error));
    return 1;
  }
  runFrames();
  keepOptionsAtShutdown();
  if (game.recording) {
    stopRecording(GetTime());  // closing the window or Quit finishes the file too
  }
  chooseBuiltInSong();  // a song of the player's goes before the audio device
  releaseChart();
  closeDevices();
  return 0;
}
