#include "title/enter_play.h"

std::int16_t titleOffsetAt(double /*elapsed*/) { return 0; }
std::int16_t enterPlayStep(double /*now*/) { return 0; }
