// The fixed 240 x 180 canvas that every screen draws into, and its clear colour.
#pragma once

#include <raylib.h>

inline constexpr unsigned canvasWidth = 240;
inline constexpr unsigned canvasHeight = 180;
inline constexpr Color canvasClearColor{162, 183, 99, 255};
