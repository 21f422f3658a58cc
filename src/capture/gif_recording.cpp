// The GIF recording: the hand-over between the frame loop and the worker, the
// frame's own colour table, and the GIF file written with giflib.
#include "capture/gif_recording.h"

#include "platform/capture_file.h"
#include "state/game_state.h"

#include <gif_lib.h>
#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <system_error>

namespace {

// Turns canvas frames into an animated GIF without making the frame loop wait for the encoding.
// The main thread asks frameToFill for a slot, copies pixels in and publishes them with
// frameFilled; the worker takes slots in the same order, merges equal neighbours and encodes a
// picture once its end time is known. The mutex guards the two frame counts and the finishing
// flag, while the encoder's state belongs to the worker until finish has joined it. A write
// failure is remembered and reported only by finish.
constexpr unsigned gifWidth = canvasWidth * recordingScale;
constexpr unsigned gifHeight = canvasHeight * recordingScale;
constexpr std::size_t canvasPixels = std::size_t{canvasWidth} * canvasHeight;
constexpr std::uint32_t longestDelay = 65535;  // a GIF frame's delay is 16 bits
constexpr std::size_t paletteSlots = 1024;     // open addressing, at most a quarter full

// The product wraps at 32 bits and the shift keeps its top 10 bits, giving 0 to 1023: the shift
// must change together with paletteSlots.
std::size_t paletteSlot(std::uint32_t key) { return (key * 2654435761U) >> 22U; }

// Text drawn into the canvas leaves its alpha below 255 in places, and the
// window shows the canvas over black: the colour times alpha, rounded.
std::uint8_t overBlack(std::uint8_t channel, std::uint8_t alpha) {
  // Adding 127 before the division rounds to nearest: channel 200 at alpha 128 gives 25727 / 255 =
  // 100, and alpha 255 leaves the channel as it was.
  return static_cast<std::uint8_t>((unsigned{channel} * alpha + 127U) / 255U);
}

// A pixel as the window shows it, 0x00BBGGRR.
std::uint32_t shownColor(const std::uint8_t* rgba) {
  // The top byte stays zero, so adding one to a colour for its key can never wrap round to the
  // free-slot mark.
  return overBlack(rgba[0], rgba[3]) | (std::uint32_t{overBlack(rgba[1], rgba[3])} << 8U) |
         (std::uint32_t{overBlack(rgba[2], rgba[3])} << 16U);
}

// The viewer repeats the recording, as players expect of a GIF.
bool putLoopForever(GifFileType* gif) {
  static constexpr GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static constexpr GifByteType loop[] = {1, 0, 0};
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
         EGifPutExtensionBlock(gif, sizeof application, application) != GIF_ERROR &&
         EGifPutExtensionBlock(gif, sizeof loop, loop) != GIF_ERROR && EGifPutExtensionTrailer(gif) != GIF_ERROR;
}

}  // namespace

struct GifRecording::GifWriter {
  GifFileType* gif = nullptr;
  FramePalette palette{};
  std::array<std::uint8_t, canvasPixels> indices{};
  std::array<GifByteType, canvasPixels> red{};  // the quantiser's input planes
  std::array<GifByteType, canvasPixels> green{};
  std::array<GifByteType, canvasPixels> blue{};
  std::array<GifColorType, 256> colors{};
  std::array<GifPixelType, gifWidth> line{};
};

// Looks each pixel's colour up in a small hash table, adding it to the palette when first met. On
// false the palette and indices are only partly filled, so writeFrame overwrites both through the
// quantiser.
bool buildFramePalette(const std::uint8_t* bottomUpRgba, FramePalette& palette, std::uint8_t* indices) {
  // A key is the colour plus one, so that 0 marks a free slot.
  std::array<std::uint32_t, paletteSlots> keys{};
  std::array<std::uint8_t, paletteSlots> values{};
  palette.count = 0;
  for (std::size_t y = 0; y < canvasHeight; ++y) {
    // Memory holds the bottom row first, so the rows are read from the last one back to give
    // indices from the top.
    const std::uint8_t* row = bottomUpRgba + (canvasHeight - 1 - y) * canvasWidth * 4;
    for (std::size_t x = 0; x < canvasWidth; ++x) {
      const std::uint32_t color = shownColor(row + x * 4);
      std::size_t slot = paletteSlot(color + 1);
      // Linear probing ends because at most 256 of the 1024 slots are ever taken.
      while (keys[slot] != 0 && keys[slot] != color + 1) {
        slot = (slot + 1) % paletteSlots;
      }
      if (keys[slot] == 0) {
        if (palette.count == palette.colors.size()) {
          return false;
        }
        keys[slot] = color + 1;
        values[slot] = static_cast<std::uint8_t>(palette.count);
        palette.colors[palette.count++] = color;
      }
      indices[y * canvasWidth + x] = values[slot];
    }
  }
  return true;
}

