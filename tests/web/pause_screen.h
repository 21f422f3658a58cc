// The pause of a play as the browser tests see it on the game's canvas: the
// panel over the frozen playfield with its pointer by an entry, the count
// before the song goes on, the pause mark in the top-right corner where the
// device has a touch screen, and the character's picture. Placed as the
// player sees them, in canvas pixels.
#pragma once

#include <string>

#include "harness/image.h"

namespace web {

// The count that puts the song back on its clock: "3", "2", "1", 1.5 s in all.
inline constexpr double pauseCountSeconds = 1.5;

// The panel's entries (Resume, Retry, Quit): the middle of each one's row,
// where a finger chooses it.
inline constexpr int pauseEntryX = 110;
inline constexpr int pauseEntryRowY[3] = {84, 96, 108};
// The pause mark's corner, (208..240, 0..24): its middle.
inline constexpr int pauseMarkX = 224;
inline constexpr int pauseMarkY = 12;

// The panel at rest: its paper picture, the heading "Paused" and the pointer
// by entry `selection` (0 Resume, 1 Retry, 2 Quit).
bool pausePanelShown(const e2e::RgbImage& canvas, int selection);
// The count's digit as it shows ("3", "2", "1"), or "" when none does.
std::string pauseCountShown(const e2e::RgbImage& canvas);
// The mark "||" in the canvas's top-right corner.
bool pauseMarkShown(const e2e::RgbImage& canvas);
// The strip whose picture the character shows at its place ("idle", "ready0",
// "lane1", ...: the harness's names), or "" when none shows whole.
std::string characterShown(const e2e::RgbImage& canvas);

}  // namespace web
