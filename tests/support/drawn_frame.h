// A frame's drawing in a form that reads well in a failure message: every
// sprite and every opaque text face in drawing order. Shadows are left out; a
// face drawn without the mask shader is marked, since menu and panel texts are flat.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "state/game_state.h"
#include "support/raylib_stub.h"

inline std::vector<std::string> drawnFrame() {
  std::vector<std::string> result;
  std::array<char, 128> line{};
  for (const StubCall& c : stub.calls) {
    if (c.name == "DrawTextureRec") {
      std::snprintf(line.data(), line.size(), "sprite %g,%g at %g,%g", c.args[1], c.args[2], c.args[5], c.args[6]);
      result.emplace_back(line.data());
    } else if (c.name == "DrawTextEx" && c.args[8] == 255) {
      const bool highlighted = c.args[5] == 145 && c.args[6] == 85 && c.args[7] == 85;
      const bool plain = c.args[5] == 107 && c.args[6] == 94 && c.args[7] == 94;
      const bool greyed = c.args[5] == 172 && c.args[6] == 160 && c.args[7] == 154;
      std::snprintf(line.data(), line.size(), "\"%s\" at %g,%g %s%s", c.text.c_str(), c.args[1], c.args[2],
                    highlighted ? "highlight"
                    : plain     ? "text"
                    : greyed    ? "greyed"
                                : "other colour",
                    c.shader == game.maskShader.id ? "" : " unmasked");
      result.emplace_back(line.data());
    }
  }
  return result;
}
