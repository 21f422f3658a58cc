/*
 * Draws a sheet region, unscaled, into raylib's current render target.
 */
#include "app/draw_sprite.h"

#include "play/game_state.h"

void drawSprite(SpriteRect source, float x, float y) {
  DrawTextureRec(game.spriteSheet, toRectangle(source), Vector2{x, y}, WHITE);
}
