#include "title/title_screen.h"

void titleSide(double /*now*/) {}
void titleStep(double /*now*/, std::int16_t /*titleOffset*/, ScreenId /*screenAtStart*/) {}
