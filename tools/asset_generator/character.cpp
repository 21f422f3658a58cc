/*
 * Draws a hedgehog drummer on a tree stump, one frame for each pose, and supplies the poses that
 * make up its animations. The pose functions only fill in numbers: paw positions, stick angles,
 * body offsets, face and effects. drawFrame turns one pose into a new raster, calling the draw
 * helpers from the farthest part to the nearest, since each paints over what is already there.
 * Nothing is kept between frames, so frames can be drawn in any order.
 */
#include "character.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>
#include <vector>

#include "palette.h"

namespace character {

namespace {

using art::Mask;
using art::Point;
using art::Raster;
namespace pal = palette;

constexpr int W = frameWidth;
constexpr int H = frameHeight;

// Angles are in degrees throughout and y grows downward, so they turn clockwise on screen: 0
// points right, 90 down, 180 left and 270 up. Angles past 360 are fine, as they only reach sine
// and cosine.
double rad(double degrees) { return degrees * std::numbers::pi / 180.0; }

// A negative length steps backward from the point, which drawStick uses to find the butt of the
// stick behind the paw.
Point along(Point from, double degrees, double length) {
  return Point{from.x + std::cos(rad(degrees)) * length, from.y + std::sin(rad(degrees)) * length};
}

Mask ellipse(double cx, double cy, double rx, double ry) { return art::ellipseMask(W, H, cx, cy, rx, ry); }

void drawStump(Raster& out) {
  // Roots flare into the ground, bark sides, a cut top with rings.
  Mask side = art::polygonMask(
      W, H, {{31, 57}, {61, 57}, {62, 70}, {66, 76}, {58, 75}, {52, 77}, {40, 77}, {34, 75}, {26, 76}, {30, 70}});
  out.paintShadedOutlined(side, pal::bark, pal::barkShade, pal::barkLight, pal::outline);
  // Bark furrows.
  for (const int x : {36, 43, 50, 56}) {
    // Staggers the furrows so their tops do not line up: x of 36, 43, 50 and 56 gives tops at 61,
    // 62, 63 and 63, each furrow running 9 down.
    const int top = 61 + (x % 3);
    out.paint(art::lineMask(W, H, {static_cast<double>(x), static_cast<double>(top)},
                            {static_cast<double>(x) + 0.5, static_cast<double>(top + 9)}, 1),
              pal::barkShade);
  }
  Mask top = ellipse(46, 57.5, 15.5, 3.6);
  out.paintOutlined(top, pal::ring, pal::outline);
  Mask innerRing = ellipse(46, 57.5, 10, 2.2);
  // Cutting the smaller ellipse out leaves a thin ring, 1.4 wide at the sides and 0.8 at top and
  // bottom, matching the flattened view of the cut.
  innerRing.subtract(ellipse(46, 57.5, 8.6, 1.4));
  out.paint(innerRing, pal::ringShade);
  out.set(46, 57, pal::ringShade);
  out.set(47, 57, pal::ringShade);
  // Grass at the foot of the stump.
  const int tufts[][3] = {{24, 77, 4}, {27, 77, 6}, {30, 77, 3}, {63, 77, 5},
                          {66, 77, 3}, {69, 77, 5}, {19, 77, 3}, {72, 77, 2}};
  for (const auto& t : tufts) {
    const double x = t[0];
    const double y = t[1];
    const double h = t[2];
    Mask blade = art::lineMask(W, H, {x, y}, {x - 1, y - h}, 1.2);
    blade |= art::lineMask(W, H, {x + 1, y}, {x + 2.5, y - h + 1}, 1.2);
    out.paintOutlined(blade, pal::leaf, pal::leafDeep);
  }
}

// The stick runs from 3 behind the paw to 15 in front of it, along the angle. Anything that moves
// a stick tip, such as a pose's paw or angle, has to reckon with that reach of 15.
void drawStick(Raster& out, Point paw, double angle) {
  const Point tip = along(paw, angle, 15);
  const Point butt = along(paw, angle, -3);
  Mask stick = art::lineMask(W, H, butt, tip, 2.2);
  Mask knob = art::lineMask(W, H, along(tip, angle, -1.5), tip, 3.6);
  Mask all = stick;
  all |= knob;
  // The outline is painted from stick and knob joined, before either fill. Outlining them one by
  // one would leave a dark line across the stick where the knob begins.
  out.paint(all.grown(), pal::outline);
  out.paint(stick, pal::wood);
  out.paint(stick.rim(1, 1), pal::woodShade);
  out.paint(knob, pal::woodLight);
  out.paint(knob.rim(1, 1), pal::wood);
}

// Takes the shoulder and paw as final frame positions. Call it after drawStick for the same paw,
// so that the hand covers the stick and seems to grip it.
void drawArm(Raster& out, Point shoulder, Point paw, bool back) {
  const art::Rgba fill = back ? pal::furShade : pal::fur;
  Mask arm = art::lineMask(W, H, shoulder, paw, 4.2);
  Mask hand = ellipse(paw.x, paw.y, 2.6, 2.6);
  Mask all = arm;
  all |= hand;
  out.paint(all.grown(), pal::outline);
  out.paint(arm, fill);
  // On the back arm the rim has the same colour as the fill, so that arm stays flat and dark; only
  // the front arm shows shading here.
  out.paint(arm.rim(1, 1), pal::furShade);
  out.paint(hand, back ? pal::furShade : pal::furLight);
  out.paint(hand.rim(1, 1), back ? pal::quillLight : pal::furShade);
}

// Fits spikes round the ellipse, then paints the body over their roots. bristle lengthens each
// spike by that many pixels, so a startled pose needs no other change here.
void drawQuills(Raster& out, Point centre, double rx, double ry, int bristle) {
  Mask body = ellipse(centre.x, centre.y, rx, ry);
  // Quills along the back, swept backward (toward the right and down).
  Mask spikes(W, H);
  std::vector<std::pair<Point, Point>> spines;
  const int count = 14;
  // From just above the left side, over the top (270) and the right side (360), to 58 degrees
  // below it. The 14 spikes are about 17 degrees apart, and the face and belly side stays bare.
  const double from = 196;
  const double to = 418;
  for (int i = 0; i < count; ++i) {
    const double theta = from + (to - from) * i / (count - 1);
    const Point base{centre.x + std::cos(rad(theta)) * rx, centre.y + std::sin(rad(theta)) * ry};
    // The outward normal of an ellipse is not the line from its centre: cosine over rx and sine
    // over ry, scaled to length 1, gives the true one. The spikes then stand evenly even when
    // crouching flattens the body.
    double nx = std::cos(rad(theta)) / rx;
    double ny = std::sin(rad(theta)) / ry;
    const double nl = std::hypot(nx, ny);
    nx /= nl;
    ny /= nl;
    const double sweep = rad(24);
    // Turns the normal 24 degrees clockwise, so spikes on top lean right and spikes on the right
    // side lean down.
    const double dxn = nx * std::cos(sweep) - ny * std::sin(sweep);
    const double dyn = nx * std::sin(sweep) + ny * std::cos(sweep);
    // Even spikes are 8 long and odd ones 6.5, before bristle is added, which gives a ragged edge.
    const double length = 6.5 + (i % 2 == 0 ? 1.5 : 0) + bristle;
    const Point tip{base.x + dxn * length, base.y + dyn * length};
    // The base corners lie 3.2 to either side of the spike's line and 2 back inside the body, so
    // no gap opens between a spike and the curved edge.
    const Point left{base.x - dyn * 3.2 - dxn * 2, base.y + dxn * 3.2 - dyn * 2};
    const Point right{base.x + dyn * 3.2 - dxn * 2, base.y - dxn * 3.2 - dyn * 2};
    spikes |= art::polygonMask(W, H, {left, tip, right});
    spines.emplace_back(Point{base.x - dxn, base.y - dyn},
                        Point{base.x + dxn * (length - 2), base.y + dyn * (length - 2)});
  }
  // Both outlines go down before any fill. The spikes then cover the body's outline where they
  // leave it, and the body, painted last, covers the spike roots and the outlines inside it.
  out.paint(body.grown(), pal::outline);
  out.paint(spikes.grown(), pal::outline);
  out.paint(spikes, pal::quillDark);
  for (const auto& [a, b] : spines) {
    out.paint(art::lineMask(W, H, a, b, 1.0), pal::quillLight);
  }
  out.paintShaded(body, pal::quill, pal::quillDark, pal::quillLight);
  // Short quill strokes across the back.
  art::Random random(7);
  for (int i = 0; i < 16; ++i) {
    const double a = rad(200 + random.uniform() * 200);
    const double r = 0.45 + random.uniform() * 0.4;
    const Point p{centre.x + std::cos(a) * rx * r, centre.y + std::sin(a) * ry * r};
    const Point q{p.x + 2.2, p.y + 1.2};
    Mask stroke = art::lineMask(W, H, p, q, 1.0);
    // Clips the stroke to the body, since it reaches 2.2 to the right of its start and could
    // otherwise stick out over the edge.
    stroke &= body;
    out.paint(stroke, i % 3 == 0 ? pal::quillDark : pal::quillLight);
  }
}

// The box is only an anchor: several expressions reach a pixel left of it or up to four above it.
// Whatever lies there must be painted before the eyes.
void drawEyes(Raster& out, Eyes eyes, int x, int y) {
  // (x, y) is the top-left of the eye's box; the hedgehog looks left.
  switch (eyes) {
    case Eyes::Open:
      out.fillRect(x, y, 2, 3, pal::outline);
      out.set(x, y, pal::white);
      break;
    case Eyes::Focus:
      out.fillRect(x, y + 1, 2, 2, pal::outline);
      out.set(x, y + 1, pal::white);
      // A determined brow, lower toward the snout.
      out.set(x - 1, y - 1, pal::outline);
      out.set(x, y - 1, pal::outline);
      out.set(x + 1, y - 2, pal::outline);
      out.set(x + 2, y - 2, pal::outline);
      break;
    case Eyes::Happy:
      out.set(x - 1, y + 2, pal::outline);
      out.set(x, y + 1, pal::outline);
      out.set(x + 1, y + 1, pal::outline);
      out.set(x + 2, y + 2, pal::outline);
      break;
    case Eyes::Wide:
      // A big round eye under a raised brow.
      out.fillRect(x - 1, y - 1, 3, 4, pal::outline);
      out.set(x - 1, y - 1, pal::white);
      out.set(x - 1, y - 3, pal::outline);
      out.set(x, y - 4, pal::outline);
      out.set(x + 1, y - 4, pal::outline);
      break;
    case Eyes::Shut:
      // The six pixels form a squashed cross, the eye squeezed tight, unlike the upward arch of
      // Happy.
      out.set(x - 1, y, pal::outline);
      out.set(x, y + 1, pal::outline);
      out.set(x + 1, y + 1, pal::outline);
      out.set(x + 2, y, pal::outline);
      out.set(x + 2, y + 2, pal::outline);
      out.set(x - 1, y + 2, pal::outline);
      break;
    case Eyes::Dizzy:
      out.fillRect(x - 1, y - 1, 4, 4, pal::outline);
      out.fillRect(x, y, 2, 2, pal::white);
      out.set(x + 1, y, pal::outline);
      break;
  }
}

// None still leaves one pixel of shade, so the snout keeps a hint of a mouth.
void drawMouth(Raster& out, Mouth mouth, int x, int y) {
  // (x, y) is the corner of the mouth under the snout.
  switch (mouth) {
    case Mouth::None:
      out.set(x, y, pal::furShade);
      break;
    case Mouth::Smile:
      out.set(x - 1, y - 1, pal::outline);
      out.set(x, y, pal::outline);
      out.set(x + 1, y, pal::outline);
      out.set(x + 2, y - 1, pal::outline);
      break;
    case Mouth::Open:
      out.fillRect(x - 1, y - 1, 4, 3, pal::outline);
      out.fillRect(x, y, 2, 1, pal::blush);
      break;
    case Mouth::Grit:
      out.fillRect(x - 1, y - 1, 5, 3, pal::outline);
      out.fillRect(x, y, 3, 1, pal::white);
      break;
    case Mouth::Round:
      out.fillRect(x, y - 1, 3, 3, pal::outline);
      out.set(x + 1, y, pal::berryDark);
      break;
  }
}

// Everything is placed from the centre of the head, (38, 37) before the offsets. The offsets are
// whole numbers, so the casts to int below lose nothing. The order matters: face, spikes, crown,
// then nose, eye, blush and mouth on top.
void drawHead(Raster& out, const Pose& pose, int ox, int oy) {
  // Cheek and a long pointed snout in front, quills over the crown and the back.
  const double cx = 38 + ox;
  const double cy = 37 + oy;
  Mask face = ellipse(cx, cy, 7.5, 6.5);
  face |= art::polygonMask(W, H, {{cx - 3, cy - 5}, {cx - 16.5, cy + 0.5}, {cx - 16, cy + 2.5}, {cx - 2, cy + 6.4}});
  out.paint(face.grown(), pal::outline);
  out.paintShaded(face, pal::fur, pal::furShade, pal::furLight);

  Mask crown = art::polygonMask(W, H,
                                {{cx - 7, cy - 4.5},
                                 {cx - 3, cy - 8},
                                 {cx + 3, cy - 9},
                                 {cx + 9, cy - 6},
                                 {cx + 11, cy + 1},
                                 {cx + 9, cy + 7},
                                 {cx + 5, cy + 7},
                                 {cx + 4, cy + 1},
                                 {cx + 1, cy - 3},
                                 {cx - 3, cy - 4}});
  Mask spikes(W, H);
  for (int i = 0; i < 4; ++i) {
    const double bx = cx - 5 + i * 4.0;
    // The two middle spikes start 1.5 higher to follow the curve of the crown.
    const double by = cy - 7 - (i == 1 || i == 2 ? 1.5 : 0);
    // The head bristles less than the back: 0.7 pixels for each step of bristle, on lengths of 5
    // and 6 in turn.
    const double len = 5.0 + pose.bristle * 0.7 + (i % 2) * 1.0;
    spikes |= art::polygonMask(W, H, {{bx - 2, by + 2}, {bx + len * 0.55, by - len}, {bx + 3, by + 1.5}});
  }
  Mask cap = crown;
  cap |= spikes;
  out.paint(cap.grown(), pal::outline);
  out.paint(spikes, pal::quillDark);
  out.paintShaded(crown, pal::quill, pal::quillDark, pal::quillLight, 0, 0, 1);
  for (int i = 0; i < 3; ++i) {
    out.set(static_cast<int>(cx) - 2 + i * 4, static_cast<int>(cy) - 6 + i, pal::quillLight);
    out.set(static_cast<int>(cx) - 1 + i * 4, static_cast<int>(cy) - 6 + i, pal::quillLight);
  }
  // Nose at the tip of the snout.
  const int nx = static_cast<int>(cx) - 18;
  const int ny = static_cast<int>(cy) - 1;
  out.fillRect(nx, ny, 3, 3, pal::outline);
  out.set(nx + 1, ny, pal::white);
  drawEyes(out, pose.eyes, static_cast<int>(cx) - 6, static_cast<int>(cy) - 1);
  out.fillRect(static_cast<int>(cx) - 3, static_cast<int>(cy) + 3, 2, 1, pal::blush);
  drawMouth(out, pose.mouth, static_cast<int>(cx) - 12, static_cast<int>(cy) + 4);
}

// Tests every pixel of the frame against a ring sector round e.at with outer radius e.size. from
// and to give the direction of the swing, from tail to leading end. They must differ, because
// their distance is a divisor, and should not lie below -180, because angles are only ever raised
// to meet them.
void drawSwoosh(Raster& out, const Effect& e) {
  const double r = e.size;
  const double a0 = std::min(e.from, e.to);
  const double a1 = std::max(e.from, e.to);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const double dx = x - e.at.x;
      const double dy = y - e.at.y;
      const double d = std::hypot(dx, dy);
      double a = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
      // atan2 gives -180 to 180, while the arcs go up to 300. For an arc from 300 to 205, a pixel
      // straight above the centre has -90, becomes 270 and is inside; one straight to the left has
      // 180, becomes 540 and is skipped.
      while (a < a0) {
        a += 360;
      }
      if (a > a1) {
        continue;
      }
      // Thick at the leading end (e.to), thin at the tail.
      const double lead = std::abs(a - e.from) / (a1 - a0);
      // Grows from 1 at the tail to 3.5 at the leading end. In the same arc, 270 is 30 of 95
      // degrees along, so the arc is about 1.8 thick there.
      const double thickness = 1.0 + lead * 2.5;
      if (d <= r && d > r - thickness) {
        out.set(x, y, d > r - 1.0 ? pal::white : pal::spark);
      }
    }
  }
}

