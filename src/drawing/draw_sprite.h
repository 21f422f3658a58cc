// Drawing a picture of the sprite sheet onto the canvas, the one way every screen does it.
#pragma once

#include <raylib.h>

#include <cstdint>

#include "state/sprite_sheet.h"

constexpr Rectangle toRectangle(SpriteRect r) {
  return Rectangle{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                   static_cast<float>(r.height)};
}

// A row y moved by a screen slide's 16-bit offset: added in integers and wrapped
// to 16 bits before it becomes a float.
constexpr float slideY(int y, std::int16_t offset) { return static_cast<float>(static_cast<std::int16_t>(y + offset)); }

// The two halves of every slide curve, in whole pixels truncated toward zero:
// how far a slide of `distance` pixels has come `elapsed` seconds into
// `duration`, easing out (fast, then slowing to a stop) or easing in.
constexpr int easeOutPixels(double elapsed, double duration, double distance) {
  const double x = 1.0 - elapsed / duration;
  return static_cast<int>(distance * (1.0 - x * x));
}
constexpr int easeInPixels(double elapsed, double duration, double distance) {
  const double x = elapsed / duration;
  return static_cast<int>(distance * (x * x));
}

// Draws source with its top-left corner at (x, y), tinted white.
void drawSprite(SpriteRect source, float x, float y);
void drawSpriteAt(SpriteRect source, int x, int y);

// The picture of a strip of n pictures of sheet::animationFrameTime each, e
// seconds in; the last picture holds.
int stripFrame(double e, int n);
