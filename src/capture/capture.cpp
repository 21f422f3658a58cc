// Screenshots and GIF recordings: the keys, the numbered names, reading the
// pixels back, and the marker shown while recording.
#include "capture/capture.h"

#include <raylib.h>
#include <rlgl.h>
#include <cmath>
#include <cstdio>

#include "capture/gif_recording.h"
#include "state/canvas.h"
#include "state/game_state.h"

namespace {

constexpr unsigned glRgba = 0x1908;  // GL_RGBA
// The marker blinks, as raylib's own did, so that it reads as a state of the
// window and not as part of the picture.
constexpr double markerBlinkTime = 0.25;
constexpr int markerX = 30;
constexpr int markerBottomGap = 20;
constexpr float markerRadius = 10.0F;

void takeScreenshot() {
  CaptureName name{};
  if (!nextCaptureName(screenshotPattern, name)) {
    std::fprintf(stderr, "warning: no screenshot saved: screenshot000.png to screenshot999.png all exist\n");
    return;
  }
  // Draws what is batched so far, so the picture is the whole canvas.
  rlDrawRenderBatchActive();
  const Image shot = LoadImageFromScreen();
  if (!ExportImage(shot, name.data())) {
    std::fprintf(stderr, "warning: could not save %s\n", name.data());
  }
  UnloadImage(shot);
}

void drawRecordingMarker(double now) {
  if (std::fmod(now - game.recordingStartTime, 2.0 * markerBlinkTime) < markerBlinkTime) {
    DrawCircle(markerX, GetScreenHeight() - markerBottomGap, markerRadius, MAROON);
  }
}

// How the record lets go of a recording: it knows no encoder.
void endRecording(GifRecording* recording) { delete recording; }

}  // namespace

void startRecording(double now) {
  CaptureName name{};
  if (!nextCaptureName(recordingPattern, name)) {
    std::fprintf(stderr, "warning: no recording made: screenrec000.gif to screenrec999.gif all exist\n");
    return;
  }
  game.readCanvasPixels = reinterpret_cast<ReadPixelsFunction>(rlGetProcAddress("glReadPixels"));
  if (game.readCanvasPixels != nullptr) {
    game.recording = {GifRecording::start(name.data(), now).release(), RecordingRelease{&endRecording}};
  }
  if (!game.recording) {
    std::fprintf(stderr, "warning: could not record to %s\n", name.data());
    return;
  }
  game.recordingStartTime = now;
}

bool nextCaptureName(const char* pattern, CaptureName& name) {
  for (int number = 0; number < captureNumberCount; ++number) {
    std::snprintf(name.data(), name.size(), pattern, number);
    if (!FileExists(name.data())) {
      return true;
    }
  }
  return false;
}

void handleCaptureKeys(double now) {
  if (IsKeyPressed(KEY_F12)) {
    if (!IsKeyDown(KEY_LEFT_CONTROL)) {
      takeScreenshot();
    } else if (game.recording) {
      stopRecording(now);
    } else {
      startRecording(now);
    }
  }
  if (game.recording) {
    drawRecordingMarker(now);
  }
}

void recordCanvas(double now) {
  if (!game.recording) {
    return;
  }
  std::uint8_t* pixels = game.recording->frameToFill(now);
  if (pixels == nullptr) {
    return;
  }
  rlEnableFramebuffer(game.canvas.id);
  game.readCanvasPixels(0, 0, static_cast<int>(canvasWidth), static_cast<int>(canvasHeight), glRgba, RL_UNSIGNED_BYTE,
                        pixels);
  rlDisableFramebuffer();
  game.recording->frameFilled();
}

void stopRecording(double now) {
  if (!game.recording) {
    return;
  }
  const bool written = game.recording->finish(now);
  game.recording.reset();
  if (!written) {
    std::fprintf(stderr, "warning: the screen recording could not be written whole\n");
  }
}
