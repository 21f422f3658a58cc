// Drawing the playfield.
#include "play/playfield.h"

#include "app/draw_sprite.h"
#include "play/game_state.h"

void drawIdleCharacter() {
  drawSprite(sheet::idle.frame(0), static_cast<float>(characterX), static_cast<float>(characterY));
}

void drawCharacter(double /*t*/) { drawIdleCharacter(); }
void drawNotes(double /*t*/) {}
void drawPopup(double /*t*/) {}
void endOfSong(double /*now*/, double /*t*/) {}
