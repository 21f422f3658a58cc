// A small RGBA canvas with the handful of hard-edged drawing tools the sheet is
// painted with. Shapes are built as masks first, so that every part can get an
// outline (the mask grown by one pixel) and rim shading (the mask shifted).
#pragma once

#include <cstdint>
#include <vector>

namespace art {

struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  friend bool operator==(const Rgba&, const Rgba&) = default;
};

constexpr Rgba rgb(int r, int g, int b) {
  return Rgba{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), 255};
}

inline constexpr Rgba clear{0, 0, 0, 0};

struct Point {
  double x = 0;
  double y = 0;
};

class Mask {
 public:
  Mask(int width, int height);

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  [[nodiscard]] bool at(int x, int y) const;
  void set(int x, int y, bool on = true);
  [[nodiscard]] bool empty() const;

  Mask& operator|=(const Mask& other);
  Mask& operator&=(const Mask& other);
  Mask& subtract(const Mask& other);

  // Every pixel within one step (4 or 8 neighbours) of a set pixel.
  [[nodiscard]] Mask grown(bool diagonal = false) const;
  [[nodiscard]] Mask shifted(int dx, int dy) const;
  // Set pixels whose neighbour at (dx, dy) is not set: the rim facing that way.
  [[nodiscard]] Mask rim(int dx, int dy) const;

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> bits_;
};

// Shape builders; all coordinates are pixel centres.
Mask ellipseMask(int width, int height, double cx, double cy, double rx, double ry);
Mask polygonMask(int width, int height, const std::vector<Point>& points);
Mask lineMask(int width, int height, Point a, Point b, double thickness);
Mask rectMask(int width, int height, int x, int y, int w, int h);

class Raster {
 public:
  Raster(int width, int height, Rgba fill = clear);

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  [[nodiscard]] Rgba at(int x, int y) const;
  void set(int x, int y, Rgba color);
  [[nodiscard]] const std::vector<Rgba>& pixels() const { return pixels_; }

  void fillRect(int x, int y, int w, int h, Rgba color);
  void paint(const Mask& mask, Rgba color, int dx = 0, int dy = 0);
  // A part with a dark outline around it: the outline first, then the fill.
  void paintOutlined(const Mask& mask, Rgba fill, Rgba outline, int dx = 0, int dy = 0);
  // Fill, a shadow rim toward the bottom right and a light rim toward the top left.
  void paintShaded(const Mask& mask, Rgba fill, Rgba shade, Rgba light, int dx = 0, int dy = 0, int shadeDepth = 2);
  void paintShadedOutlined(const Mask& mask, Rgba fill, Rgba shade, Rgba light, Rgba outline, int dx = 0, int dy = 0,
                           int shadeDepth = 2);
  // Opaque source pixels replace the destination; transparent ones leave it.
  void blit(const Raster& source, int dx, int dy);
  void blitRegion(const Raster& source, int sx, int sy, int w, int h, int dx, int dy);
  [[nodiscard]] Raster crop(int x, int y, int w, int h) const;
  [[nodiscard]] Mask opaqueMask() const;

 private:
  int width_;
  int height_;
  std::vector<Rgba> pixels_;
};

// A tiny deterministic generator (SplitMix64), so that every run paints and plays the same.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  double uniform();  // [0, 1)
  int below(int n);

 private:
  std::uint64_t state_;
};

}  // namespace art
