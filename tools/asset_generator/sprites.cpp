/*
 * Draws small pictures pixel by pixel. Shapes are built as masks from polygons, lines and
 * ellipses, then painted onto a fresh raster in layers, so a later paint covers an earlier one and
 * the order of calls decides what is seen. The berry is instead worked out per pixel and outlined
 * at the end. Frames share no state: each call starts from an empty raster, and the random
 * generators get fixed seeds, so a given frame comes out the same each time.
 */
#include "sprites.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "palette.h"

namespace sprites {

namespace {

using art::Mask;
using art::Point;
using art::Raster;
using art::Rgba;
namespace pal = palette;

double rad(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Turns p about the origin. Since y grows downward in these pictures, a positive angle turns
// clockwise on screen: (1, 0) by 90 degrees becomes (0, 1), which points down.
Point rotate(Point p, double degrees) {
  const double c = std::cos(rad(degrees));
  const double s = std::sin(rad(degrees));
  return Point{p.x * c - p.y * s, p.x * s + p.y * c};
}

// Paints an outline around every opaque pixel that has a clear neighbour.
void outlineAround(Raster& r, Rgba colour) {
  const Mask inside = r.opaqueMask();
  Mask ring = inside.grown();
  // Taking the shape itself away leaves just the pixels around it, so the outline lies outside and
  // does not eat into the picture. Without this step the paint would cover the whole shape.
  ring.subtract(inside);
  r.paint(ring, colour);
}

// A pointed leaf of the given length along `angle`, its stalk at `base`.
Mask leafMask(int w, int h, Point base, double angle, double length, double width) {
  std::vector<Point> pts;
  // One edge from stalk to tip. The half width follows half a sine wave: zero at both ends and
  // width / 2 at the middle, where t is 0.5.
  for (int i = 0; i <= 10; ++i) {
    const double t = i / 10.0;
    const double half = std::sin(t * std::numbers::pi) * width / 2.0;
    pts.push_back(rotate(Point{t * length, -half}, angle));
  }
  // The other edge, back from tip to stalk. It skips i = 10 and i = 0, because both edges meet
  // there and the points would be doubled, so the polygon has 11 + 9 = 20 corners.
  for (int i = 9; i >= 1; --i) {
    const double t = i / 10.0;
    const double half = std::sin(t * std::numbers::pi) * width / 2.0;
    pts.push_back(rotate(Point{t * length, half}, angle));
  }
  // The move to base comes after the turn, so the leaf pivots on its stalk and base stays put
  // whatever the angle.
  for (Point& p : pts) {
    p.x += base.x;
    p.y += base.y;
  }
  return art::polygonMask(w, h, pts);
}

}  // namespace

void paintLeaf(Raster& r, Point base, double angle, double length, double width, bool pale) {
  const Mask leaf = leafMask(r.width(), r.height(), base, angle, length, width);
  r.paintShadedOutlined(leaf, pale ? pal::leafLight : pal::leaf, pal::leafDark, pale ? pal::leafPale : pal::leafLight,
                        pal::leafDeep, 0, 0, 1);
  // The midrib stops at three quarters of the length, before the blade narrows to its point. It is
  // drawn after the blade, which would otherwise hide it.
  const Point tip = rotate(Point{length * 0.75, 0}, angle);
  r.paint(art::lineMask(r.width(), r.height(), base, Point{base.x + tip.x, base.y + tip.y}, 1.0), pal::leafDark);
}

Raster berry(int frame) {
  constexpr int size = 16;
  const double angle = frame * 30.0;
  // Pixels run from 0 to 15, so 7.5 is the exact middle and the berry turns without wobbling.
  const Point centre{7.5, 7.5};
  Raster r(size, size);
  // Drupelets on a small hexagonal grid that turns with the berry.
  std::vector<Point> drupelets;
  // Odd rows shift by 1.6, half the column step of 3.2. The test is != 0 because -1 % 2 is -1 in
  // C++, so comparing with 1 would leave row -1 unshifted.
  for (int row = -2; row <= 2; ++row) {
    for (int col = -2; col <= 2; ++col) {
      drupelets.push_back(Point{col * 3.2 + (row % 2 != 0 ? 1.6 : 0.0), row * 2.8});
    }
  }
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const Point p{x - centre.x, y - centre.y};
      // Turning each pixel back, rather than turning the drawn shape forward, gives each pixel
      // exactly one answer and leaves no holes.
      const Point q = rotate(p, -angle);  // the berry's own coordinates
      // The calyx, its stalk and a leaf, all turning with the berry.
      const double sepalAngle = std::atan2(q.x, -(q.y + 4.2));
      const double sepalR = std::hypot(q.x, q.y + 4.2);
      // The radius swings between 1.3 and 2.6. The absolute cosine of 2.5 times the angle repeats
      // after 72 degrees, which gives five points, one of them along the stalk.
      const double star = 1.3 + 1.3 * std::pow(std::abs(std::cos(2.5 * sepalAngle)), 3.0);
      const bool sepal = sepalR <= star;
      const bool stalk = std::abs(q.x - 0.3 * (-q.y - 4)) < 0.75 && q.y < -4 && q.y > -7.6;
      const Point leafLocal = rotate(Point{q.x - 0.5, q.y + 6.6}, 25);
      const bool leafy = (leafLocal.x > 0 && leafLocal.x < 5.0 &&
                          std::abs(leafLocal.y) < std::sin(leafLocal.x / 5.0 * std::numbers::pi) * 1.6);
      // A circle looks the same at any angle, so the unturned p will do here.
      const bool body = std::hypot(p.x, p.y) <= 5.6;
      // The order of the tests is the stacking order. The calyx is centred 4.2 above the middle,
      // inside the body's radius of 5.6, so testing the body first would hide much of it.
      if (sepal || stalk) {
        r.set(x, y, (p.x + p.y) < -1 ? pal::leafLight : pal::leaf);
      } else if (leafy) {
        r.set(x, y, leafLocal.y < 0 ? pal::leafLight : pal::leafDark);
      } else if (body) {
        double best = 1e9;
        Point nearest{};
        for (const Point& d : drupelets) {
          const double dist = std::hypot(q.x - d.x, q.y - d.y);
          if (dist < best) {
            best = dist;
            nearest = d;
          }
        }
        // The offset from the drupelet's centre is turned forward again into picture coordinates,
        // so the lit side stays at the upper left while the berry turns.
        const Point v = rotate(Point{q.x - nearest.x, q.y - nearest.y}, angle);
        const bool farSide = (p.x + p.y) > 4.5;
        const bool lit = v.x + v.y < -0.8;  // the drupelet's face toward the light
        Rgba c = pal::berry;
        // Neighbours in a row are 3.2 apart, so the point midway is 1.6 from both. That is over
        // 1.45 and turns dark, which draws the seams between drupelets.
        if (best > 1.45 || (farSide && !lit)) {
          c = pal::berryDark;
        } else if (lit) {
          c = farSide ? pal::berry : pal::berryLight;
        }
        r.set(x, y, c);
      }
    }
  }
  // A fixed glint: the light does not turn with the berry.
  r.set(5, 5, pal::berryShine);
  r.set(6, 5, pal::berryShine);
  r.set(5, 6, pal::berryShine);
  outlineAround(r, pal::outline);
  return r;
}

