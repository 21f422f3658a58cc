// The game's actions, and the one place where the player's buttons become
// them: every screen asks for actions, never for keys. An action counts in
// the frame in which one of its buttons goes down, never again while held.
// Its buttons are asked in a fixed order and the asking stops at the first
// one down, so a frame that does not ask polls nothing (the slide into play,
// the re-press guard) and two buttons of one action down together count once.
// Pads are asked only while connected and touches only while down, so a game
// played on keys and mouse polls exactly what it always did.
#pragma once

#include <raylib.h>

#include "state/action.h"

// Whether the action's button went down this frame.
bool actionPressed(Action action);
// Whether one of the action's buttons is down now (a held value key repeats).
bool actionHeld(Action action);

// Once a frame, before anything asks for an action: whether the player was
// taken away (the platform's word), each connected pad's left stick and the
// touches that went down, so a stick held past its dead zone and a finger
// held on the screen count once.
void readInputFrame();
// Whether a touch went down this frame inside `area`, in canvas pixels.
bool touchedIn(Rectangle area);
// The same, and those touches are taken: nothing asked after this frame sees
// them (a touch on the pause mark is no lane press).
bool takeTouchesIn(Rectangle area);
