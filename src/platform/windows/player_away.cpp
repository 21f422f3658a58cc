// The player taken away on Windows (RGFW): raylib's window flags, which our
// Windows patch makes follow the window's activation and its restoring.
#include "platform/player_away.h"

#include <raylib.h>

bool playerAway() { return !IsWindowFocused() || IsWindowMinimized(); }
