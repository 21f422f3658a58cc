// The game's icon at the freedesktop hicolor sizes, and at the two a web app's
// manifest names (192 and 512: a phone's home screen and its splash), cut
// from the finished sheet: every icon pixel is one pixel of the hedgehog's
// idle frame, enlarged by a whole factor (or, for the smallest, every second
// pixel of a close cut).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "raster.h"
#include "state/sprite_sheet.h"

namespace icons {

struct IconSize {
  int size;
  SpriteRect cut;  // a square of the sheet
};

inline constexpr std::array<IconSize, 8> sizes{{
    {16, sheet::iconHead},
    {32, sheet::iconHead},
    {48, sheet::iconBust},
    {64, sheet::iconWhole},
    {128, sheet::iconWhole},
    {256, sheet::iconWhole},
    {192, sheet::iconWhole},
    {512, sheet::iconWhole},
}};

struct Icon {
  int size;
  art::Raster picture;
};

// The icon's file in asset/icons/: "bramblebeat-16.png" and so on.
std::string fileName(int size);

// One icon per entry of `sizes`, in that order.
std::vector<Icon> build(const art::Raster& sheet);

}  // namespace icons
