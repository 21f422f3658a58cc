// The title screen: picture, menu, pointer and version label; also drawn,
// shifted by titleOffset, while it slides away into play.
#pragma once

#include <cstdint>

#include "play/game_state.h"

inline constexpr int gameVersion = 1;

// The title side of a frame on Title or EnterPlay: the transition's offset,
// the About panel when open, otherwise the menu.
void titleSide(double now);

// The menu step; keys are read only when the frame began on Title. Every y is
// moved by titleOffset.
void titleStep(double now, std::int16_t titleOffset, ScreenId screenAtStart);
