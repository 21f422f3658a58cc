// WebGL 2 in the browser.
#include "platform/shader_language.h"

bool shadersInGlslEs() { return true; }
