// The window icon's pixels for raylib's SDL back end (the Linux desktop).
#include <raylib.h>

#include "platform/window_icon_format.h"

// The SDL back end hands 32-bit pixels to SDL as native-endian words, which
// swaps the channels on little-endian machines; 16-bit pixels arrive intact
// (the art's alpha is all or nothing, so one alpha bit keeps it).
int windowIconPixelFormat() { return PIXELFORMAT_UNCOMPRESSED_R5G5B5A1; }
