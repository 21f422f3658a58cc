// The two full-screen pictures, 240 x 188 each. They hang 8 rows above the
// canvas, so canvas row y is picture row y + 8.
#pragma once

#include "raster.h"

namespace pictures {

inline constexpr int width = 240;
inline constexpr int height = 188;
inline constexpr int hiddenRows = 8;

// The title: logo, the drummer by its stump, a sign for the menu words and a
// path for the version label. `drummer` is the idle frame of the character.
art::Raster title(const art::Raster& drummer);

// The board used by the About panel and the results: parchment in a bramble frame.
art::Raster panel();

}  // namespace pictures