// Four long points, the first straight up, with notches between them at 0.38 of the size.
Mask starMask(Point c, double size) {
  std::vector<Point> pts;
  for (int i = 0; i < 8; ++i) {
    const double a = rad(i * 45.0 - 90.0);
    const double r = (i % 2 == 0) ? size : size * 0.38;
    pts.push_back(Point{c.x + std::cos(a) * r, c.y + std::sin(a) * r});
  }
  return art::polygonMask(W, H, pts);
}

// Effects use absolute frame positions, so they do not move with the body. What size means depends
// on the kind: a radius for most, an angle for FlyingStick, and nothing for Sweat and Exclaim,
// which have a fixed size.
void drawEffect(Raster& out, const Effect& e) {
  switch (e.kind) {
    case EffectKind::Swoosh:
      drawSwoosh(out, e);
      break;
    case EffectKind::Star: {
      Mask star = starMask(e.at, e.size);
      out.paintOutlined(star, pal::spark, pal::outline);
      out.paint(ellipse(e.at.x, e.at.y, e.size * 0.3, e.size * 0.3), pal::sparkGold);
      break;
    }
    case EffectKind::Impact: {
      for (int i = 0; i < 8; ++i) {
        // The half step of 22.5 degrees puts the rays between the star's points. They also begin
        // at 0.55 of the size, just beyond the star's reach of 0.5: at size 11 that is 6.05
        // against 5.5.
        const double a = i * 45.0 + 22.5;
        const Point p = along(e.at, a, e.size * 0.55);
        const Point q = along(e.at, a, e.size);
        out.paintOutlined(art::lineMask(W, H, p, q, 1.6), pal::white, pal::outline);
      }
      Mask star = starMask(e.at, e.size * 0.5);
      out.paintOutlined(star, pal::sparkGold, pal::outline);
      out.paint(ellipse(e.at.x, e.at.y, 1.2, 1.2), pal::white);
      break;
    }
    case EffectKind::Dust: {
      Mask puff = ellipse(e.at.x, e.at.y, e.size, e.size * 0.8);
      puff |= ellipse(e.at.x + e.size * 0.8, e.at.y + e.size * 0.2, e.size * 0.7, e.size * 0.6);
      out.paintShadedOutlined(puff, pal::dust, pal::dustShade, pal::white, pal::dustOutline, 0, 0, 1);
      break;
    }
    case EffectKind::Sweat: {
      Mask drop = art::polygonMask(
          W, H,
          {{e.at.x, e.at.y - 3.5}, {e.at.x + 2.2, e.at.y + 0.5}, {e.at.x, e.at.y + 2.2}, {e.at.x - 2.2, e.at.y + 0.5}});
      out.paintOutlined(drop, pal::sweat, pal::outline);
      out.set(static_cast<int>(e.at.x) - 1, static_cast<int>(e.at.y), pal::white);
      break;
    }
    case EffectKind::Exclaim: {
      Mask bar = art::rectMask(W, H, static_cast<int>(e.at.x), static_cast<int>(e.at.y), 2, 5);
      bar |= art::rectMask(W, H, static_cast<int>(e.at.x), static_cast<int>(e.at.y) + 6, 2, 2);
      out.paintOutlined(bar, pal::alarm, pal::outline);
      break;
    }
    case EffectKind::FlyingStick:
      // Here e.size is the stick's angle in degrees. A stick reaches from -3 to 15 along its
      // angle, so stepping back 6 puts its middle at e.at, and it spins about that point as the
      // angle changes.
      drawStick(out, along(e.at, e.size, -6), e.size);
      break;
  }
}

}  // namespace

