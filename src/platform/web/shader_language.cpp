// The browser draws with WebGL 2, which takes the GLSL ES 3.00 texts.
#include "platform/shader_language.h"

bool shadersInGlslEs() { return true; }
