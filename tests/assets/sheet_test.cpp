// The committed sprite sheet against what the game draws from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <raylib.h>

#include "png_io.h"
#include "state/sprite_sheet.h"

namespace {

constexpr const char* sheetPath = "asset/spritesheet.png";

// Loaded on first use and kept for all the tests; the log level is lowered inside the initialiser
// so that it takes effect before the read.
const art::Raster& sheetImage() {
  static const art::Raster image = [] {
    SetTraceLogLevel(LOG_WARNING);
    return png_io::read(sheetPath);
  }();
  return image;
}

struct Named {
  std::string name;
  SpriteRect rect;
};

// Expands each strip into its single frames and adds the stand-alone pictures, with labels such as
// "hit0 frame 0" for failure messages. The list is kept by hand: a sprite missing here is skipped
// by the bounds and content tests. The font region is left out and has its own test.
std::vector<Named> everyRectangle() {
  std::vector<Named> out;
  const struct {
    const char* name;
    SpriteStrip strip;
  } strips[] = {{"idle", sheet::idle},
                {"ready0", sheet::ready0},
                {"ready1", sheet::ready1},
                {"passed0", sheet::passed0},
                {"passed1", sheet::passed1},
                {"hit0", sheet::hit0},
                {"whiff0", sheet::whiff0},
                {"cross0", sheet::cross0},
                {"lane1Reaction", sheet::lane1Reaction},
                {"noteLane0", sheet::noteLane0},
                {"noteLane1", sheet::noteLane1},
                {"burstLane0", sheet::burstLane0},
                {"burstLane1", sheet::burstLane1}};
  for (const auto& s : strips) {
    for (int k = 0; k < s.strip.frames; ++k) {
      out.push_back({std::string(s.name) + " frame " + std::to_string(k), s.strip.frame(k)});
    }
  }
  out.push_back({"creditDevelopment", sheet::creditDevelopment});
  out.push_back({"creditArt", sheet::creditArt});
  out.push_back({"creditAudio", sheet::creditAudio});
  out.push_back({"titlePicture", sheet::titlePicture});
  out.push_back({"panelPicture", sheet::panelPicture});
  return out;
}

// Any alpha above zero counts as visible, however faint. The rectangle must lie inside the sheet.
int visiblePixels(SpriteRect r) {
  int n = 0;
  for (int y = r.y; y < r.y + r.height; ++y) {
    for (int x = r.x; x < r.x + r.width; ++x) {
      n += sheetImage().at(x, y).a != 0 ? 1 : 0;
    }
  }
  return n;
}

// Walks the size of a only, so b must be at least as large. Positions are relative to each
// rectangle's corner, and the first difference ends the search.
bool samePixels(SpriteRect a, SpriteRect b) {
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (!(sheetImage().at(a.x + x, a.y + y) == sheetImage().at(b.x + x, b.y + y))) {
        return false;
      }
    }
  }
  return true;
}

TEST(SpriteSheet, IsLargeEnoughForEveryRectangle) {
  EXPECT_GE(sheetImage().width(), sheet::minimumWidth);
  EXPECT_GE(sheetImage().height(), sheet::minimumHeight);
  for (const Named& n : everyRectangle()) {
    // The right and bottom edges are exclusive, so equality is allowed: a rectangle at x 90 and 10
    // wide just fits a sheet 100 wide.
    EXPECT_LE(n.rect.x + n.rect.width, sheetImage().width()) << n.name;
    EXPECT_LE(n.rect.y + n.rect.height, sheetImage().height()) << n.name;
  }
}

// The game lets go of a sheet smaller than sheet::minimumWidth x
// minimumHeight before it cuts anything: that size must reach every rectangle
// it draws or cuts, and no further, or a sheet of just the rectangles' size
// (a player's reskin) would be refused.
TEST(SpriteSheet, TheSizeTheGameAsksForIsWhatItsRectanglesReach) {
  std::vector<Named> rectangles = everyRectangle();
  rectangles.push_back({"fontRegion", sheet::fontRegion});
  rectangles.push_back({"iconWhole", sheet::iconWhole});
  rectangles.push_back({"iconBust", sheet::iconBust});
  rectangles.push_back({"iconHead", sheet::iconHead});
  int right = 0;
  int bottom = 0;
  for (const Named& n : rectangles) {
    right = std::max(right, n.rect.x + n.rect.width);
    bottom = std::max(bottom, n.rect.y + n.rect.height);
  }
  EXPECT_EQ(sheet::minimumWidth, right);
  EXPECT_EQ(sheet::minimumHeight, bottom);
}