// dx, dy and crouch move the shoulders, body and head, but the paws are absolute. A pose can lean
// without moving its stick tips off the notes; the arms simply stretch to reach.
Raster drawFrame(const Pose& pose) {
  Raster out(W, H);
  drawStump(out);
  const int ox = pose.dx;
  const int oy = pose.dy + pose.crouch;
  const Point frontShoulder{40.0 + ox, 47.0 + oy};
  const Point backShoulder{46.0 + ox, 44.0 + oy};

  // The far arm and its stick come before the quills, so the body hides that shoulder.
  drawStick(out, pose.backPaw, pose.backStick);
  drawArm(out, backShoulder, pose.backPaw, true);

  // Crouching both lowers the body and flattens it: at crouch 2 the centre drops by 2.6 and the
  // vertical radius shrinks from 13 to 12.2.
  drawQuills(out, Point{49.0 + ox, 44.0 + oy + pose.crouch * 0.3}, 14.5, 13.0 - pose.crouch * 0.4, pose.bristle);
  // Feet on the stump, belly, head.
  const double footY = 56.5;
  out.paintOutlined(ellipse(39 + ox * 0.5, footY, 3.6, 2), pal::furShade, pal::outline);
  out.paintOutlined(ellipse(50 + ox * 0.5, footY, 3.6, 2), pal::furShade, pal::outline);
  Mask belly = ellipse(41.5 + ox, 49.5 + oy, 7.5, 7.5 - pose.crouch * 0.3);
  out.paintShadedOutlined(belly, pal::fur, pal::furShade, pal::furLight, pal::outline);
  drawHead(out, pose, ox, oy);

  // With the stick out of the paw frontStick is not read; the pose has to show the stick as a
  // FlyingStick effect instead. The arm is drawn either way.
  if (pose.frontHolds) {
    drawStick(out, pose.frontPaw, pose.frontStick);
  }
  drawArm(out, frontShoulder, pose.frontPaw, false);
  for (const Effect& e : pose.effects) {
    drawEffect(out, e);
  }
  return out;
}

