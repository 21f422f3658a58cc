// Reading the sprite sheet with raylib's image loader, and the font scan.
#include "harness/sheet.h"

#include <raylib.h>

#include <algorithm>

namespace e2e {

// Loads a picture file into colour and alpha arrays, cuts sprites and font glyphs out of it, and
// compares them with canvases. load() gives a sheet; cut() turns an area of it into a Sprite for
// coverage() and findSprite(), while BitmapFont scans a region into glyphs that read() matches on
// a canvas. Sprites are compared by exact colour, text only by ink or no ink, with the caller
// deciding which colours are ink. iconDifference() takes a loaded sheet as the expected icon.
Coverage coverage(const RgbImage& canvas, const Sprite& sprite, int x, int y) {
  Coverage result;
  for (int sy = 0; sy < sprite.height(); ++sy) {
    const int cy = y + sy;
    if (cy < 0 || cy >= canvas.height()) continue;
    for (int sx = 0; sx < sprite.width(); ++sx) {
      const int cx = x + sx;
      if (cx < 0 || cx >= canvas.width() || !sprite.opaque(sx, sy)) continue;
      ++result.total;
      if (canvas.at(cx, cy) == sprite.at(sx, sy)) ++result.matching;
    }
  }
  return result;
}

// Agrees with coverage().complete() at each corner but stops at the first wrong pixel. Parts of
// the sprite beyond the canvas are skipped, so a sprite half off the edge is found by the half
// that shows.
std::vector<std::pair<int, int>> findSprite(const RgbImage& canvas, const Sprite& sprite, const Rect& corners) {
  std::vector<std::pair<int, int>> found;
  for (int y = corners.y; y < corners.y + corners.height; ++y) {
    for (int x = corners.x; x < corners.x + corners.width; ++x) {
      // Pixel by pixel with an early stop: most corners fail on the first few pixels.
      bool all = true;
      // Without this count a sprite wholly off the canvas, or with no opaque pixel, would match
      // because nothing contradicted it.
      long compared = 0;
      for (int sy = 0; sy < sprite.height() && all; ++sy) {
        const int cy = y + sy;
        if (cy < 0 || cy >= canvas.height()) continue;
        for (int sx = 0; sx < sprite.width(); ++sx) {
          const int cx = x + sx;
          if (cx < 0 || cx >= canvas.width() || !sprite.opaque(sx, sy)) continue;
          ++compared;
          if (canvas.at(cx, cy) != sprite.at(sx, sy)) {
            all = false;
            break;
          }
        }
      }
      if (all && compared > 0) found.emplace_back(x, y);
    }
  }
  return found;
}

std::optional<SpriteSheet> SpriteSheet::load(const std::filesystem::path& path) {
  SetTraceLogLevel(LOG_WARNING);
  Image image = LoadImage(path.c_str());
  if (image.data == nullptr) return std::nullopt;
  // Files may hold other layouts, such as RGB without alpha; after this each pixel is four bytes,
  // which the indexing below relies on.
  ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
  SpriteSheet sheet;
  sheet.colours_ = RgbImage(image.width, image.height);
  sheet.alpha_.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  const auto* bytes = static_cast<const unsigned char*>(image.data);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::size_t i =
          static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x);
      sheet.colours_.set(x, y, {bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2]});
      sheet.alpha_[i] = bytes[4 * i + 3];
    }
  }
  UnloadImage(image);
  return sheet;
}

// `area` must lie inside the sheet, since alpha() indexes its array without a bounds check.
Sprite SpriteSheet::cut(const Rect& area) const {
  RgbImage colours(area.width, area.height);
  std::vector<bool> opaque(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      colours.set(x, y, colour(area.x + x, area.y + y));
      opaque[static_cast<std::size_t>(y * area.width + x)] = alpha(area.x + x, area.y + y) == 255;
    }
  }
  return {std::move(colours), std::move(opaque)};
}

namespace {

constexpr Rgb keyColour{255, 0, 255};

}  // namespace

// Finds the margins, then the line height down the first glyph's left column, then cuts glyphs
// along each line's top row. Box edges are looked for only there, so key pixels deeper inside a
// box do not split a glyph.
BitmapFont::BitmapFont(const SpriteSheet& sheet, const Rect& region, int firstCharacter) {
  const auto isKey = [&](int x, int y) {
    return sheet.colour(region.x + x, region.y + y) == keyColour && sheet.alpha(region.x + x, region.y + y) == 255;
  };
  // The first pixel that is not the key colour, row by row, gives the spacing
  // left of the glyphs and above the first line.
  int spacingX = 0;
  int spacingY = 0;
  bool found = false;
  for (int y = 0; y < region.height && !found; ++y) {
    for (int x = 0; x < region.width && !found; ++x) {
      if (!isKey(x, y)) {
        spacingX = x;
        spacingY = y;
        found = true;
      }
    }
  }
  // With no glyph or no margin the font stays empty: height 0 and no glyphs.
  if (!found || spacingX == 0 || spacingY == 0) return;
  while (spacingY + height_ < region.height && !isKey(spacingX, spacingY + height_)) ++height_;

  int code = firstCharacter;
  // One spacing separates the lines: with spacingY 1 and height 10, the tops are 1, 12, 23.
  for (int line = 0; spacingY + line * (height_ + spacingY) < region.height; ++line) {
    const int top = spacingY + line * (height_ + spacingY);
    int x = spacingX;
    // A key pixel where the next glyph would begin ends the line; `code` carries on into the next
    // one.
    while (x < region.width && !isKey(x, top)) {
      Glyph glyph;
      glyph.code = static_cast<char>(code++);
      while (x + glyph.width < region.width && !isKey(x + glyph.width, top)) ++glyph.width;
      glyph.ink.resize(static_cast<std::size_t>(glyph.width * height_));
      for (int gy = 0; gy < height_ && top + gy < region.height; ++gy) {
        for (int gx = 0; gx < glyph.width; ++gx) {
          const int sx = region.x + x + gx;
          const int sy = region.y + top + gy;
          // A transparent pixel belongs to the box but is no ink. Rows past the region's end keep
          // the false that resize() gave them.
          glyph.ink[static_cast<std::size_t>(gy * glyph.width + gx)] =
              !isKey(x + gx, top + gy) && sheet.alpha(sx, sy) > 0;
        }
      }
      x += glyph.width + spacingX;
      glyphs_.push_back(std::move(glyph));
    }
  }
}

