// The game's bitmap font: a bold 8-pixel face drawn here glyph by glyph and laid
// out in the sheet the way raylib's LoadFontFromImage scans an image font.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "raster.h"
#include "state/sprite_sheet.h"

namespace font {

inline constexpr int glyphHeight = 8;
inline constexpr char firstCharacter = ' ';
inline constexpr char lastCharacter = '~';

struct Glyph {
  char character;
  int width;
  std::vector<std::string> rows;  // glyphHeight rows of width characters, '#' for ink
};

// Every glyph from the space to the tilde, in character order.
const std::vector<Glyph>& glyphs();

int glyphWidth(char c);
// What raylib's MeasureTextEx gives at size 8, spacing 1: advances plus one pixel between glyphs.
int measure(std::string_view text);

// Paints the key colour, the glyph rows and their two tones into the font region.
// Throws std::runtime_error when the glyphs do not fit.
void paintFontRegion(art::Raster& sheet, SpriteRect region);

// Text drawn with the glyph pattern in one colour (used for the logo and previews).
art::Mask textMask(int width, int height, std::string_view text, int x, int y, int scale);

inline constexpr art::Rgba keyColour{255, 0, 255, 255};
inline constexpr art::Rgba lightInk{255, 0, 0, 255};
inline constexpr art::Rgba baseInk{0, 255, 0, 255};
// Rows above this one are drawn in the lighter of the two tones.
inline constexpr int lightRows = 4;

}  // namespace font
