// The pointer and the entries of a menu, shared by the title's menu and the Options panel.
#include "title/menu_list.h"

#include "app/draw_sprite.h"
#include "app/sprite_sheet.h"

namespace {

// The highlighted entry leans toward the pointer, which sits to its left and a
// little higher.
constexpr int highlightShift = 2;
constexpr int cursorGap = 18;
constexpr int cursorRise = 4;

}  // namespace

void drawMenuPointer(const PlacedText& highlighted, std::int16_t offset) {
  drawSprite(sheet::menuCursor, static_cast<float>(highlighted.x - highlightShift - cursorGap),
             slideY(highlighted.y - cursorRise, offset));
}

void drawMenuEntry(const PlacedText& entry, bool isHighlighted, std::int16_t offset) {
  const int x = isHighlighted ? entry.x - highlightShift : entry.x;
  drawShadowedText(entry.text, Vector2{static_cast<float>(x), slideY(entry.y, offset)},
                   isHighlighted ? highlightColor : textColor);
}
