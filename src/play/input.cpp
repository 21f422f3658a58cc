// Reading the two buttons once a frame, under the re-press guard and the cutoff.
#include "play/input.h"

#include <raylib.h>

#include "play/game_state.h"

Press readPress(double t) {
  if (t > pressCutoff || t < game.lastPressTime + repressGuard) {
    return Press::None;
  }
  bool lane0 = IsKeyPressed(KEY_Z);
  if (!lane0) {
    lane0 = IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
  }
  bool lane1 = IsKeyPressed(KEY_X);
  if (!lane1) {
    lane1 = IsMouseButtonPressed(MOUSE_BUTTON_RIGHT);
  }
  if (lane0 || lane1) {
    game.lastPressTime = t;
  }
  if (lane0) {
    return Press::Lane0;  // a lane-1 press in the same frame is dropped
  }
  return lane1 ? Press::Lane1 : Press::None;
}
