// Screenshots as plain RGB pictures: pixel access, PNG files, and the checks
// made on the game's enlarged canvas (uniform s x s blocks, single colours).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

std::string describe(Rgb colour);  // "(162, 183, 99)"

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class RgbImage {
 public:
  RgbImage() = default;
  RgbImage(int width, int height) : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height)) {}

  int width() const { return width_; }
  int height() const { return height_; }
  Rect bounds() const { return {0, 0, width_, height_}; }
  bool empty() const { return pixels_.empty(); }

  Rgb at(int x, int y) const { return pixels_[index(x, y)]; }
  void set(int x, int y, Rgb colour) { pixels_[index(x, y)] = colour; }
  bool operator==(const RgbImage&) const = default;

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }

  int width_ = 0;
  int height_ = 0;
  std::vector<Rgb> pixels_;
};

// PNG files, through raylib's image routines (which need no window).
bool savePng(const RgbImage& image, const std::filesystem::path& path);
std::optional<RgbImage> loadPng(const std::filesystem::path& path);

// The first pixel inside `area` that is not `colour`, as "(x, y) is (r, g, b)",
// with the number of such pixels; nothing when every pixel is `colour`.
std::optional<std::string> findPixelNot(const RgbImage& image, const Rect& area, Rgb colour);

// `area` cut into scale x scale blocks from its top-left corner: the first
// block that is not of one colour, as "block (bx, by) at (x, y): ...", with
// the number of such blocks; nothing when every block is uniform. `area`'s size
// must be a multiple of `scale`.
std::optional<std::string> findNonUniformBlock(const RgbImage& image, const Rect& area, int scale);

// The picture made of one pixel per scale x scale block of `area` (its top-left pixel).
RgbImage shrinkBlocks(const RgbImage& image, const Rect& area, int scale);

// How many pixels of `image` are `colour`.
long countPixels(const RgbImage& image, Rgb colour);

// The distinct colours of `image`, in order of first appearance, at most `limit` of them.
std::vector<Rgb> distinctColours(const RgbImage& image, std::size_t limit = 256);

}  // namespace e2e
