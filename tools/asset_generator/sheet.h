// Puts every picture into its rectangle of the sprite sheet.
#pragma once

#include "raster.h"

namespace sheet_art {

inline constexpr int sheetWidth = 756;
inline constexpr int sheetHeight = 583;

art::Raster buildSheet();

}  // namespace sheet_art
