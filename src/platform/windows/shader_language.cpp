// OpenGL 3.3 on Windows.
#include "platform/shader_language.h"

bool shadersInGlslEs() { return false; }
