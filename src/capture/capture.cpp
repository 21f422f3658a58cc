// Screenshots and GIF recordings: the keys, the numbered names, reading the
// pixels back, and the marker shown while recording.
#include "capture/capture.h"

#include <raylib.h>
#include <rlgl.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "capture/gif_recording.h"
#include "platform/capture_file.h"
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

// Gives each name of the pattern, numbered up from 000, that no file seems to
// have, to `claim` until it answers anything but EEXIST (the name was taken
// after all: a file made meanwhile, a link to nothing): its answer, with the
// name in `name`, or EEXIST when every name is taken. Only the claim decides:
// what FileExists saw may have changed since.
template <typename Claim>
int claimNextName(const char* pattern, CaptureName& name, Claim claim) {
  for (int number = 0; number < captureNumberCount; ++number) {
    std::snprintf(name.data(), name.size(), pattern, number);
    if (FileExists(name.data())) {
      continue;
    }
    const int error = claim(name.data());
    if (error != EEXIST) {
      return error;
    }
  }
  return EEXIST;
}

// The picture is encoded and written whole under a name of its own first; only
// then is it given its number, so a screenshot that could not be written
// leaves nothing, and no file that appeared meanwhile is replaced.
void takeScreenshot() {
  // Draws what is batched so far, so the picture is the whole canvas.
  rlDrawRenderBatchActive();
  const Image shot = LoadImageFromScreen();
  int size = 0;
  unsigned char* png = ExportImageToMemory(shot, ".png", &size);
  UnloadImage(shot);
  if (png == nullptr) {
    std::fprintf(stderr, "warning: could not save a screenshot (no memory to encode it)\n");
    return;
  }
  CaptureDraft draft{};
  const int written = writeCaptureDraft({png, static_cast<std::size_t>(size)}, draft);
  MemFree(png);
  if (written != 0) {
    std::fprintf(stderr, "warning: could not save a screenshot (%s)\n", std::strerror(written));
    return;
  }
  CaptureName name{};
  const int claimed = claimNextName(screenshotPattern, name,
                                    [&draft](const char* candidate) { return claimCaptureName(draft, candidate); });
  if (claimed == 0) {
    return;
  }
  discardCaptureDraft(draft);
  if (claimed == EEXIST) {
    std::fprintf(stderr, "warning: no screenshot saved: screenshot000.png to screenshot999.png all exist\n");
  } else {
    std::fprintf(stderr, "warning: could not save %s (%s)\n", name.data(), std::strerror(claimed));
  }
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
  int fd = -1;
  const int opened = claimNextName(recordingPattern, name, [&fd](const char* candidate) {
    int error = 0;
    fd = openNewCaptureFile(candidate, error);
    return error;
  });
  if (opened == EEXIST) {
    std::fprintf(stderr, "warning: no recording made: screenrec000.gif to screenrec999.gif all exist\n");
    return;
  }
  if (opened != 0) {
    std::fprintf(stderr, "warning: could not record to %s\n", name.data());
    return;
  }
  RecordingFailure failure = RecordingFailure::NotWritten;
  game.readCanvasPixels = reinterpret_cast<ReadPixelsFunction>(rlGetProcAddress("glReadPixels"));
  if (game.readCanvasPixels != nullptr) {
    game.recording = {GifRecording::start(fd, now, failure).release(), RecordingRelease{&endRecording}};
  } else {
    closeCaptureFile(fd);
  }
  if (!game.recording) {
    // The file was made by this game just now: no one else's is removed.
    std::remove(name.data());
    const char* why = failure == RecordingFailure::NoMemory   ? " (no memory for the recording)"
                      : failure == RecordingFailure::NoThread ? " (no thread for the recording)"
                                                              : "";
    std::fprintf(stderr, "warning: could not record to %s%s\n", name.data(), why);
    return;
  }
  game.recordingStartTime = now;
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
