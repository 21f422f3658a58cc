// Drawing sprite sheet pictures, and which picture of a strip shows when.
#include "drawing/draw_sprite.h"

#include <algorithm>
#include <cmath>

#include "state/game_state.h"

void drawSprite(SpriteRect source, float x, float y) {
  DrawTextureRec(game.spriteSheet, toRectangle(source), Vector2{x, y}, WHITE);
}

void drawSpriteAt(SpriteRect source, int x, int y) { drawSprite(source, static_cast<float>(x), static_cast<float>(y)); }

int stripFrame(double e, int n) {
  const double frame = std::trunc((e / (sheet::animationFrameTime * n)) * n);
  return static_cast<int>(std::min(frame, static_cast<double>(n - 1)));
}