// The notes meet the drummer at about (16, 29) in its frame: the flicks and
// smashes below pass their stick tips through that point.
Pose idle() { return Pose{}; }

// The stick swings from 250 past upright to 310 while the paw rises. The back arm is not set, so
// it keeps the defaults of Pose, as do all fields a pose leaves out.
std::vector<Pose> ready0() {
  // The stick is drawn back over the shoulder, clear of the face.
  std::vector<Pose> out(3);
  out[0].frontPaw = {35, 45};
  out[0].frontStick = 250;
  out[0].crouch = 1;
  out[1].frontPaw = {40, 42};
  out[1].frontStick = 285;
  out[1].crouch = 1;
  out[1].eyes = Eyes::Focus;
  out[2].frontPaw = {43, 40};
  out[2].frontStick = 310;
  out[2].crouch = 2;
  out[2].dx = -1;
  out[2].eyes = Eyes::Focus;
  return out;
}

// Both sticks rise together in equal steps: the front one goes 262, 284, 306 and its paw from (39,
// 39) to (44, 29). Crouch and bristle grow with them from 1 to 3.
std::vector<Pose> ready1() {
  std::vector<Pose> out(3);
  const double lift[3] = {0, 1, 2};
  for (int i = 0; i < 3; ++i) {
    Pose& p = out[static_cast<std::size_t>(i)];
    p.frontPaw = {39 + lift[i] * 2.5, 39 - lift[i] * 5};
    p.frontStick = 262 + lift[i] * 22;
    p.backPaw = {47 + lift[i] * 2.5, 38 - lift[i] * 5};
    p.backStick = 276 + lift[i] * 22;
    p.crouch = 1 + i;
    p.bristle = 1 + i;
    p.eyes = i == 0 ? Eyes::Open : Eyes::Focus;
    p.mouth = i == 2 ? Mouth::Grit : Mouth::None;
  }
  return out;
}

