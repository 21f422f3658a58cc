// A GIF recording of the canvas. The main thread hands over each frame's
// pixels with the time it was shown; a worker thread turns them into GIF
// frames with giflib, so the frame loop only copies pixels.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "state/canvas.h"

// Whole pixels of the canvas in the GIF: 480 x 360, the canvas's pixels kept
// sharp and the files small enough to share.
inline constexpr unsigned recordingScale = 2;
// At most 50 frames a second, every frame at least 1/50 s apart: GIF delays are
// whole hundredths of a second, and viewers show a delay under 2 as 10.
inline constexpr double recordingFrameInterval = 0.02;
// Frames that can wait for the worker; a frame that finds none free is left
// out and the one before it is shown longer.
inline constexpr std::size_t recordingSlotCount = 4;

inline constexpr std::size_t canvasBytes = std::size_t{canvasWidth} * canvasHeight * 4;

// One frame of the canvas: RGBA rows from the bottom up, as OpenGL reads them.
struct CanvasFrame {
  std::array<std::uint8_t, canvasBytes> pixels;
  double time;  // when it was shown, seconds on the game's clock
};

// Why a recording did not start.
enum class RecordingFailure : std::uint8_t { None, NoMemory, NoThread, NotWritten };

class GifRecording {
 public:
  // Starts the GIF in the file just made for it (its descriptor, which the
  // recording takes over and closes) and the worker. Every buffer of the
  // recording is made here. Null, with why in `failure`, when there is no
  // memory for the buffers, no thread for the worker, or the file refuses the
  // GIF's first bytes; the caller then removes the file. Throws nothing.
  static std::unique_ptr<GifRecording> start(int fd, double now, RecordingFailure& failure);

  GifRecording(const GifRecording&) = delete;
  GifRecording& operator=(const GifRecording&) = delete;
  GifRecording(GifRecording&&) = delete;
  GifRecording& operator=(GifRecording&&) = delete;
  // Finishes the file if finish was not called.
  ~GifRecording();

  // Main thread. Where to put the pixels of the frame shown at `now`, or null
  // when no frame is due yet or every slot still waits for the worker. A
  // non-null answer must be followed by frameFilled.
  std::uint8_t* frameToFill(double now);
  void frameFilled();

  // Ends the recording at `now`: the last frame lasts until then. Waits for the
  // worker and closes the file; false if any of it could not be written.
  bool finish(double now);

 private:
  struct GifWriter;
  GifRecording() = default;
  void work();
  void takeFrames();
  void writeFrame(const CanvasFrame& frame, double until);

  std::unique_ptr<CanvasFrame[]> slots_;  // recordingSlotCount frames handed over
  std::unique_ptr<CanvasFrame> shown_;    // the worker's latest frame, written when the next differs
  std::unique_ptr<GifWriter> writer_;     // giflib's file and the buffers for encoding
  std::mutex mutex_;
  std::condition_variable handedOver_;
  std::size_t filledCount_ = 0;  // frames handed over, ever
  std::size_t takenCount_ = 0;   // frames the worker has taken, ever
  bool finishing_ = false;
  double finishTime_ = 0.0;
  double nextFrameTime_ = 0.0;  // main thread: no frame is taken before this
  double fillTime_ = 0.0;       // main thread: the time of the frame being filled
  bool hasShown_ = false;
  double firstTime_ = 0.0;          // worker: the first frame's time
  std::uint32_t writtenDelay_ = 0;  // worker: hundredths of a second written so far
  bool writeFailed_ = false;        // worker
  std::thread worker_;
};

// The GIF's colour table for one frame: its exact colours as the window shows
// them (over black), in order of first appearance, and each pixel's index,
// rows from the top. False when the frame
// holds more than 256 colours (the caller then quantises).
struct FramePalette {
  std::array<std::uint32_t, 256> colors;  // 0x00BBGGRR
  std::size_t count;
};
bool buildFramePalette(const std::uint8_t* bottomUpRgba, FramePalette& palette, std::uint8_t* indices);

// Hundredths of a second to show a frame that began `written` hundredths after
// the recording's first frame and ends `end` seconds after it: the rounding
// error is carried into the next frame, so a long recording keeps its length.
std::uint32_t frameDelay(std::uint32_t written, double end);
