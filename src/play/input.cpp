// Reading the two buttons once a frame, under the re-press guard and the cutoff.
#include "play/input.h"

#include "input/actions.h"
#include "state/game_state.h"

Press readPress(double t) {
  if (t > game.playEndTime - pressCutoffLead || t < game.lastPressTime + repressGuard) {
    return Press::None;
  }
  const bool lane0 = actionPressed(Action::Lane0);
  const bool lane1 = actionPressed(Action::Lane1);
  if (lane0 || lane1) {
    game.lastPressTime = t;
  }
  if (lane0) {
    return Press::Lane0;  // a lane-1 press in the same frame is dropped
  }
  return lane1 ? Press::Lane1 : Press::None;
}
