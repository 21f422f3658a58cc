// OpenGL 3.3 on the Linux desktop.
#include "platform/shader_language.h"

bool shadersInGlslEs() { return false; }
