// The player taken away on Windows (RGFW): raylib's window flags. The loop
// waits for events while the window is minimised, after the frame that sees it.
#include "platform/player_away.h"

#include <raylib.h>

bool playerAway() { return !IsWindowFocused() || IsWindowMinimized(); }