// Rounds the end time, not the duration. Frames ending at 0.034 s and 0.068 s get 3 and then 7 - 3
// = 4 hundredths, where rounding each alone would give 3 and 3.
std::uint32_t frameDelay(std::uint32_t written, double end) {
  const auto target = static_cast<std::int64_t>(std::llround(end * 100.0));
  // A frame ended at once still shows for a hundredth; the next one gives it back.
  return static_cast<std::uint32_t>(std::max<std::int64_t>(1, target - std::int64_t{written}));
}

std::unique_ptr<GifRecording> GifRecording::start(int fd, double now, RecordingFailure& failure) {
  std::unique_ptr<GifRecording> recording;
  try {
    recording.reset(new GifRecording());
    recording->slots_ = std::make_unique<CanvasFrame[]>(recordingSlotCount);
    recording->shown_ = std::make_unique<CanvasFrame>();
    recording->writer_ = std::make_unique<GifWriter>();
  } catch (const std::bad_alloc&) {
    // Until giflib has opened the descriptor it must be closed by hand; from then on EGifCloseFile
    // closes it.
    closeCaptureFile(fd);
    failure = RecordingFailure::NoMemory;
    return nullptr;
  }
  int error = 0;
  GifFileType* gif = EGifOpenFileHandle(fd, &error);
  if (gif == nullptr) {
    closeCaptureFile(fd);
    failure = error == E_GIF_ERR_NOT_ENOUGH_MEM ? RecordingFailure::NoMemory : RecordingFailure::NotWritten;
    return nullptr;
  }
  EGifSetGifVersion(gif, true);
  // There is no global colour table (the null map), since each picture brings its own.
  if (EGifPutScreenDesc(gif, gifWidth, gifHeight, 8, 0, nullptr) == GIF_ERROR || !putLoopForever(gif)) {
    EGifCloseFile(gif, &error);
    failure = RecordingFailure::NotWritten;
    return nullptr;
  }
  recording->writer_->gif = gif;
  recording->nextFrameTime_ = now;
  try {
    // The thread starts last, as it uses the buffers and the GIF file at once. If it cannot start,
    // worker_ stays unjoinable and the destructor does not call finish.
    recording->worker_ = std::thread(&GifRecording::work, recording.get());
  } catch (const std::system_error&) {
    EGifCloseFile(gif, &error);
    recording->writer_->gif = nullptr;
    failure = RecordingFailure::NoThread;
    return nullptr;
  }
  failure = RecordingFailure::None;
  return recording;
}

GifRecording::~GifRecording() {
  if (worker_.joinable()) {
    // No clock time is given here, so the last frame handed over is shown for one interval.
    finish(fillTime_ + recordingFrameInterval);
  }
}

std::uint8_t* GifRecording::frameToFill(double now) {
  if (now < nextFrameTime_) {
    return nullptr;
  }
  const std::lock_guard lock(mutex_);
  // The counts only grow, so their difference is the number of frames waiting. Being refused
  // leaves nextFrameTime_ alone, and the next call tries again.
  if (filledCount_ - takenCount_ == recordingSlotCount) {
    return nullptr;
  }
  fillTime_ = now;
  // The pixels are filled without the lock: the worker does not read this slot until frameFilled
  // has counted it.
  return slots_[filledCount_ % recordingSlotCount].pixels.data();
}

void GifRecording::frameFilled() {
  {
    const std::lock_guard lock(mutex_);
    slots_[filledCount_ % recordingSlotCount].time = fillTime_;
    ++filledCount_;
  }
  // Counted from the actual time, not the due time, so a late frame is not followed by one too
  // close to it.
  nextFrameTime_ = fillTime_ + recordingFrameInterval;
  handedOver_.notify_one();
}

bool GifRecording::finish(double now) {
  {
    const std::lock_guard lock(mutex_);
    finishing_ = true;
    finishTime_ = now;
  }
  handedOver_.notify_one();
  // Joining must come before the file is closed and writeFailed_ is read, as the worker uses both.
  // A second call would have no thread to join.
  worker_.join();
  int error = 0;
  const bool closed = EGifCloseFile(writer_->gif, &error) != GIF_ERROR;
  writer_->gif = nullptr;
  return closed && !writeFailed_;
}

void GifRecording::work() {
  // Nothing may leave a thread's first function: it would end the game.
  try {
    takeFrames();
  } catch (const std::exception&) {
    writeFailed_ = true;
  }
}