Pose passed0() {
  Pose p;
  p.dx = 1;
  p.frontPaw = {32, 41};
  p.frontStick = 290;
  p.eyes = Eyes::Wide;
  p.mouth = Mouth::Round;
  p.effects.push_back({EffectKind::Sweat, {44, 24}});
  return p;
}

// A stronger reaction than passed0: a longer lean back, raised quills, both paws lifted and stars
// in place of sweat.
Pose passed1() {
  Pose p;
  p.dx = 2;
  p.bristle = 3;
  p.frontPaw = {31, 37};
  p.frontStick = 250;
  p.backPaw = {39, 37};
  p.backStick = 262;
  p.eyes = Eyes::Shut;
  p.mouth = Mouth::Grit;
  p.effects.push_back({EffectKind::Star, {22, 22}, 3});
  p.effects.push_back({EffectKind::Star, {13, 36}, 2.5});
  return p;
}

// The stick strikes, follows through to 140, then rebounds to 203. The star moves 3 left and 5 up
// in each of the first three frames while it shrinks from 5 to 2.
std::vector<Pose> hit0() {
  std::vector<Pose> out(5);
  out[0].frontPaw = {27, 37};
  out[0].frontStick = 198;
  out[0].dx = -1;
  out[0].eyes = Eyes::Focus;
  // The sweep from 300 down to 205 crosses the meeting point (16, 29) at about 216 degrees, 13.6
  // from the paw and so within the stick's reach of 15.
  out[0].effects.push_back({EffectKind::Swoosh, {27, 37}, 17, 300, 205});
  out[0].effects.push_back({EffectKind::Star, {14, 29}, 5});
  out[1].frontPaw = {26, 44};
  out[1].frontStick = 140;
  out[1].dx = -1;
  out[1].eyes = Eyes::Happy;
  out[1].mouth = Mouth::Open;
  out[1].effects.push_back({EffectKind::Swoosh, {26, 44}, 17, 215, 150});
  out[1].effects.push_back({EffectKind::Star, {11, 24}, 3.5});
  out[2].frontPaw = {28, 46};
  out[2].frontStick = 168;
  out[2].eyes = Eyes::Happy;
  out[2].mouth = Mouth::Smile;
  out[2].effects.push_back({EffectKind::Star, {8, 19}, 2});
  out[3].frontPaw = {29, 47};
  out[3].frontStick = 192;
  out[3].eyes = Eyes::Happy;
  out[3].mouth = Mouth::Smile;
  out[4].frontPaw = {30, 48};
  out[4].frontStick = 203;
  out[4].mouth = Mouth::Smile;
  return out;
}