Raster burr(int frame) {
  constexpr int size = 25;
  // With 25 pixels across, pixel 12 is the middle, and a long spine of reach 12 ends on the
  // outermost row or column.
  const Point c{12, 12};
  Raster r(size, size);
  // Sharp hooked spines all round; the second frame turns them half a spine
  // and lights the core, so the pair flickers like something bristling.
  const double offset = frame == 0 ? 0.0 : 11.25;
  Mask spines(size, size);
  std::vector<Point> tips;
  for (int i = 0; i < 16; ++i) {
    const double a = i * 22.5 + offset;
    const double reach = (i % 2 == 0) ? 12.0 : 10.2;
    const Point tip = rotate(Point{reach, 0}, a);
    // The foot of a spine lies 4.5 from the middle, under the core of radius 5.8 painted later, so
    // no gap shows between them.
    const Point left = rotate(Point{4.5, -2.3}, a);
    const Point right = rotate(Point{4.5, 2.3}, a);
    spines |= art::polygonMask(
        size, size, {{c.x + left.x, c.y + left.y}, {c.x + tip.x, c.y + tip.y}, {c.x + right.x, c.y + right.y}});
    tips.push_back(Point{c.x + tip.x * 0.85, c.y + tip.y * 0.85});
  }
  // The grown mask goes down first and the spines over it, so just its outer edge is left as an
  // outline. Joining all spines into one mask beforehand keeps outlines from crossing neighbouring
  // spines.
  r.paint(spines.grown(), pal::outline);
  r.paint(spines, pal::burr);
  r.paint(spines.rim(1, 1), pal::burrDark);
  for (const Point& t : tips) {
    r.set(static_cast<int>(std::lround(t.x)), static_cast<int>(std::lround(t.y)),
          frame == 0 ? pal::burrLight : pal::burrSpike);
  }
  const Mask core = art::ellipseMask(size, size, c.x, c.y, 5.8, 5.8);
  r.paintShadedOutlined(core, frame == 0 ? pal::burr : pal::burrLight, pal::burrDark,
                        frame == 0 ? pal::burrLight : pal::burrSpike, pal::outline);
  // Little hooks all over the core.
  const int hooks[][2] = {{9, 10}, {12, 8}, {15, 10}, {10, 13}, {14, 13}, {12, 16}, {16, 15}, {8, 15}, {12, 12}};
  for (const auto& h : hooks) {
    const int x = h[0] + (frame == 0 ? 0 : 1);
    r.set(x, h[1], pal::burrDark);
    r.set(x + 1, h[1] - 1, pal::outline);
  }
  r.set(9, 8, pal::white);
  if (frame == 1) {
    r.set(10, 8, pal::white);
    r.set(9, 9, pal::white);
  }
  return r;
}

