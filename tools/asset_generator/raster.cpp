/*
 * Draws hard-edged pictures in memory. Shape builders test pixel centres against a geometric rule
 * and return a Mask, mask operations derive outlines and rims from it, and Raster paints the
 * result in flat colours. Nothing is blended: later paint replaces earlier paint, so the order of
 * calls decides what is seen. Reads outside a mask or raster give unset or clear and writes there
 * are dropped, which lets the drawing loops run over the edges without checks of their own.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace art {

namespace {
// Row by row from the top left. Callers check the range first, because a negative coordinate would
// turn into a huge unsigned index.
std::size_t indexOf(int x, int y, int width) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}
}  // namespace

Mask::Mask(int width, int height)
    : width_(width), height_(height), bits_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0) {}

bool Mask::at(int x, int y) const {
  // grown, shifted and rim rely on this when they ask for neighbours beyond the border.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    return false;
  }
  return bits_[indexOf(x, y, width_)] != 0;
}

void Mask::set(int x, int y, bool on) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    return;
  }
  bits_[indexOf(x, y, width_)] = on ? 1 : 0;
}

bool Mask::empty() const {
  return std::none_of(bits_.begin(), bits_.end(), [](std::uint8_t b) { return b != 0; });
}

// Combines by flat index, so both masks must have the same width and height; otherwise equal
// indexes would mean different pixels. The same holds for &= and subtract.
Mask& Mask::operator|=(const Mask& other) {
  for (std::size_t i = 0; i < bits_.size(); ++i) {
    bits_[i] = static_cast<std::uint8_t>(bits_[i] | other.bits_[i]);
  }
  return *this;
}

Mask& Mask::operator&=(const Mask& other) {
  for (std::size_t i = 0; i < bits_.size(); ++i) {
    bits_[i] = static_cast<std::uint8_t>(bits_[i] & other.bits_[i]);
  }
  return *this;
}

Mask& Mask::subtract(const Mask& other) {
  for (std::size_t i = 0; i < bits_.size(); ++i) {
    if (other.bits_[i] != 0) {
      bits_[i] = 0;
    }
  }
  return *this;
}

Mask Mask::grown(bool diagonal) const {
  // Results go into a new mask. Growing in place would let freshly set pixels grow again within
  // the same pass. Growth past the border is lost, so a shape touching the edge gets no outline
  // there.
  Mask out(width_, height_);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      bool hit = at(x, y) || at(x - 1, y) || at(x + 1, y) || at(x, y - 1) || at(x, y + 1);
      if (!hit && diagonal) {
        hit = at(x - 1, y - 1) || at(x + 1, y - 1) || at(x - 1, y + 1) || at(x + 1, y + 1);
      }
      out.set(x, y, hit);
    }
  }
  return out;
}

Mask Mask::shifted(int dx, int dy) const {
  Mask out(width_, height_);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      // Each target pixel looks back to where it came from. What moves past the border is lost,
      // and the vacated side is left unset.
      out.set(x, y, at(x - dx, y - dy));
    }
  }
  return out;
}

Mask Mask::rim(int dx, int dy) const {
  Mask out(width_, height_);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      // Outside counts as unset, so shapes cut by the border get a rim there too. On a row of five
      // set pixels, rim(2, 0) keeps the last two.
      out.set(x, y, at(x, y) && !at(x + dx, y + dy));
    }
  }
  return out;
}

Mask ellipseMask(int width, int height, double cx, double cy, double rx, double ry) {
  Mask m(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Distances are measured in radii, so 1.0 is the boundary and pixels exactly on it count.
      // With cx = 5 and rx = 3 the centre row covers x = 2 to 8. Both radii must be nonzero.
      const double u = (x - cx) / rx;
      const double v = (y - cy) / ry;
      if (u * u + v * v <= 1.0) {
        m.set(x, y);
      }
    }
  }
  return m;
}

Mask polygonMask(int width, int height, const std::vector<Point>& points) {
  Mask m(width, height);
  const std::size_t n = points.size();
  for (int y = 0; y < height; ++y) {
    const double py = y;
    for (int x = 0; x < width; ++x) {
      const double px = x;
      bool inside = false;
      // Counts edge crossings to the right of the pixel; an odd number means inside. j trails i
      // and starts at the last point, which closes the polygon. With no points the loop does not
      // run and the mask stays empty.
      for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point& a = points[i];
        const Point& b = points[j];
        // One end must be above and the other not, so a corner shared by two edges is not counted
        // twice. Level edges fail the test, which keeps b.y - a.y from being zero below.
        if ((a.y > py) != (b.y > py)) {
          const double crossX = a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y);
          if (px < crossX) {
            inside = !inside;
          }
        }
      }
      if (inside) {
        m.set(x, y);
      }
    }
  }
  return m;
}

Mask lineMask(int width, int height, Point a, Point b, double thickness) {
  Mask m(width, height);
  const double r = thickness / 2.0;
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // Limits the scan to the line's bounding box plus a margin, clipped to the mask.
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - r - 1)));
  const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + r + 1)));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - r - 1)));
  const int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + r + 1)));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      // t is the nearest place along the segment, 0 at a and 1 at b. Clamping it rounds the ends,
      // and a line of zero length becomes a dot.
      double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0;
      t = std::clamp(t, 0.0, 1.0);
      const double ex = a.x + t * dx - x;
      const double ey = a.y + t * dy - y;
      // The small extra keeps pixels that lie on the edge. At thickness 1 the limit is 0.25 +
      // 0.05, a distance of about 0.55.
      if (ex * ex + ey * ey <= r * r + 0.05) {
        m.set(x, y);
      }
    }
  }
  return m;
}

Mask rectMask(int width, int height, int x, int y, int w, int h) {
  Mask m(width, height);
  for (int yy = y; yy < y + h; ++yy) {
    for (int xx = x; xx < x + w; ++xx) {
      m.set(xx, yy);
    }
  }
  return m;
}

Raster::Raster(int width, int height, Rgba fill)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

Rgba Raster::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    return clear;
  }
  return pixels_[indexOf(x, y, width_)];
}

void Raster::set(int x, int y, Rgba color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    return;
  }
  pixels_[indexOf(x, y, width_)] = color;
}

void Raster::fillRect(int x, int y, int w, int h, Rgba color) {
  for (int yy = y; yy < y + h; ++yy) {
    for (int xx = x; xx < x + w; ++xx) {
      set(xx, yy, color);
    }
  }
}

void Raster::paint(const Mask& mask, Rgba color, int dx, int dy) {
  for (int y = 0; y < mask.height(); ++y) {
    for (int x = 0; x < mask.width(); ++x) {
      if (mask.at(x, y)) {
        set(x + dx, y + dy, color);
      }
    }
  }
}

void Raster::paintOutlined(const Mask& mask, Rgba fill, Rgba outline, int dx, int dy) {
  // The grown mask includes the shape itself, so the outline colour first covers everything and
  // the fill must follow.
  paint(mask.grown(), outline, dx, dy);
  paint(mask, fill, dx, dy);
}

void Raster::paintShaded(const Mask& mask, Rgba fill, Rgba shade, Rgba light, int dx, int dy, int shadeDepth) {
  paint(mask, fill, dx, dy);
  // The diagonal rim alone misses pixels along some lower edges, so the rim straight below is
  // added. Both are shadeDepth pixels deep, while the light rim is one.
  Mask dark = mask.rim(shadeDepth, shadeDepth);
  dark |= mask.rim(0, shadeDepth);
  paint(dark, shade, dx, dy);
  Mask lit = mask.rim(-1, -1);
  // On thin parts the two rims overlap; there the shadow wins.
  lit.subtract(dark);
  paint(lit, light, dx, dy);
}

void Raster::paintShadedOutlined(const Mask& mask, Rgba fill, Rgba shade, Rgba light, Rgba outline, int dx, int dy,
                                 int shadeDepth) {
  paint(mask.grown(), outline, dx, dy);
  paintShaded(mask, fill, shade, light, dx, dy, shadeDepth);
}

void Raster::blit(const Raster& source, int dx, int dy) {
  blitRegion(source, 0, 0, source.width(), source.height(), dx, dy);
}

void Raster::blitRegion(const Raster& source, int sx, int sy, int w, int h, int dx, int dy) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgba c = source.at(sx + x, sy + y);
      // Pixels with partial alpha are copied as they are, alpha included, rather than mixed with
      // what lies below.
      if (c.a != 0) {
        set(dx + x, dy + y, c);
      }
    }
  }
}

Raster Raster::crop(int x, int y, int w, int h) const {
  Raster out(w, h);
  for (int yy = 0; yy < h; ++yy) {
    for (int xx = 0; xx < w; ++xx) {
      // Areas beyond the source read as clear, so a crop may reach past the edge and is padded
      // with transparency.
      out.set(xx, yy, at(x + xx, y + yy));
    }
  }
  return out;
}

Mask Raster::opaqueMask() const {
  Mask m(width_, height_);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      m.set(x, y, at(x, y).a != 0);
    }
  }
  return m;
}

std::uint64_t Random::next() {
  // Unsigned overflow wraps by definition, so the sequence depends on the seed alone and is the
  // same on each platform.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31U);
}

// Keeps the top 53 bits, which a double holds exactly, and scales by 2 to the power -53. The
// largest result is therefore just below 1.
double Random::uniform() { return static_cast<double>(next() >> 11U) * 0x1.0p-53; }

// n must be positive.
int Random::below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

}  // namespace art
