// The About panel: its picture, the credit icons, the pointer against "Return"
// and the credit texts, all at fixed positions; the panel does not slide.
#include "title/about_panel.h"

#include <array>

#include "drawing/draw_sprite.h"
#include "drawing/menu_list.h"
#include "drawing/text.h"
#include "input/menu_actions.h"
#include "state/game_state.h"
#include "state/sprite_sheet.h"

namespace {

struct PlacedSprite {
  SpriteRect source;
  int x;
  int y;
};

// Each icon stands 20 pixels left of its name and 4 above it; the pointer is
// placed against "Return" as the menu places it against its highlighted entry.
constexpr std::array<PlacedSprite, 4> sprites{{
    {sheet::creditDevelopment, 67, 22},
    {sheet::creditArt, 81, 50},
    {sheet::creditAudio, 44, 78},
    {sheet::menuCursor, 81, 152},
}};

// Fixed positions, top to bottom: nothing is centred at run time.
constexpr std::array<PlacedText, 10> texts{{
    {"Development", 84, 16},
    {"Kelvane", 87, 26},
    {"Art", 111, 44},
    {"Tovrel", 101, 54},
    {"Audio", 105, 72},
    {"Halvix", 64, 82},
    {"Inspired by:", 84, 100},
    {"Cadenzor", 19, 110},
    {"Made for:", 93, 128},
    {"Orrindale", 59, 138},
}};
// Last, highlighted: the only entry the panel has.
constexpr PlacedText returnText{"Return", 99, 156};
// The rows from below the last credit to the bottom edge.
constexpr int returnRowHeight = 12;

}  // namespace

void aboutStep() {
  drawSprite(sheet::panelPicture, 0.0F, sheet::panelPictureY);
  const bool close = actionPressed(Action::Confirm) || touchedIn(entryRow(returnText, returnRowHeight, 0));
  for (const PlacedSprite& sprite : sprites) {
    drawSprite(sprite.source, static_cast<float>(sprite.x), static_cast<float>(sprite.y));
  }
  for (const PlacedText& line : texts) {
    drawShadowedText(line.text, Vector2{static_cast<float>(line.x), static_cast<float>(line.y)}, textColor);
  }
  drawShadowedText(returnText.text, Vector2{static_cast<float>(returnText.x), static_cast<float>(returnText.y)},
                   highlightColor);
  // The closing frame is still a panel frame; the menu comes back with Start highlighted.
  if (close) {
    game.aboutOpen = false;
    game.menuSelection = 0;
  }
}