TEST(SpriteSheet, IsStoredWithAnAlphaChannel) {
  SetTraceLogLevel(LOG_WARNING);
  // Loaded through raylib directly, because the check is on the pixel format raylib reports for
  // the file.
  Image image = LoadImage(sheetPath);
  ASSERT_NE(image.data, nullptr);
  EXPECT_EQ(image.format, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
  UnloadImage(image);
}

TEST(SpriteSheet, EveryRectangleHoldsAPicture) {
  // A rectangle with next to nothing in it means a sprite was painted somewhere else.
  for (const Named& n : everyRectangle()) {
    const int area = n.rect.width * n.rect.height;
    // One pixel in twenty is enough, which leaves room for thin sprites: a 32 by 32 frame needs
    // 1024 / 20 = 51 visible pixels.
    EXPECT_GE(visiblePixels(n.rect), area / 20) << n.name;
  }
}

TEST(SpriteSheet, PicturesCoverTheWholeCanvas) {
  // Both pictures are drawn over the idle character; any hole would show it.
  for (const SpriteRect r : {sheet::titlePicture, sheet::panelPicture}) {
    EXPECT_EQ(visiblePixels(r), r.width * r.height);
  }
}

TEST(SpriteSheet, AnimationFramesDiffer) {
  // The idle, passed0 and passed1 strips are not in this list, so their own frames may repeat.
  const SpriteStrip strips[] = {sheet::ready0,     sheet::ready1,        sheet::hit0,      sheet::whiff0,
                                sheet::cross0,     sheet::lane1Reaction, sheet::noteLane0, sheet::noteLane1,
                                sheet::burstLane0, sheet::burstLane1};
  for (const SpriteStrip& strip : strips) {
    // Only neighbouring frames are compared, so a strip may return to an earlier picture, as in A,
    // B, A. A strip of one frame has nothing to compare.
    for (int k = 1; k < strip.frames; ++k) {
      EXPECT_FALSE(samePixels(strip.frame(k - 1), strip.frame(k)))
          << "strip at (" << strip.x << ", " << strip.y << ") frame " << k;
    }
  }
  // The character's reactions are pictures of their own, not the idle one again.
  for (const SpriteStrip& strip : {sheet::passed0, sheet::passed1, sheet::hit0, sheet::whiff0, sheet::cross0}) {
    EXPECT_FALSE(samePixels(sheet::idle.frame(0), strip.frame(0))) << "strip at (" << strip.x << ", " << strip.y << ")";
  }
  // The loop above compares each reaction with idle only; this keeps the two passed pictures
  // distinct from each other.
  EXPECT_FALSE(samePixels(sheet::passed0.frame(0), sheet::passed1.frame(0)));
}

TEST(SpriteSheet, StrikeFramesReachTheHitPoint) {
  // The notes meet the character at about (16, 29) inside its frame; the frames
  // that show a strike must have the stick there.
  const SpriteRect strikes[] = {sheet::hit0.frame(0), sheet::whiff0.frame(0), sheet::lane1Reaction.frame(0)};
  for (const SpriteRect& r : strikes) {
    // Counts visible pixels in the 9 by 9 square around the hit point, x 12 to 20 and y 25 to 33
    // within the frame. Asking for 8 of the 81 lets the stick be thin or slightly off the exact
    // point.
    int near = 0;
    for (int dy = -4; dy <= 4; ++dy) {
      for (int dx = -4; dx <= 4; ++dx) {
        near += sheetImage().at(r.x + 16 + dx, r.y + 29 + dy).a != 0 ? 1 : 0;
      }
    }
    EXPECT_GE(near, 8) << "frame at (" << r.x << ", " << r.y << ")";
  }
}

TEST(SpriteSheet, FontRegionHoldsOnlyKeyAndTheTwoInks) {
  // The two-tone shader reads only red and green; anything else would tint the text.
  const SpriteRect r = sheet::fontRegion;
  // The same colour as raylib's MAGENTA, which the font test passes to LoadFontFromImage as the
  // key. The three colours must match exactly: a red of 254 counts among the others.
  const art::Rgba key{255, 0, 255, 255};
  const art::Rgba red{255, 0, 0, 255};
  const art::Rgba green{0, 255, 0, 255};
  int keys = 0;
  int reds = 0;
  int greens = 0;
  int others = 0;
  for (int y = r.y; y < r.y + r.height; ++y) {
    for (int x = r.x; x < r.x + r.width; ++x) {
      const art::Rgba c = sheetImage().at(x, y);
      if (c == key) {
        ++keys;
      } else if (c == red) {
        ++reds;
      } else if (c == green) {
        ++greens;
      } else if (c.a != 0) {
        ++others;
      }
    }
  }
  EXPECT_EQ(others, 0);
  // Without these lower bounds a fully transparent region would pass, since it holds no other
  // colours either.
  EXPECT_GT(reds, 0);
  EXPECT_GT(greens, 0);
  EXPECT_GT(keys, 0);
  // Key lines frame the region: its top row and left column are all key colour.
  for (int x = r.x; x < r.x + r.width; ++x) {
    EXPECT_EQ(sheetImage().at(x, r.y), key) << "x " << x;
  }
  for (int y = r.y; y < r.y + r.height; ++y) {
    EXPECT_EQ(sheetImage().at(r.x, y), key) << "y " << y;
  }
}

}  // namespace
