// The two text routines. Each leaves the default shader active, so sprites drawn
// after a text are not shaded.
#include "drawing/text.h"

#include <raymath.h>

#include "state/game_state.h"

void drawShadowedText(const char* text, Vector2 position, Color color) {
  BeginShaderMode(game.maskShader);
  DrawTextEx(game.pixelFont, text, Vector2Add(position, Vector2One()), fontSize, fontSpacing, shadowColor);
  DrawTextEx(game.pixelFont, text, position, fontSize, fontSpacing, color);
  EndShaderMode();
}

void drawTwoToneText(const char* text, Vector2 position, Color color, Color shadow) {
  BeginShaderMode(game.maskShader);
  DrawTextEx(game.pixelFont, text, Vector2Add(position, Vector2One()), fontSize, fontSpacing, shadow);
  EndShaderMode();
  BeginShaderMode(game.twoToneShader);
  DrawTextEx(game.pixelFont, text, position, fontSize, fontSpacing, color);
  EndShaderMode();
}
