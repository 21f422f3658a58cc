// A GIF file read back whole with giflib, for the tests of the game's
// recordings: its size, whether it loops, and every frame's picture and delay.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct GifFrame {
  int width = 0;
  int height = 0;
  int delay = 0;                   // hundredths of a second
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB, rows from the top
};

struct GifFile {
  int width = 0;
  int height = 0;
  bool loops = false;  // has the NETSCAPE2.0 block viewers repeat by
  std::vector<GifFrame> frames;
};

// Nothing if the file cannot be opened or does not decode.
std::optional<GifFile> readGif(const std::string& path);