Raster burst(BurstKind kind, int frame) {
  constexpr int size = 48;
  // The strike lands above the top-right corner of this frame; what breaks off
  // is thrown out from near there and falls away down and to the left.
  const Point origin{30, 17};
  Raster r(size, size);
  art::Random random(kind == BurstKind::Juice ? 11 : 23);
  const bool juice = kind == BurstKind::Juice;
  const Rgba main = juice ? pal::berry : pal::leafLight;
  const Rgba light = juice ? pal::berryLight : pal::leafPale;
  const Rgba dark = juice ? pal::berryDark : pal::leafDark;

  if (frame == 0) {
    std::vector<Point> pts;
    // Fourteen corners alternate between a long and a short radius, which makes seven uneven
    // spikes. The random shifts come from their own generator, so they do not disturb the pieces
    // below.
    for (int i = 0; i < 14; ++i) {
      const double a = i * (360.0 / 14) + random.uniform() * 8;
      const double rr = (i % 2 == 0) ? 10.5 + random.uniform() * 3 : 4.5 + random.uniform() * 1.5;
      const Point d = rotate(Point{rr, 0}, a);
      pts.push_back(Point{origin.x + d.x, origin.y + d.y * 0.9});
    }
    const Mask splat = art::polygonMask(size, size, pts);
    r.paintShadedOutlined(splat, main, dark, light, pal::outline);
    const Mask flash = art::ellipseMask(size, size, origin.x - 0.5, origin.y - 0.5, 3.6, 3.2);
    r.paint(flash, pal::white);
    r.paint(flash.rim(1, 1), pal::spark);
  } else {
    // A fading stain where it broke.
    const double s = frame == 1 ? 5.0 : 3.0;
    std::vector<Point> pts;
    // Ten corners, 36 degrees apart, alternate between s and half of s: a five-pointed star that
    // shrinks from frame 1 to frame 2.
    for (int i = 0; i < 10; ++i) {
      const Point d = rotate(Point{(i % 2 == 0) ? s : s * 0.5, 0}, i * 36.0 + 10.0);
      pts.push_back(Point{origin.x + d.x, origin.y + d.y});
    }
    r.paintOutlined(art::polygonMask(size, size, pts), frame == 1 ? light : main, pal::outline);
  }

  // The pieces: same directions every frame, further out and lower each time.
  const double spread = frame == 0 ? 11.0 : (frame == 1 ? 16.0 : 21.0);
  const double fall = frame == 0 ? 0.0 : (frame == 1 ? 4.0 : 10.0);
  // Seeded anew on each call, so a piece keeps its jitter and spin from frame to frame. This holds
  // only while the number of draws per piece does not depend on the frame; a draw made in just one
  // frame would shift all later pieces.
  art::Random pieces(juice ? 5 : 9);
  const double directions[] = {205, 160, 235, 130, 185, 260, 100, 300, 40, 335, 150, 215};
  int n = 0;
  for (const double a : directions) {
    const double jitter = 0.55 + pieces.uniform() * 0.6;
    const double spin = pieces.uniform() * 360;
    const Point d = rotate(Point{spread * jitter, 0}, a);
    // For direction 205 and a jitter of 1, the piece is near (20.0, 13.0) in frame 0 and (11.0,
    // 19.5) in frame 2. The clamp keeps its anchor point at least 5 pixels from the left and top
    // edges, and at most at 43 the other way.
    const Point at{std::clamp(origin.x + d.x, 5.0, 43.0), std::clamp(origin.y + d.y * 0.85 + fall * jitter, 5.0, 43.0)};
    const double shrink = frame == 2 ? 0.8 : 1.0;
    if (juice) {
      if (n % 4 == 3) {
        // A drupelet knocked loose.
        const Mask bit = art::ellipseMask(size, size, at.x, at.y, 1.6 * shrink, 1.6 * shrink);
        r.paintOutlined(bit, pal::berryDark, pal::outline);
        r.set(static_cast<int>(at.x), static_cast<int>(at.y), pal::berryLight);
      } else {
        const double rr = (1.6 + pieces.uniform() * 1.4) * shrink;
        const Mask drop = art::ellipseMask(size, size, at.x, at.y, rr, rr);
        r.paintShadedOutlined(drop, pal::berry, pal::berryDark, pal::berryLight, pal::outline, 0, 0, 1);
      }
      // A single leaf flies with the juice, laid over the sixth piece once the first flash is
      // over.
      if (n == 5 && frame > 0) {
        paintLeaf(r, at, spin, 6, 3, false);
      }
    } else {
      // The twelve pieces take turns as hook, leaf and chunk, four of each.
      if (n % 3 == 0) {
        // A broken-off hook of the burr.
        const Point tip = rotate(Point{4 * shrink, 0}, spin);
        const Mask bit = art::lineMask(size, size, at, Point{at.x + tip.x, at.y + tip.y}, 1.4);
        r.paintOutlined(bit, pal::burrSpike, pal::outline);
      } else if (n % 3 == 1) {
        paintLeaf(r, at, spin, 8 * shrink, 4 * shrink, n % 2 == 0);
      } else {
        const Mask chunk = art::ellipseMask(size, size, at.x, at.y, 2.0 * shrink, 1.6 * shrink);
        r.paintShadedOutlined(chunk, pal::burr, pal::burrDark, pal::burrLight, pal::outline, 0, 0, 1);
      }
    }
    ++n;
  }
  if (frame == 2) {
    // Sparkles where the pieces were.
    for (const Point p : {Point{20, 8}, Point{42, 26}, Point{12, 30}}) {
      r.set(static_cast<int>(p.x), static_cast<int>(p.y), pal::spark);
      r.set(static_cast<int>(p.x) - 1, static_cast<int>(p.y), pal::white);
      r.set(static_cast<int>(p.x) + 1, static_cast<int>(p.y), pal::white);
      r.set(static_cast<int>(p.x), static_cast<int>(p.y) - 1, pal::white);
      r.set(static_cast<int>(p.x), static_cast<int>(p.y) + 1, pal::white);
    }
  }
  return r;
}

