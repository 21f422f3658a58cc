// The sheet's colours. They are picked to sit with the game's fixed ones: the
// meadow green the play field is cleared to, the grey-brown text and its reds.
#pragma once

#include "raster.h"

namespace palette {

using art::rgb;

inline constexpr art::Rgba outline = rgb(52, 36, 44);
inline constexpr art::Rgba ink = rgb(74, 52, 58);

// Hedgehog: quills, face and belly, nose and eyes.
inline constexpr art::Rgba quillDark = rgb(92, 62, 58);
inline constexpr art::Rgba quill = rgb(128, 88, 70);
inline constexpr art::Rgba quillLight = rgb(176, 130, 94);
inline constexpr art::Rgba quillTip = rgb(214, 184, 140);
inline constexpr art::Rgba fur = rgb(236, 208, 160);
inline constexpr art::Rgba furShade = rgb(204, 166, 122);
inline constexpr art::Rgba furLight = rgb(250, 236, 200);
inline constexpr art::Rgba blush = rgb(232, 140, 130);
inline constexpr art::Rgba white = rgb(252, 248, 232);

// Wood: drumsticks, the stump, signs and boards.
inline constexpr art::Rgba wood = rgb(168, 118, 72);
inline constexpr art::Rgba woodShade = rgb(120, 82, 56);
inline constexpr art::Rgba woodLight = rgb(212, 164, 104);
inline constexpr art::Rgba bark = rgb(110, 80, 62);
inline constexpr art::Rgba barkShade = rgb(82, 58, 50);
inline constexpr art::Rgba barkLight = rgb(146, 108, 78);
inline constexpr art::Rgba ring = rgb(222, 186, 128);
inline constexpr art::Rgba ringShade = rgb(190, 148, 96);

// Leaves and grass, stepped around the play field's (162, 183, 99).
inline constexpr art::Rgba leafDeep = rgb(46, 78, 52);
inline constexpr art::Rgba leafDark = rgb(70, 108, 58);
inline constexpr art::Rgba leaf = rgb(106, 146, 66);
inline constexpr art::Rgba leafLight = rgb(150, 182, 84);
inline constexpr art::Rgba leafPale = rgb(196, 212, 120);
inline constexpr art::Rgba meadow = rgb(162, 183, 99);

// Bramble canes.
inline constexpr art::Rgba cane = rgb(132, 66, 80);
inline constexpr art::Rgba caneShade = rgb(92, 46, 62);
inline constexpr art::Rgba caneLight = rgb(176, 104, 108);

// Berries (lane 0) and their juice.
inline constexpr art::Rgba berryDark = rgb(120, 30, 62);
inline constexpr art::Rgba berry = rgb(186, 46, 76);
inline constexpr art::Rgba berryLight = rgb(232, 96, 110);
inline constexpr art::Rgba berryShine = rgb(255, 200, 200);
inline constexpr art::Rgba blackberry = rgb(78, 40, 86);
inline constexpr art::Rgba blackberryLight = rgb(126, 76, 140);

// Burrs (lane 1).
inline constexpr art::Rgba burrDark = rgb(104, 80, 40);
inline constexpr art::Rgba burr = rgb(156, 124, 60);
inline constexpr art::Rgba burrLight = rgb(204, 174, 92);
inline constexpr art::Rgba burrSpike = rgb(226, 204, 128);

// Parchment and sky.
inline constexpr art::Rgba paper = rgb(236, 214, 196);
inline constexpr art::Rgba paperShade = rgb(216, 188, 170);
inline constexpr art::Rgba paperEdge = rgb(186, 150, 134);
inline constexpr art::Rgba skyHigh = rgb(238, 232, 186);
inline constexpr art::Rgba skyMid = rgb(222, 226, 164);
inline constexpr art::Rgba skyLow = rgb(204, 218, 142);
inline constexpr art::Rgba hillFar = rgb(182, 202, 118);
inline constexpr art::Rgba hillNear = rgb(146, 174, 92);

// Effects.
inline constexpr art::Rgba spark = rgb(255, 246, 196);
inline constexpr art::Rgba sparkGold = rgb(246, 206, 98);
inline constexpr art::Rgba dust = rgb(214, 200, 160);
// A puff of dust is soft: a pale parchment shadow and a bark outline, lighter than the usual ink.
inline constexpr art::Rgba dustShade = paperEdge;
inline constexpr art::Rgba dustOutline = barkShade;
inline constexpr art::Rgba sweat = rgb(170, 216, 236);
inline constexpr art::Rgba alarm = rgb(214, 60, 60);
inline constexpr art::Rgba blossom = rgb(250, 238, 240);
inline constexpr art::Rgba blossomShade = rgb(228, 196, 210);

}  // namespace palette
