// The window icon's pixels for raylib's RGFW back end on Windows.
#include <raylib.h>

#include "platform/window_icon_format.h"

// RGFW takes 8-bit RGBA only and ignores any other format with a warning.
int windowIconPixelFormat() { return PIXELFORMAT_UNCOMPRESSED_R8G8B8A8; }
