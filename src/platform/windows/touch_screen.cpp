// The desktop's raylib cannot say whether a touch screen is attached: the
// first touch it reports tells.
#include "platform/touch_screen.h"

bool deviceHasTouchScreen() { return false; }
