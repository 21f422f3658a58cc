// The pointer and the entries of a menu, and where a finger chooses an entry,
// shared by the title's menu, the panels and the results.
#include "drawing/menu_list.h"

#include "drawing/draw_sprite.h"
#include "input/actions.h"
#include "state/canvas.h"
#include "state/sprite_sheet.h"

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

Rectangle entryRow(const PlacedText& entry, int rowHeight, std::int16_t offset) {
  const float top = slideY(entry.y, offset) + (fontSize - static_cast<float>(rowHeight)) / 2.0F;
  return Rectangle{0.0F, top, static_cast<float>(canvasWidth), static_cast<float>(rowHeight)};
}

std::optional<std::uint8_t> touchedEntry(std::span<const PlacedText> entries, int rowHeight, std::int16_t offset) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (touchedIn(entryRow(entries[i], rowHeight, offset))) {
      return static_cast<std::uint8_t>(i);
    }
  }
  return std::nullopt;
}
