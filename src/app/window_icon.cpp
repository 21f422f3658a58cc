// Cutting the icon from the sheet and handing it to the window.
#include "app/window_icon.h"

#include <raylib.h>

#include "drawing/draw_sprite.h"
#include "platform/window_icon_format.h"
#include "state/game_state.h"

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
  ImageFormat(&icon, windowIconPixelFormat());
  SetWindowIcon(icon);
  UnloadImage(icon);
}
