// Windows' OpenGL 3.3 context takes the GLSL 330 texts.
#include "platform/shader_language.h"

bool shadersInGlslEs() { return false; }
