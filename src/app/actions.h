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

#include <cstddef>
#include <cstdint>

enum class Action : std::uint8_t {
  None,     // no action (zero, as GameState starts); no button's
  Lane0,    // Z, the left mouse button, the left half of the canvas touched; a pad's left half
  Lane1,    // X, the right mouse button, the right half touched; a pad's right half
  Tap,      // a calibration tap: Z, X, either mouse button, any touch, any pad button of a lane
  Up,       // Up, K; a pad's D-pad up or left stick pushed up
  Down,     // Down, J; a pad's D-pad down or left stick pushed down
  Confirm,  // Z, Space, Enter; a pad's bottom face button or Start
  Back,     // Escape; a pad's right face button
  Left,     // Left: a value down; a pad's D-pad left
  Right,    // Right: a value up; a pad's D-pad right
  Options,  // O: the title's Options
};

// The actions a button can make: all but None.
inline constexpr std::size_t actionCount = static_cast<std::size_t>(Action::Options);

// Whether the action's button went down this frame.
bool actionPressed(Action action);
// Whether one of the action's buttons is down now (a held value key repeats).
bool actionHeld(Action action);

// raylib's limits: the pads it numbers and the touches it reports at once.
inline constexpr int maxPads = 4;
inline constexpr std::size_t maxTouches = 10;

// Once a frame, before anything asks for an action: each connected pad's
// left stick and the touches that went down, so a stick held past its dead
// zone and a finger held on the screen count once.
void readInputFrame();
// Whether a touch went down this frame inside `area`, in canvas pixels.
bool touchedIn(Rectangle area);
