// Text drawing shared by every screen: the bitmap font at size 8, spacing 1,
// with a one-pixel drop shadow, flat or in the font's two tones; and the text palette.
#pragma once

#include <raylib.h>
#include <array>

inline constexpr float fontSize = 8.0F;
inline constexpr float fontSpacing = 1.0F;

inline constexpr Color textColor{107, 94, 94, 255};
inline constexpr Color highlightColor{145, 85, 85, 255};
// A list's entry that cannot be chosen: the text colour faded toward the paper.
inline constexpr Color greyedColor{172, 160, 154, 255};
// Differs from textColor in red as well as alpha.
inline constexpr Color shadowColor{106, 94, 94, 48};
inline constexpr Color popupShadowColor{106, 94, 94, 127};

inline constexpr Color perfectColor{109, 226, 109, 255};
inline constexpr Color goodColor{215, 213, 101, 255};
inline constexpr Color badColor{227, 106, 106, 255};
inline constexpr Color missColor{200, 200, 200, 255};

// Indexed Perfect, Good, Bad, Miss: the pop-up and the results figures share it.
inline constexpr std::array<Color, 4> gradeColors{perfectColor, goodColor, badColor, missColor};

// A text at a fixed place on the canvas: the top-left corner of its first letter.
struct PlacedText {
  const char* text;
  int x;
  int y;
};

void drawShadowedText(const char* text, Vector2 position, Color color);
void drawTwoToneText(const char* text, Vector2 position, Color color, Color shadow);

// Left edge that centres a text of whole-pixel width w on the canvas; an odd
// width sits half a pixel right of the centre column.
constexpr int centredX(int width) { return 120 - width / 2; }
