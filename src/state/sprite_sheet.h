// Every rectangle the game draws from asset/spritesheet.png. The asset generator
// paints into exactly these rectangles and the tests check them, so they live here once.
#pragma once

#include <cstdint>

struct SpriteRect {
  int x;
  int y;
  int width;
  int height;
};

// A strip of equally sized frames laid side by side, starting at (x, y).
struct SpriteStrip {
  int x;
  int y;
  int frameWidth;
  int frameHeight;
  int frames;

  [[nodiscard]] constexpr SpriteRect frame(int k) const {
    return SpriteRect{x + frameWidth * k, y, frameWidth, frameHeight};
  }
};

namespace sheet {

inline constexpr int minimumWidth = 756;
inline constexpr int minimumHeight = 583;

inline constexpr double animationFrameTime = 0.05;  // seconds per picture of every strip

// The character, 84 x 79, drawn at (90, 90) on the canvas.
inline constexpr int characterWidth = 84;
inline constexpr int characterHeight = 79;
inline constexpr SpriteStrip idle{0, 0, characterWidth, characterHeight, 1};
inline constexpr SpriteStrip ready0{84, 0, characterWidth, characterHeight, 3};
inline constexpr SpriteStrip ready1{336, 0, characterWidth, characterHeight, 3};
inline constexpr SpriteStrip passed0{588, 0, characterWidth, characterHeight, 1};
inline constexpr SpriteStrip passed1{672, 0, characterWidth, characterHeight, 1};
inline constexpr SpriteStrip hit0{0, 79, characterWidth, characterHeight, 5};
inline constexpr SpriteStrip whiff0{0, 158, characterWidth, characterHeight, 5};
inline constexpr SpriteStrip cross0{0, 237, characterWidth, characterHeight, 7};
// Hit1, Whiff1 and Cross1 share this one strip.
inline constexpr SpriteStrip lane1Reaction{0, 316, characterWidth, characterHeight, 9};

// Flying notes: lane 0 turns once over its 12 frames (30 degrees a frame),
// lane 1 flickers between two frames.
inline constexpr SpriteStrip noteLane0{420, 79, 16, 16, 12};
inline constexpr SpriteStrip noteLane1{420, 95, 25, 25, 2};
inline constexpr SpriteStrip burstLane0{420, 120, 48, 48, 3};
inline constexpr SpriteStrip burstLane1{420, 168, 48, 48, 3};

inline constexpr SpriteRect creditDevelopment{420, 216, 16, 16};
inline constexpr SpriteRect creditArt{436, 216, 16, 16};
inline constexpr SpriteRect creditAudio{452, 216, 16, 16};

// Frame 1 of the lane-0 note doubles as the menu pointer.
inline constexpr SpriteRect menuCursor = noteLane0.frame(1);

// Both pictures hang 8 rows above the canvas and cover all of it.
inline constexpr SpriteRect titlePicture{0, 395, 240, 188};
inline constexpr SpriteRect panelPicture{240, 395, 240, 188};
// The About and Options panels draw it here: it hangs above the canvas.
inline constexpr float panelPictureY = -8.0F;

// The bitmap font, read by LoadFontFromImage from the first printable character on.
inline constexpr SpriteRect fontRegion{642, 79, 114, 55};
inline constexpr int fontFirstCharacter = 32;

// The game's icon: squares cut from the idle frame. The window and the icons
// of 64 pixels and up show the whole hedgehog on its stump; the small sizes
// come closer, so that each is made of whole pixels of the art.
inline constexpr SpriteRect iconWhole{idle.x + 13, idle.y + 15, 64, 64};
inline constexpr SpriteRect iconBust{idle.x + 18, idle.y + 22, 48, 48};
inline constexpr SpriteRect iconHead{idle.x + 19, idle.y + 22, 32, 32};

}  // namespace sheet

// Where the character and the bursts stand on the 240 x 180 canvas.
inline constexpr int characterX = 90;
inline constexpr int characterY = 90;
inline constexpr int burstX = 62;
inline constexpr int burstY = 121;