// The first frame equals that of hit0 but for the star, so change the two together. After it the
// stick meets nothing and swings on to 128, pulling the body forward and down.
std::vector<Pose> whiff0() {
  std::vector<Pose> out(5);
  out[0].frontPaw = {27, 37};
  out[0].frontStick = 198;
  out[0].dx = -1;
  out[0].eyes = Eyes::Focus;
  out[0].effects.push_back({EffectKind::Swoosh, {27, 37}, 17, 300, 205});
  out[1].frontPaw = {24, 42};
  out[1].frontStick = 150;
  out[1].dx = -2;
  out[1].eyes = Eyes::Wide;
  out[1].effects.push_back({EffectKind::Swoosh, {24, 42}, 17, 205, 155});
  out[2].frontPaw = {25, 46};
  out[2].frontStick = 128;
  out[2].dx = -2;
  out[2].dy = 1;
  out[2].eyes = Eyes::Wide;
  out[2].mouth = Mouth::Round;
  out[2].effects.push_back({EffectKind::Sweat, {45, 22}});
  out[3].frontPaw = {29, 45};
  out[3].frontStick = 170;
  out[3].dx = -1;
  out[3].mouth = Mouth::Round;
  out[3].effects.push_back({EffectKind::Sweat, {46, 25}});
  out[4].frontPaw = {31, 45};
  out[4].frontStick = 220;
  out[4].effects.push_back({EffectKind::Sweat, {47, 28}});
  return out;
}

