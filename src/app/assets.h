// The assets, the click track made at start-up among them: loaded once before
// the first frame, released once at shutdown.
#pragma once

#include <raylib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

// The shaders' texts are their version line and a body. The desktop compiles
// GLSL 330; the browser's WebGL 2 compiles GLSL ES 3.00 only and is asked for
// full float precision, as the desktop has anyway. The bodies are shared, so
// the arithmetic is the same line for line.
inline constexpr char desktopShaderHead[] = "#version 330\n";
inline constexpr char webShaderHead[] = "#version 300 es\nprecision highp float;\n";

// Draws with the tint's colour and the texel's coverage: flat text and shadows.
inline constexpr char maskShaderBody[] =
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
inline constexpr char twoToneShaderBody[] =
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

// Two zero-terminated texts joined into one at compile time.
template <std::size_t N, std::size_t M>
constexpr std::array<char, N + M - 1> joinText(const char (&head)[N], const char (&body)[M]) {
  std::array<char, N + M - 1> text{};
  std::copy_n(head, N - 1, text.begin());
  std::copy_n(body, M, text.begin() + N - 1);
  return text;
}

inline constexpr auto maskShaderText = joinText(desktopShaderHead, maskShaderBody);
inline constexpr auto twoToneShaderText = joinText(desktopShaderHead, twoToneShaderBody);
inline constexpr auto maskShaderTextEs = joinText(webShaderHead, maskShaderBody);
inline constexpr auto twoToneShaderTextEs = joinText(webShaderHead, twoToneShaderBody);
inline constexpr const char* maskShaderSource = maskShaderText.data();
inline constexpr const char* twoToneShaderSource = twoToneShaderText.data();
inline constexpr const char* maskShaderSourceEs = maskShaderTextEs.data();
inline constexpr const char* twoToneShaderSourceEs = twoToneShaderTextEs.data();

void loadAssets();
void unloadAssets();

// raylib's LoadFontFromImage gathers its glyphs in fixed arrays of 256
// (MAX_GLYPHS_FROM_IMAGE): an image that yields more would run past them.
inline constexpr int fontGlyphLimit = 256;

// How many glyphs LoadFontFromImage cuts from an image of these pixels (rows
// top down) with `key` around the glyphs, found by scanning them as it does.
// Nothing when the top row is not all key colour: raylib then gives its own
// font. 0 when no glyph follows (as when every pixel is the key colour),
// where raylib would make a font of none, which it and its text calls read past.
std::optional<int> fontImageGlyphs(const Color* pixels, int width, int height, Color key);
