// The eight assets: loaded once before the first frame, released once at shutdown.
#pragma once

// Draws with the tint's colour and the texel's coverage: flat text and shadows.
inline constexpr const char* maskShaderSource =
    "#version 330\n"
    "\n"
    "in vec2 fragTexCoord;\n"
    "in vec4 fragColor;\n"
    "\n"
    "uniform sampler2D texture0;\n"
    "uniform vec4 colDiffuse;\n"
    "\n"
    "out vec4 finalColor;\n"
    "\n"
    "void main() {\n"
    "    vec4 texelColor = texture(texture0, fragTexCoord);\n"
    "    finalColor = vec4(fragColor.rgb, fragColor.a * texelColor.a);\n"
    "}";

// Red ink becomes the tint lightened 20 % toward white, green ink the tint itself.
inline constexpr const char* twoToneShaderSource =
    "#version 330\n"
    "\n"
    "in vec2 fragTexCoord;\n"
    "in vec4 fragColor;\n"
    "\n"
    "uniform sampler2D texture0;\n"
    "uniform vec4 colDiffuse;\n"
    "\n"
    "out vec4 finalColor;\n"
    "\n"
    "void main() {\n"
    "    vec4 texelColor = texture(texture0, fragTexCoord);\n"
    "    finalColor =\n"
    "        texelColor.r * vec4(mix(fragColor.rgb, vec3(1.0f), 0.2f), fragColor.a) +\n"
    "        texelColor.g * fragColor;\n"
    "}";

void loadAssets();
void unloadAssets();