// The sticks cross, the front one is knocked loose, spins and is caught. All frames start with
// wide eyes, and the later ones replace them.
std::vector<Pose> cross0() {
  std::vector<Pose> out(7);
  for (Pose& p : out) {
    p.eyes = Eyes::Wide;
  }
  out[0].frontPaw = {28, 38};
  out[0].frontStick = 200;
  out[0].backPaw = {38, 36};
  out[0].backStick = 245;
  out[0].mouth = Mouth::Round;
  out[0].effects.push_back({EffectKind::Exclaim, {56, 12}});
  out[1].frontPaw = {31, 36};
  out[1].frontStick = 300;
  out[1].backPaw = {36, 36};
  out[1].backStick = 235;
  out[1].bristle = 2;
  out[1].mouth = Mouth::Round;
  out[1].effects.push_back({EffectKind::Exclaim, {56, 10}});
  out[2].frontPaw = {30, 40};
  out[2].frontHolds = false;
  out[2].backPaw = {38, 40};
  out[2].backStick = 250;
  out[2].bristle = 2;
  out[2].mouth = Mouth::Open;
  // The last number is the stick's angle, not a size. It turns clockwise by about 90 to 100 a
  // frame, from 300 in the paw to 40, 130 and 230, while its middle rises from y 20 to 12 and
  // sinks to 16.
  out[2].effects.push_back({EffectKind::FlyingStick, {28, 20}, 40});
  out[3].frontPaw = {31, 31};
  out[3].frontHolds = false;
  out[3].backPaw = {39, 40};
  out[3].backStick = 250;
  out[3].bristle = 1;
  out[3].mouth = Mouth::Open;
  out[3].effects.push_back({EffectKind::FlyingStick, {30, 12}, 130});
  out[4].frontPaw = {32, 29};
  out[4].frontHolds = false;
  out[4].backPaw = {39, 42};
  out[4].backStick = 250;
  out[4].eyes = Eyes::Focus;
  out[4].effects.push_back({EffectKind::FlyingStick, {31, 16}, 230});
  // The catch: the paw is already up at y 29 from the frame before, so the stick returns to a hand
  // that is waiting for it.
  out[5].frontPaw = {33, 29};
  out[5].frontStick = 275;
  out[5].eyes = Eyes::Dizzy;
  out[5].mouth = Mouth::Smile;
  out[5].effects.push_back({EffectKind::Sweat, {46, 23}});
  out[6].frontPaw = {31, 42};
  out[6].frontStick = 235;
  out[6].eyes = Eyes::Open;
  out[6].mouth = Mouth::Smile;
  out[6].effects.push_back({EffectKind::Sweat, {47, 27}});
  return out;
}

