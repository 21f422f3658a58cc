/*
 * Paints two full-screen backdrops, a title scene and a parchment panel, by layering masks and
 * small plant motifs from back to front. Positions are mostly given as canvas rows and moved down
 * by a fixed number of hidden rows before drawing. Later layers cover earlier ones, so the order
 * of calls decides what stands in front. Scattered details come from fixed-seed generators passed
 * along by reference, which makes the pictures repeatable but also means that an added or removed
 * draw moves everything drawn later from the same generator.
 */
#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "font.h"
#include "palette.h"
#include "sprites.h"

namespace pictures {

namespace {

using art::Mask;
using art::Point;
using art::Random;
using art::Raster;
using art::Rgba;
namespace pal = palette;

constexpr int W = width;
constexpr int H = height;

// Picture row of a canvas row.
constexpr int row(int canvasY) { return canvasY + hiddenRows; }

// Rejection sampling: points of the bounding raster are drawn until one lands in the mask, so a
// sparse mask uses up more random numbers. An empty mask ends after 10000 tries with the corner
// (0, 0). x and y are drawn in separate statements to keep their order fixed.
Point randomPointIn(const Mask& area, Random& random) {
  for (int tries = 0; tries < 10000; ++tries) {
    const int x = random.below(area.width());
    const int y = random.below(area.height());
    if (area.at(x, y)) {
      return Point{static_cast<double>(x), static_cast<double>(y)};
    }
  }
  return Point{0, 0};
}

// Copies the opaque pixels of `layer` that fall inside `keep`.
void blitInside(Raster& r, const Raster& layer, const Mask& keep) {
  // Both the layer and the mask are read at the target's coordinates, so all three must share one
  // size. Any nonzero alpha replaces the pixel outright, without blending.
  for (int y = 0; y < r.height(); ++y) {
    for (int x = 0; x < r.width(); ++x) {
      const Rgba c = layer.at(x, y);
      if (c.a != 0 && keep.at(x, y)) {
        r.set(x, y, c);
      }
    }
  }
}

void paintBlackberry(Raster& r, Point at, bool ripe) {
  const double offsets[][2] = {{0, 0}, {2, 0}, {1, -1.8}, {-1, -1.6}, {-1.2, 1.4}, {1, 1.8}, {3, 1.5}};
  // The seven drupelets are merged before outlining, so the dark line runs around the whole berry
  // and not between its parts.
  Mask all(r.width(), r.height());
  for (const auto& o : offsets) {
    all |= art::ellipseMask(r.width(), r.height(), at.x + o[0], at.y + o[1], 1.3, 1.3);
  }
  r.paint(all.grown(), pal::outline);
  r.paint(all, ripe ? pal::blackberry : pal::berry);
  for (const auto& o : offsets) {
    // One highlight per drupelet, nudged up and left before rounding: a centre at x 20 with offset
    // -1.2 gives 18.4 and lands on column 18.
    r.set(static_cast<int>(std::lround(at.x + o[0] - 0.4)), static_cast<int>(std::lround(at.y + o[1] - 0.4)),
          ripe ? pal::blackberryLight : pal::berryLight);
  }
}

void paintBlossom(Raster& r, Point at) {
  Mask petals(r.width(), r.height());
  for (int i = 0; i < 5; ++i) {
    // Petals sit 72 degrees apart. As y grows downward, the -90 start puts the first one straight
    // above the centre.
    const double a = (i * 72.0 - 90.0) * std::numbers::pi / 180.0;
    petals |= art::ellipseMask(r.width(), r.height(), at.x + std::cos(a) * 2.2, at.y + std::sin(a) * 2.2, 1.6, 1.6);
  }
  r.paintShadedOutlined(petals, pal::blossom, pal::blossomShade, pal::white, pal::leafDeep, 0, 0, 1);
  r.set(static_cast<int>(at.x), static_cast<int>(at.y), pal::sparkGold);
}

// A thorny cane along a quadratic curve.
void paintCane(Raster& r, Point a, Point control, Point b, double thickness) {
  // Cane and thorns stay in separate masks because they share one outline but take different
  // colours.
  Mask cane(r.width(), r.height());
  Mask thorns(r.width(), r.height());
  Point prev = a;
  const int steps = 24;
  for (int i = 1; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    // Quadratic Bezier: at t = 0.5 the point is a quarter a, half control and a quarter b, so the
    // cane bends toward the control point without touching it.
    const Point p{(1 - t) * (1 - t) * a.x + 2 * (1 - t) * t * control.x + t * t * b.x,
                  (1 - t) * (1 - t) * a.y + 2 * (1 - t) * t * control.y + t * t * b.y};
    // The width tapers to 65 percent at b, so a cane of 3.2 ends at about 2.1; swapping the end
    // points swaps the thick and thin ends.
    cane |= art::lineMask(r.width(), r.height(), prev, p, thickness * (1.0 - 0.35 * t));
    // Thorns grow at steps 2, 6, 10, 14, 18 and 22, on alternating sides. The divisions by len
    // need neighbouring curve points to differ.
    if (i % 4 == 2) {
      const double dx = p.x - prev.x;
      const double dy = p.y - prev.y;
      const double len = std::hypot(dx, dy);
      const double side = (i % 8 == 2) ? 1.0 : -1.0;
      const Point n{-dy / len * side, dx / len * side};
      // Half the full thickness reaches the cane's edge and 2.2 more pixels stick out; the tip
      // also leans forward along the curve.
      const double reach = thickness * 0.5 + 2.2;
      thorns |= art::polygonMask(r.width(), r.height(),
                                 {{p.x - dx / len * 1.5, p.y - dy / len * 1.5},
                                  {p.x + n.x * reach + dx / len * 1.2, p.y + n.y * reach + dy / len * 1.2},
                                  {p.x + dx / len * 0.8, p.y + dy / len * 0.8}});
    }
    prev = p;
  }
  Mask all = cane;
  all |= thorns;
  r.paint(all.grown(), pal::outline);
  // The cane is painted after the thorns, so it covers their roots.
  r.paint(thorns, pal::caneLight);
  r.paintShaded(cane, pal::cane, pal::caneShade, pal::caneLight, 0, 0, 1);
}

// Leaves heaped over an area, lighter toward the top, poking a little past its edge.
void paintThicket(Raster& r, const Mask& area, Random& random, int leaves) {
  // This dark base shows wherever the random leaves leave gaps.
  r.paint(area.grown(), pal::outline);
  r.paint(area, pal::leafDeep);
  // Leaves go to a layer of their own so that they can be clipped to the slightly enlarged area;
  // drawn directly, they could spill over the surrounding picture.
  Raster layer(r.width(), r.height());
  const Mask keep = area.grown(true).grown();
  int top = r.height();
  int bottom = 0;
  for (int y = 0; y < r.height(); ++y) {
    for (int x = 0; x < r.width(); ++x) {
      if (area.at(x, y)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  for (int i = 0; i < leaves; ++i) {
    const Point p = randomPointIn(area, random);
    // 0 at the area's top row and 1 at its bottom; the 0.5 avoids dividing by zero when the area
    // is a single row.
    const double height01 = bottom > top ? (p.y - top) / (bottom - top) : 0.5;
    const double angle = random.uniform() * 360.0;
    const double length = 6.0 + random.uniform() * 4.0;
    // Only the top 35 percent can get the light variant, and there about two leaves in three do.
    // The extra random number is drawn just for those upper leaves, so changing the 0.35 also
    // rearranges later ones.
    sprites::paintLeaf(layer, p, angle, length, length * 0.5, height01 < 0.35 && random.below(3) != 0);
  }
  blitInside(r, layer, keep);
}

void paintSky(Raster& r) {
  // Three bands with a dithered seam between them.
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      Rgba c = pal::skyHigh;
      const int band1 = row(44);
      const int band2 = row(78);
      const bool odd = ((x + y) % 2) != 0;
      // The lower band is tested first. Each seam is two rows deep: in rows band2 and band2 + 1
      // only odd x + y takes the new colour, giving a checkerboard before the solid band.
      if (y >= band2 + 2 || (y >= band2 && odd)) {
        c = pal::skyLow;
      } else if (y >= band1 + 2 || (y >= band1 && odd)) {
        c = pal::skyMid;
      }
      r.set(x, y, c);
    }
  }
}

void paintHills(Raster& r) {
  for (int x = 0; x < W; ++x) {
    // The waves add at most 8 rows either way, so the far ridge stays within canvas rows 78 to 94
    // and the near one within 96 to 112; they never cross.
    const double far = row(86) + 5 * std::sin(x / 21.0) + 3 * std::sin(x / 8.0 + 1.0);
    const double near = row(104) + 6 * std::sin(x / 33.0 + 2.0) + 2 * std::sin(x / 11.0);
    for (int y = 0; y < H; ++y) {
      if (y >= near) {
        // Exactly one whole row lies between the ridge height and that height plus one, which
        // gives a single-pixel light crest.
        r.set(x, y, y < near + 1 ? pal::leafLight : pal::hillNear);
      } else if (y >= far) {
        r.set(x, y, y < far + 1 ? pal::leafPale : pal::hillFar);
      }
    }
  }
  // A few far trees: rounded clumps on the horizon.
  for (const double tx : {18.0, 58.0, 66.0, 188.0, 214.0}) {
    // Repeats the far ridge's formula so that each crown, 5 rows in radius and centred 5 above,
    // rests on the ridge. Change both together.
    const double base = row(86) + 5 * std::sin(tx / 21.0) + 3 * std::sin(tx / 8.0 + 1.0);
    const Mask crown = art::ellipseMask(W, H, tx, base - 5, 5.5, 5);
    r.paint(crown, pal::hillNear);
    r.paint(crown.rim(-1, -1), pal::leafLight);
  }
}

void paintLogo(Raster& r) {
  struct Word {
    const char* text;
    int x;
    int y;
    Rgba fill;
    Rgba shade;
    Rgba light;
  };
  const Word words[] = {
      {"Bramble", 26, row(8), pal::berry, pal::berryDark, pal::berryLight},
      {"beat", 118, row(32), pal::leafLight, pal::leafDark, pal::leafPale},
  };
  Mask all(W, H);
  for (const Word& w : words) {
    all |= font::textMask(W, H, w.text, w.x, w.y, 3);
  }
  // Growing the union of both words keeps one word's outline from being painted over the other's
  // letters.
  const Mask outlined = all.grown(true).grown();
  r.paint(outlined.shifted(2, 3), pal::caneShade);
  r.paint(outlined, pal::outline);
  for (const Word& w : words) {
    const Mask m = font::textMask(W, H, w.text, w.x, w.y, 3);
    r.paint(m, w.fill);
    // The lower third of every letter in the darker tone, like the in-game text.
    Mask lower(W, H);
    for (int y = w.y + 13; y < w.y + 24; ++y) {
      for (int x = 0; x < W; ++x) {
        lower.set(x, y, m.at(x, y));
      }
    }
    r.paint(lower, w.shade);
    // Highlights come after the darker tone, so they also run along edges inside the shaded part.
    r.paint(m.rim(-1, -1), w.light);
    r.paint(m.rim(0, -1), w.light);
  }
}

void paintSign(Raster& r) {
  // A plank sign on two posts; the menu words stand on its plain face.
  for (const int px : {92, 144}) {
    // The posts are drawn before the board, which hides their tops down to canvas row 157.
    const Mask post = art::rectMask(W, H, px, row(150), 5, row(168) - row(150));
    r.paintShadedOutlined(post, pal::wood, pal::woodShade, pal::woodLight, pal::outline, 0, 0, 1);
  }
  const Mask board = art::rectMask(W, H, 74, row(112), 90, 46);
  r.paintOutlined(board, pal::woodShade, pal::outline);
  // Inset by 3 pixels on every side, leaving the board's frame visible; the nails below sit within
  // that frame.
  const Mask face = art::rectMask(W, H, 77, row(115), 84, 40);
  r.paint(face, pal::paper);
  r.paint(face.rim(0, 1), pal::paperShade);
  r.paint(face.rim(1, 0), pal::paperShade);
  // Nails in the corners of the frame.
  for (const Point p : {Point{75, row(113)}, Point{161, row(113)}, Point{75, row(155)}, Point{161, row(155)}}) {
    r.set(static_cast<int>(p.x), static_cast<int>(p.y), pal::woodLight);
  }
  // A sprig caught on the sign's corner.
  sprites::paintLeaf(r, {160, row(112)}, -40, 9, 4.5, true);
  sprites::paintLeaf(r, {160, row(112)}, 10, 8, 4, false);
  paintBlackberry(r, {163, row(110)}, true);
}

void paintPath(Raster& r) {
  for (int x = 0; x < W; ++x) {
    // The wave and the extra pixel in every seventh column make the border ragged.
    const double edge = row(157) + 1.5 * std::sin(x / 13.0) + (x % 7 == 0 ? 1 : 0);
    for (int y = static_cast<int>(edge); y < H; ++y) {
      // A fractional edge colours two rows: at 200.4, rows 200 and 201 are both below 201.4, and
      // dust starts at 202. A whole-number edge colours one.
      Rgba c = y < edge + 1 ? pal::paperEdge : pal::dust;
      r.set(x, y, c);
    }
  }
  // Pebbles, kept clear of the version label at the left.
  Random random(31);
  for (int i = 0; i < 14; ++i) {
    const int x = 70 + random.below(160);
    const int y = row(164) + random.below(14);
    r.set(x, y, pal::paperEdge);
    r.set(x + 1, y, pal::paperEdge);
    r.set(x, y - 1, pal::paper);
  }
}

}  // namespace

Raster title(const Raster& drummer) {
  Raster r(W, H);
  paintSky(r);
  paintHills(r);
  // Both thickets share this generator, so a new leaf count on the left also rearranges the right.
  // The path's pebbles have their own and stay put.
  Random random(101);

  // Thickets on either side, behind the sign and the drummer.
  Mask left(W, H);
  left |= art::ellipseMask(W, H, 14, row(118), 30, 34);
  left |= art::ellipseMask(W, H, 46, row(140), 26, 22);
  left |= art::ellipseMask(W, H, 4, row(92), 14, 20);
  Mask right(W, H);
  right |= art::ellipseMask(W, H, 226, row(108), 30, 40);
  right |= art::ellipseMask(W, H, 196, row(128), 28, 26);
  right |= art::ellipseMask(W, H, 240, row(80), 16, 22);
  paintThicket(r, left, random, 140);
  paintThicket(r, right, random, 160);
  paintCane(r, {0, row(78)}, {40, row(66)}, {58, row(112)}, 3.2);
  paintCane(r, {240, row(64)}, {196, row(56)}, {178, row(100)}, 3.2);
  paintCane(r, {6, row(150)}, {30, row(100)}, {70, row(118)}, 2.6);
  for (const Point p : {Point{20, row(102)}, Point{44, row(124)}, Point{10, row(134)}, Point{60, row(142)},
                        Point{208, row(96)}, Point{228, row(120)}, Point{186, row(114)}}) {
    paintBlackberry(r, p, true);
  }
  for (const Point p : {Point{30, row(112)}, Point{218, row(104)}}) {
    paintBlackberry(r, p, false);
  }
  for (const Point p : {Point{8, row(112)}, Point{52, row(134)}, Point{232, row(92)}, Point{204, row(126)}}) {
    paintBlossom(r, p);
  }
  // The path precedes the sign so that the posts stand on it, and it covers whatever the thickets
  // and canes left below its edge.
  paintPath(r);
  paintSign(r);
  // A drummer frame of 84 x 79 spans canvas rows 84 to 162 here, so its foot falls below the
  // path's edge near row 157.
  r.blit(drummer, 150, row(84));
  paintLogo(r);
  return r;
}

Raster panel() {
  Raster r(W, H, pal::leafDeep);
  Random random(202);
  // The thicket behind the board, everywhere.
  paintThicket(r, art::rectMask(W, H, 0, 0, W, H), random, 700);

  // The parchment, with a darker band along its edges.
  const std::vector<Point> sheetEdge = {{9, row(4)},     {70, row(5)},    {150, row(3)}, {232, row(5)}, {233, row(90)},
                                        {231, row(176)}, {120, row(177)}, {8, row(175)}, {7, row(90)}};
  const Mask sheet = art::polygonMask(W, H, sheetEdge);
  r.paint(sheet.grown().shifted(2, 2), pal::leafDeep);
  r.paint(sheet.grown(), pal::outline);
  r.paint(sheet, pal::paper);
  Mask edge = sheet;
  // A pixel survives if its neighbour 3 steps diagonally up-left or down-right is outside the
  // sheet. On a square spanning 0 to 9 that keeps columns and rows 0 to 2 and 7 to 9.
  edge.subtract(sheet.shifted(3, 3) &= sheet.shifted(-3, -3));
  r.paint(edge, pal::paperShade);
  Mask rimLine = sheet;
  // The same construction with a shift of one gives a thin line, painted last so that it replaces
  // the outermost part of the shaded band.
  rimLine.subtract(sheet.shifted(1, 1) &= sheet.shifted(-1, -1));
  r.paint(rimLine, pal::paperEdge);
  // Folded-over corners.
  const Mask foldTop = art::polygonMask(W, H, {{222, row(5)}, {232, row(5)}, {232, row(15)}});
  r.paintOutlined(foldTop, pal::paperShade, pal::outline);
  const Mask foldBottom = art::polygonMask(W, H, {{8, row(165)}, {18, row(175)}, {8, row(175)}});
  r.paintOutlined(foldBottom, pal::paperShade, pal::outline);

  // Canes over the corners, clear of the writing.
  paintCane(r, {0, row(-6)}, {6, row(14)}, {34, row(2)}, 3.0);
  paintCane(r, {240, row(150)}, {228, row(176)}, {196, row(184)}, 3.0);
  paintCane(r, {0, row(172)}, {18, row(160)}, {4, row(140)}, 2.4);
  sprites::paintLeaf(r, {14, row(6)}, 20, 9, 4.5, true);
  sprites::paintLeaf(r, {24, row(3)}, -30, 8, 4, false);
  sprites::paintLeaf(r, {226, row(174)}, 160, 9, 4.5, true);
  sprites::paintLeaf(r, {214, row(178)}, 200, 8, 4, false);
  paintBlackberry(r, {30, row(6)}, true);
  paintBlackberry(r, {221, row(170)}, true);
  paintBlackberry(r, {6, row(152)}, false);
  paintBlossom(r, {8, row(10)});
  paintBlossom(r, {232, row(162)});
  return r;
}

}  // namespace pictures
