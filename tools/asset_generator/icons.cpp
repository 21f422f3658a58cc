// Cutting the icons from the sheet; that every cut lies in the idle frame and
// scales by a whole factor is checked when this compiles.
#include "icons.h"

#include <algorithm>

namespace icons {

namespace {

constexpr bool insideIdleFrame(const SpriteRect& cut) {
  const SpriteRect frame = sheet::idle.frame(0);
  return cut.x >= frame.x && cut.y >= frame.y && cut.x + cut.width <= frame.x + frame.width &&
         cut.y + cut.height <= frame.y + frame.height;
}

// Nearest-neighbour without blending needs the two sizes to divide evenly.
constexpr bool wholeFactor(const IconSize& s) {
  return s.cut.width == s.cut.height && (s.size % s.cut.width == 0 || s.cut.width % s.size == 0);
}

static_assert(std::ranges::all_of(sizes, [](const IconSize& s) { return insideIdleFrame(s.cut) && wholeFactor(s); }),
              "every icon is a square of the idle frame, scaled by a whole factor");

// Nearest neighbour: pixel `position` of an icon of `size` made from `cut`
// comes from this pixel of the cut.
constexpr int sourceOffset(int position, int size, const SpriteRect& cut) { return position * cut.width / size; }

art::Raster scaled(const art::Raster& sheet, const IconSize& s) {
  art::Raster icon(s.size, s.size);
  for (int y = 0; y < s.size; ++y) {
    for (int x = 0; x < s.size; ++x) {
      icon.set(x, y, sheet.at(s.cut.x + sourceOffset(x, s.size, s.cut), s.cut.y + sourceOffset(y, s.size, s.cut)));
    }
  }
  return icon;
}

}  // namespace

std::string fileName(int size) { return "bramblebeat-" + std::to_string(size) + ".png"; }

std::vector<Icon> build(const art::Raster& sheet) {
  std::vector<Icon> result;
  result.reserve(sizes.size());
  for (const IconSize& s : sizes) {
    result.push_back(Icon{s.size, scaled(sheet, s)});
  }
  return result;
}

}  // namespace icons
