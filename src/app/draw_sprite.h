// Drawing a picture of the sprite sheet onto the canvas, the one way every screen does it.
#pragma once

#include <raylib.h>

#include "app/sprite_sheet.h"

constexpr Rectangle toRectangle(SpriteRect r) {
  return Rectangle{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                   static_cast<float>(r.height)};
}

// Draws source with its top-left corner at (x, y), tinted white.
void drawSprite(SpriteRect source, float x, float y);
