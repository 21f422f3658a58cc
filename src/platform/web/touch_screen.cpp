// The browser says whether its device has touch points.
#include "platform/touch_screen.h"

#include "platform/web_page.h"

bool deviceHasTouchScreen() { return bramblebeatHasTouchScreen() != 0; }
