// The game's sprite sheet read back by the tests: pictures with their
// transparency, looked for on a canvas, and the bitmap font cut into glyphs
// the way raylib's LoadFontFromImage cuts it, to read text off a canvas.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/image.h"
#include "harness/x_session.h"

namespace e2e {

// A picture cut from the sheet. Only its fully opaque pixels are compared:
// what the others show depends on what lies beneath.
class Sprite {
 public:
  Sprite() = default;
  Sprite(RgbImage colours, std::vector<bool> opaque) : colours_(std::move(colours)), opaque_(std::move(opaque)) {}

  int width() const { return colours_.width(); }
  int height() const { return colours_.height(); }
  Rgb at(int x, int y) const { return colours_.at(x, y); }
  bool opaque(int x, int y) const { return opaque_[static_cast<std::size_t>(y * width() + x)]; }

 private:
  RgbImage colours_;
  std::vector<bool> opaque_;
};

// How many of a sprite's opaque pixels that fall on the canvas show its colour there.
struct Coverage {
  long matching = 0;
  long total = 0;
  bool complete() const { return total > 0 && matching == total; }
  double fraction() const { return total > 0 ? static_cast<double>(matching) / static_cast<double>(total) : 0.0; }
};

// The sprite drawn with its top-left corner at (x, y) of `canvas` (it may
// reach past the canvas's edges; those pixels are not counted).
Coverage coverage(const RgbImage& canvas, const Sprite& sprite, int x, int y);

// Every top-left corner inside `corners` at which the whole sprite shows.
std::vector<std::pair<int, int>> findSprite(const RgbImage& canvas, const Sprite& sprite, const Rect& corners);

class SpriteSheet {
 public:
  // Nothing if the file cannot be read as a picture.
  static std::optional<SpriteSheet> load(const std::filesystem::path& path);

  int width() const { return colours_.width(); }
  int height() const { return colours_.height(); }
  Sprite cut(const Rect& area) const;
  // The raw colours and alpha of one pixel, as the file has them.
  Rgb colour(int x, int y) const { return colours_.at(x, y); }
  int alpha(int x, int y) const { return alpha_[static_cast<std::size_t>(y * width() + x)]; }

 private:
  RgbImage colours_;
  std::vector<unsigned char> alpha_;
};

struct Glyph {
  char code = ' ';
  int width = 0;
  std::vector<bool> ink;  // width x the font's height, row by row
};

// The bitmap font as the game loads it: glyph rectangles found by scanning for
// the key colour (magenta) from the region's top-left corner, characters from
// `firstCharacter` upward; drawn at its own height with one column between glyphs.
class BitmapFont {
 public:
  BitmapFont(const SpriteSheet& sheet, const Rect& region, int firstCharacter);

  int height() const { return height_; }
  std::size_t glyphCount() const { return glyphs_.size(); }
  const Glyph* glyph(char code) const;
  // Width in pixels of `text` as drawn (spacing 1 between glyphs).
  int measure(std::string_view text) const;

  // Reads the text drawn with its top-left corner at (x, y) whose ink (the
  // pixels for which `isInk` holds) lies within `width` columns: glyph after
  // glyph, each matched pixel for pixel against the characters of
  // `alphabet`. Nothing if some ink matches none of them.
  std::optional<std::string> read(const RgbImage& canvas, int x, int y, int width,
                                  const std::function<bool(Rgb)>& isInk, std::string_view alphabet) const;

 private:
  int height_ = 0;
  std::vector<Glyph> glyphs_;
};

// How far a window's icon is from `expected` (an icon file): nothing when
// every pixel matches (transparency exactly, colours within `channelTolerance`).
std::optional<std::string> iconDifference(const WindowIcon& icon, const SpriteSheet& expected, int channelTolerance);

}  // namespace e2e
