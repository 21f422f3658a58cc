// The small pictures: the two kinds of note, their bursts and the credit icons.
#pragma once

#include "raster.h"

namespace sprites {

// A berry turned by 30 degrees times frame (one full turn over 12 frames).
art::Raster berry(int frame);
// A burr; the two frames flicker against each other.
art::Raster burr(int frame);

enum class BurstKind { Juice, Leaves };
// 48 x 48: what flies off a note smashed near the frame's top-right corner.
art::Raster burst(BurstKind kind, int frame);

// A pointed leaf with its midrib, stalk at base, pointing along angle (degrees).
void paintLeaf(art::Raster& r, art::Point base, double angle, double length, double width, bool pale);

art::Raster developmentIcon();
art::Raster artIcon();
art::Raster audioIcon();

}  // namespace sprites
