// Cutting the icon from the sheet and handing it to the window.
#include "app/window_icon.h"

#include <raylib.h>

#include "app/draw_sprite.h"
#include "play/game_state.h"

namespace {

constexpr SpriteRect iconCut = sheet::iconWhole;

// A missing or unreadable sheet loads as an empty image; cutting from it would
// read past its pixels.
bool sheetHoldsIcon(const Image& sheetImage) {
  return sheetImage.width >= iconCut.x + iconCut.width && sheetImage.height >= iconCut.y + iconCut.height;
}

}  // namespace

void showWindowIcon() {
  if (!sheetHoldsIcon(game.spriteSheetImage)) {
    return;
  }
  Image icon = ImageFromImage(game.spriteSheetImage, toRectangle(iconCut));
  // raylib's SDL back end hands 32-bit pixels to SDL as native-endian words,
  // which swaps the channels on little-endian machines; 16-bit pixels arrive
  // intact (the art's alpha is all or nothing, so one alpha bit keeps it).
  ImageFormat(&icon, PIXELFORMAT_UNCOMPRESSED_R5G5B5A1);
  SetWindowIcon(icon);
  UnloadImage(icon);
}
