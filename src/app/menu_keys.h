// The keys every menu shares. Keys are read with IsKeyPressed only: a key counts
// in the frame it goes down and never again while held.
#pragma once

#include <raylib.h>

// Z, Space or Enter, asked in that order, stopping at the first pressed.
inline bool confirmKeyPressed() { return IsKeyPressed(KEY_Z) || IsKeyPressed(KEY_SPACE) || IsKeyPressed(KEY_ENTER); }
