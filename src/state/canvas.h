// The fixed 240 x 180 canvas that every screen draws into, its clear colour,
// and where it is shown on a window (the loop draws it there, input maps touches back).
#pragma once

#include <raylib.h>

#include <algorithm>

inline constexpr unsigned canvasWidth = 240;
inline constexpr unsigned canvasHeight = 180;
inline constexpr Color canvasClearColor{162, 183, 99, 255};

// Where the canvas goes in a window of w x h: the largest whole scale that
// fits, centred, all in unsigned integers before the conversion to floats.
inline Rectangle presentationRect(unsigned w, unsigned h) {
  const unsigned scale = std::min(w / canvasWidth, h / canvasHeight);
  const unsigned x = (w - canvasWidth * scale) / 2;
  const unsigned y = (h - canvasHeight * scale) / 2;
  return Rectangle{static_cast<float>(x), static_cast<float>(y), static_cast<float>(canvasWidth * scale),
                   static_cast<float>(canvasHeight * scale)};
}