std::vector<Pose> lane1Smash() {
  std::vector<Pose> out(9);
  // 0: the smash itself, both sticks driven down through the hit point.
  out[0].frontPaw = {24, 39};
  out[0].frontStick = 150;
  out[0].backPaw = {30, 40};
  out[0].backStick = 140;
  out[0].dx = -3;
  out[0].dy = 1;
  out[0].bristle = 3;
  out[0].eyes = Eyes::Shut;
  out[0].mouth = Mouth::Grit;
  out[0].effects.push_back({EffectKind::Impact, {15, 34}, 11});
  // 1-3: held low, shaking, dust flying up in front of the stump.
  for (int i = 1; i <= 3; ++i) {
    Pose& p = out[static_cast<std::size_t>(i)];
    p.frontPaw = {24, 44};
    p.frontStick = 132;
    p.backPaw = {30, 45};
    p.backStick = 126;
    // Moving one pixel back in the middle frame makes the shake, while the paws stay put. The
    // quills settle from 3 to 1 over the same frames.
    p.dx = (i == 2) ? -2 : -3;
    p.dy = 2;
    p.crouch = 2;
    p.bristle = 4 - i;
    p.eyes = (i == 1) ? Eyes::Shut : Eyes::Focus;
    p.mouth = Mouth::Grit;
  }
  out[1].effects.push_back({EffectKind::Impact, {12, 48}, 7});
  // Each of the two puffs drifts left and up through frames 1 to 3, swelling in the second and
  // shrinking in the third.
  out[1].effects.push_back({EffectKind::Dust, {12, 72}, 3});
  out[1].effects.push_back({EffectKind::Dust, {22, 74}, 2.5});
  out[2].effects.push_back({EffectKind::Dust, {9, 70}, 4});
  out[2].effects.push_back({EffectKind::Dust, {21, 73}, 3});
  out[3].effects.push_back({EffectKind::Dust, {7, 68}, 3});
  out[3].effects.push_back({EffectKind::Dust, {20, 72}, 2});
  // 4-8: back up with a twirl of the sticks.
  out[4].frontPaw = {27, 42};
  out[4].frontStick = 172;
  out[4].backPaw = {33, 42};
  out[4].backStick = 160;
  out[4].dx = -1;
  out[4].crouch = 1;
  out[4].eyes = Eyes::Happy;
  out[4].mouth = Mouth::Grit;
  out[5].frontPaw = {29, 40};
  out[5].frontStick = 232;
  out[5].backPaw = {37, 40};
  out[5].backStick = 250;
  out[5].eyes = Eyes::Happy;
  out[5].mouth = Mouth::Open;
  out[6].frontPaw = {30, 37};
  out[6].frontStick = 300;
  out[6].backPaw = {39, 38};
  out[6].backStick = 330;
  out[6].eyes = Eyes::Happy;
  out[6].mouth = Mouth::Open;
  out[6].effects.push_back({EffectKind::Star, {24, 20}, 2.5});
  out[7].frontPaw = {31, 42};
  out[7].frontStick = 250;
  out[7].backPaw = {41, 44};
  out[7].backStick = 262;
  out[7].mouth = Mouth::Smile;
  // The back arm is left at its defaults here, so the smash ends with only the front arm still on
  // its way to rest.
  out[8].frontPaw = {31, 45};
  out[8].frontStick = 238;
  out[8].mouth = Mouth::Smile;
  return out;
}

}  // namespace character