Raster developmentIcon() {
  // A little screen with a prompt on it, on a stand.
  Raster r(16, 16);
  r.fillRect(1, 2, 14, 10, pal::outline);
  r.fillRect(2, 3, 12, 8, pal::leafDeep);
  r.fillRect(2, 3, 12, 1, pal::leafDark);
  // ">_" in pale green.
  r.set(4, 5, pal::leafPale);
  r.set(5, 6, pal::leafPale);
  r.set(6, 7, pal::leafPale);
  r.set(5, 8, pal::leafPale);
  r.set(4, 9, pal::leafPale);
  r.fillRect(8, 9, 4, 1, pal::leafLight);
  // Both dark shapes of the stand go down before the wood because they overlap in row 13. The neck
  // and foot then join without a dark line between them.
  r.fillRect(6, 12, 4, 2, pal::outline);
  r.fillRect(3, 13, 10, 2, pal::outline);
  r.fillRect(7, 12, 2, 1, pal::woodShade);
  r.fillRect(4, 13, 8, 1, pal::wood);
  return r;
}

Raster artIcon() {
  // A brush with berry paint on its tip, and a drop of it.
  Raster r(16, 16);
  const Mask handle = art::lineMask(16, 16, {12.5, 2.5}, {7, 8}, 2.4);
  const Mask ferrule = art::lineMask(16, 16, {7.5, 7.5}, {5.5, 9.5}, 3.0);
  const Mask tip = art::polygonMask(16, 16, {{4.5, 8.0}, {7.2, 10.8}, {2.0, 14.2}});
  // The outline is grown from the three parts together, so it runs round the whole brush and not
  // between handle, ferrule and tip.
  Mask all = handle;
  all |= ferrule;
  all |= tip;
  r.paint(all.grown(), pal::outline);
  r.paint(handle, pal::wood);
  r.paint(handle.rim(1, 1), pal::woodShade);
  r.paint(ferrule, pal::paperEdge);
  r.paint(tip, pal::berry);
  r.set(4, 10, pal::berryLight);
  const Mask drop = art::ellipseMask(16, 16, 12, 12.5, 1.8, 1.8);
  r.paintOutlined(drop, pal::berry, pal::outline);
  r.set(11, 12, pal::berryShine);
  return r;
}

Raster audioIcon() {
  // Two beamed eighth notes.
  Raster r(16, 16);
  // Heads, stems and beam are gathered in one mask before painting, so they share one outline and
  // no dark lines show where they join.
  Mask note = art::ellipseMask(16, 16, 4, 12, 2.6, 2.0);
  note |= art::ellipseMask(16, 16, 11, 10.5, 2.6, 2.0);
  note |= art::rectMask(16, 16, 6, 3, 1, 9);
  note |= art::rectMask(16, 16, 13, 2, 1, 8);
  note |= art::polygonMask(16, 16, {{5.5, 2.5}, {13.5, 0.5}, {13.5, 3.5}, {5.5, 5.5}});
  r.paint(note.grown(), pal::outline);
  r.paint(note, pal::blackberry);
  r.set(3, 11, pal::blackberryLight);
  r.set(10, 9, pal::blackberryLight);
  r.set(7, 3, pal::blackberryLight);
  return r;
}

}  // namespace sprites
