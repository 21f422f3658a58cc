#include "title/about_panel.h"

void aboutStep() {}
