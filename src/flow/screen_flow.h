// How the screens follow each other: the only two ways the current screen
// changes. Every screen calls them; they sit below the screens so that none
// of them reaches into another.
#pragma once

#include "state/game_state.h"

// Makes `screen` current (its low three bits) and performs its entry action.
void setScreen(double now, ScreenId screen);
// setScreen, then the song started at `now` (every play field reset, the song
// clock's zero at `now`) or stopped and rewound.
void switchScreen(double now, ScreenId screen, bool startSong);
