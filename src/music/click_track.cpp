// Synthesising the click track as a 16-bit mono WAV image: a short decaying
// tone at each click's time over silence, which raylib streams like any music.
#include "music/click_track.h"

#include <raylib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

#include "state/game_state.h"

namespace {

constexpr std::uint16_t pcmFormat = 1;
constexpr std::uint16_t monoChannels = 1;
constexpr std::uint16_t bitsPerSample = 16;
constexpr std::uint16_t bytesPerFrame = bitsPerSample / 8 * monoChannels;
constexpr double fullScale = 32767.0;
constexpr std::uint32_t fmtChunkBytes = 16;
constexpr std::uint32_t riffHeaderRest = 4 + 8 + fmtChunkBytes + 8;  // "WAVE", the fmt chunk, the data chunk's header

// Little-endian writers for the header and samples.
unsigned char* put16(unsigned char* at, std::uint16_t value) {
  at[0] = static_cast<unsigned char>(value & 0xFFU);
  at[1] = static_cast<unsigned char>(value >> 8U);
  return at + 2;
}
unsigned char* put32(unsigned char* at, std::uint32_t value) {
  at = put16(at, static_cast<std::uint16_t>(value & 0xFFFFU));
  return put16(at, static_cast<std::uint16_t>(value >> 16U));
}
unsigned char* putTag(unsigned char* at, const char (&tag)[5]) { return std::copy_n(tag, 4, at); }

void writeHeader(unsigned char* at) {
  constexpr auto dataBytes = static_cast<std::uint32_t>(clickTrackFrames * bytesPerFrame);
  at = putTag(at, "RIFF");
  at = put32(at, riffHeaderRest + dataBytes);
  at = putTag(at, "WAVE");
  at = putTag(at, "fmt ");
  at = put32(at, fmtChunkBytes);
  at = put16(at, pcmFormat);
  at = put16(at, monoChannels);
  at = put32(at, clickSampleRate);
  at = put32(at, clickSampleRate * bytesPerFrame);
  at = put16(at, bytesPerFrame);
  at = put16(at, bitsPerSample);
  at = putTag(at, "data");
  put32(at, dataBytes);
}

// One click's samples from the frame it starts on: a tone that starts at
// once and dies away, so that its onset is where the clock has it.
void writeClick(unsigned char* samples, std::size_t first) {
  const auto length = static_cast<std::size_t>(clickDuration * clickSampleRate);
  for (std::size_t i = 0; i < length && first + i < clickTrackFrames; ++i) {
    const double t = static_cast<double>(i) / clickSampleRate;
    const double value = clickLevel * std::exp(-t / clickDecay) * std::sin(2.0 * std::numbers::pi * clickPitch * t);
    put16(samples + (first + i) * bytesPerFrame,
          static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * fullScale))));
  }
}

}  // namespace

void loadClickTrack() {
  // Zeroed: silence between the clicks.
  game.clickWave = std::make_unique<unsigned char[]>(clickWaveBytes);
  writeHeader(game.clickWave.get());
  unsigned char* samples = game.clickWave.get() + wavHeaderBytes;
  for (int k = 0; k < clickTrackClicks; ++k) {
    writeClick(samples, static_cast<std::size_t>(std::lround(clickTime(k) * clickSampleRate)));
  }
  // raylib reads the image as it streams: it stays in game.clickWave until unloaded.
  game.clickTrack = LoadMusicStreamFromMemory(".wav", game.clickWave.get(), static_cast<int>(clickWaveBytes));
  game.clickTrack.looping = false;
}

void unloadClickTrack() {
  UnloadMusicStream(game.clickTrack);
  game.clickTrack = Music{};
  game.clickWave.reset();
}
