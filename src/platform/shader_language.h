// Which text of a shader the platform's OpenGL takes: GLSL 330 on the desktop,
// GLSL ES 3.00 where the game draws with WebGL 2 (the browser).
#pragma once

bool shadersInGlslEs();