void GifRecording::takeFrames() {
  std::unique_lock lock(mutex_);
  while (true) {
    handedOver_.wait(lock, [this] { return takenCount_ < filledCount_ || finishing_; });
    // Reached with nothing waiting only when finishing, so frames already handed over are written
    // first.
    if (takenCount_ == filledCount_) {
      break;
    }
    const CanvasFrame& frame = slots_[takenCount_ % recordingSlotCount];
    // Encoding runs unlocked so the main thread can go on filling other slots. This one stays
    // reserved because takenCount_ advances only afterwards.
    lock.unlock();
    // A frame equal to the one shown only makes that one last longer.
    if (!hasShown_ || frame.pixels != shown_->pixels) {
      if (hasShown_) {
        // The shown frame ends where the differing one begins: A at 0.00 and 0.02, then B at 0.04,
        // writes A once for 4 hundredths.
        writeFrame(*shown_, frame.time);
      } else {
        firstTime_ = frame.time;
        hasShown_ = true;
      }
      *shown_ = frame;
    }
    lock.lock();
    ++takenCount_;
  }
  const double until = finishTime_;
  lock.unlock();
  if (hasShown_) {
    writeFrame(*shown_, until);
  }
}

void GifRecording::writeFrame(const CanvasFrame& frame, double until) {
  GifWriter& w = *writer_;
  int colorCount = 0;
  if (buildFramePalette(frame.pixels.data(), w.palette, w.indices.data())) {
    colorCount = static_cast<int>(w.palette.count);
    for (std::size_t i = 0; i < w.palette.count; ++i) {
      const std::uint32_t c = w.palette.colors[i];
      w.colors[i] = GifColorType{static_cast<GifByteType>(c), static_cast<GifByteType>(c >> 8U),
                                 static_cast<GifByteType>(c >> 16U)};
    }
  } else {
    for (std::size_t y = 0; y < canvasHeight; ++y) {
      const std::uint8_t* row = frame.pixels.data() + (canvasHeight - 1 - y) * canvasWidth * 4;
      for (std::size_t x = 0; x < canvasWidth; ++x) {
        const std::uint32_t color = shownColor(row + x * 4);
        w.red[y * canvasWidth + x] = static_cast<GifByteType>(color);
        w.green[y * canvasWidth + x] = static_cast<GifByteType>(color >> 8U);
        w.blue[y * canvasWidth + x] = static_cast<GifByteType>(color >> 16U);
      }
    }
    // Goes in as the most colours allowed and comes back as the number the quantiser used.
    colorCount = static_cast<int>(w.colors.size());
    if (GifQuantizeBuffer(canvasWidth, canvasHeight, &colorCount, w.red.data(), w.green.data(), w.blue.data(),
                          w.indices.data(), w.colors.data()) == GIF_ERROR) {
      writeFailed_ = true;
    }
  }
  // A colour table's size is a power of two; the unused entries stay black.
  const int tableSize = 1 << GifBitSize(std::max(colorCount, 2));
  // Five colours need a table of 8, so entries 5 to 7 are cleared of what an earlier frame left
  // there.
  std::fill(w.colors.begin() + colorCount, w.colors.begin() + tableSize, GifColorType{0, 0, 0});
  ColorMapObject* map = GifMakeMapObject(tableSize, w.colors.data());
  std::uint32_t delay = frameDelay(writtenDelay_, until - firstTime_);
  // A delay too long for one picture is split over repeats of it: 70000 becomes 65535 and 4465.
  while (delay > 0 && map != nullptr && !writeFailed_) {
    const std::uint32_t part = std::min(delay, longestDelay);
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, static_cast<int>(part), NO_TRANSPARENT_COLOR};
    std::array<GifByteType, 4> extension{};
    EGifGCBToExtension(&control, extension.data());
    bool ok = EGifPutExtension(w.gif, GRAPHICS_EXT_FUNC_CODE, extension.size(), extension.data()) != GIF_ERROR &&
              EGifPutImageDesc(w.gif, 0, 0, gifWidth, gifHeight, false, map) != GIF_ERROR;
    for (std::size_t y = 0; ok && y < canvasHeight; ++y) {
      for (std::size_t x = 0; x < canvasWidth; ++x) {
        std::fill_n(w.line.begin() + static_cast<std::ptrdiff_t>(x * recordingScale), recordingScale,
                    w.indices[y * canvasWidth + x]);
      }
      // Each widened line is written recordingScale times, making every canvas pixel a 2 x 2
      // square.
      for (unsigned repeat = 0; ok && repeat < recordingScale; ++repeat) {
        ok = EGifPutLine(w.gif, w.line.data(), gifWidth) != GIF_ERROR;
      }
    }
    writeFailed_ = !ok;
    writtenDelay_ += part;
    delay -= part;
  }
  if (map == nullptr) {
    writeFailed_ = true;
  }
  GifFreeMapObject(map);
}
