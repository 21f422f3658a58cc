// The title screen: picture, menu, pointer, version label and the Options hint; also drawn,
// shifted by titleOffset, while it slides away into play.
#pragma once

#include <cstdint>

#include "state/game_state.h"

inline constexpr int gameVersion = 1;

// The title side of a frame on Title or EnterPlay, dt after the last: the
// transition's offset, the About or Options panel when open, otherwise the menu.
void titleSide(double dt, double now);

// The menu step, with the Options key's hint; keys are read only when the
// frame began on Title. Every y is moved by titleOffset.
void titleStep(double now, std::int16_t titleOffset, ScreenId screenAtStart);