const Glyph* BitmapFont::glyph(char code) const {
  for (const Glyph& g : glyphs_) {
    if (g.code == code) return &g;
  }
  return nullptr;
}

// A character without a glyph still adds its gap column. Widths 5 and 6 give 6 + 7 - 1 = 12; max()
// keeps empty text at 0 instead of -1.
int BitmapFont::measure(std::string_view text) const {
  int width = 0;
  for (const char c : text) {
    const Glyph* g = glyph(c);
    width += (g != nullptr ? g->width : 0) + 1;
  }
  return std::max(0, width - 1);
}

std::optional<std::string> BitmapFont::read(const RgbImage& canvas, int x, int y, int width,
                                            const std::function<bool(Rgb)>& isInk, std::string_view alphabet) const {
  const int end = x + width;
  // Pixels off the canvas or from `end` onward read as no ink, so drawings further right do not
  // disturb a match.
  const auto inkAt = [&](int cx, int cy) {
    return cx >= 0 && cy >= 0 && cx < canvas.width() && cy < canvas.height() && cx < end && isInk(canvas.at(cx, cy));
  };
  const auto columnsEmpty = [&](int from, int to) {
    for (int cx = from; cx < to; ++cx) {
      for (int cy = y; cy < y + height_; ++cy) {
        if (inkAt(cx, cy)) return false;
      }
    }
    return true;
  };
  const auto matches = [&](const Glyph& g, int at) {
    for (int gy = 0; gy < height_; ++gy) {
      for (int gx = 0; gx < g.width; ++gx) {
        if (inkAt(at + gx, y + gy) != g.ink[static_cast<std::size_t>(gy * g.width + gx)]) return false;
      }
    }
    return true;
  };

  std::string text;
  int cursor = x;
  // Stops once only blank columns remain, so trailing spaces are not in the result and a blank
  // area gives an empty string.
  while (!columnsEmpty(cursor, end)) {
    // The widest glyph that matches, so that a glyph drawn within another's
    // box (a dot in a digit's corner) is not taken for it.
    const Glyph* best = nullptr;
    for (const char c : alphabet) {
      const Glyph* g = glyph(c);
      if (c == ' ' || g == nullptr || !matches(*g, cursor)) continue;
      if (best == nullptr || g->width > best->width) best = g;
    }
    if (best == nullptr) {
      // Nothing inked fits here. Blank columns count as a space only if the alphabet allows one
      // and the space's width plus its gap is empty.
      const Glyph* space = glyph(' ');
      if (alphabet.find(' ') == std::string_view::npos || space == nullptr ||
          !columnsEmpty(cursor, cursor + space->width + 1)) {
        return std::nullopt;
      }
      best = space;
    }
    text += best->code;
    cursor += best->width + 1;
  }
  return text;
}

// How far a window's icon is from `expected` (an icon file): nothing when
// every pixel matches (transparency exactly, colours within `channelTolerance`).
std::optional<std::string> iconDifference(const WindowIcon& icon, const SpriteSheet& expected, int channelTolerance) {
  if (icon.width != expected.width() || icon.height != expected.height()) {
    return "the icon is " + std::to_string(icon.width) + " x " + std::to_string(icon.height);
  }
  long differing = 0;
  std::string first;
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) {
      const std::uint32_t argb = icon.argb[static_cast<std::size_t>(y * icon.width + x)];
      const int alpha = static_cast<int>(argb >> 24U);
      const Rgb shown{static_cast<std::uint8_t>(argb >> 16U), static_cast<std::uint8_t>(argb >> 8U),
                      static_cast<std::uint8_t>(argb)};
      const Rgb wanted = expected.colour(x, y);
      bool same = alpha == expected.alpha(x, y);
      // Fully transparent pixels show no colour, so theirs may differ.
      if (same && alpha != 0) {
        same = std::abs(shown.r - wanted.r) <= channelTolerance && std::abs(shown.g - wanted.g) <= channelTolerance &&
               std::abs(shown.b - wanted.b) <= channelTolerance;
      }
      // The increment runs for each differing pixel, but only the first sees 0 and is described.
      if (!same && differing++ == 0) {
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + describe(shown) + " alpha " +
                std::to_string(alpha) + ", not " + describe(wanted) + " alpha " + std::to_string(expected.alpha(x, y));
      }
    }
  }
  if (differing == 0) return std::nullopt;
  return first + "; " + std::to_string(differing) + " pixels differ";
}

}  // namespace e2e
