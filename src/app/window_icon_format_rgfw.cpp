// The window icon's pixels for raylib's RGFW back ends (Windows, the browser).
#include <raylib.h>

#include "app/window_icon.h"

// RGFW takes 8-bit RGBA only and ignores any other format with a warning.
int windowIconPixelFormat() { return PIXELFORMAT_UNCOMPRESSED_R8G8B8A8; }
