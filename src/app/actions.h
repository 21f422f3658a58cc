// The game's actions, and the one place where the player's buttons become
// them: every screen asks for actions, never for keys. An action counts in
// the frame in which one of its buttons goes down, never again while held.
// Its buttons are asked in a fixed order and the asking stops at the first
// one down, so a frame that does not ask polls nothing (the slide into play,
// the re-press guard) and two buttons of one action down together count once.
#pragma once

#include <cstddef>
#include <cstdint>

enum class Action : std::uint8_t {
  None,     // no action (zero, as GameState starts); no button's
  Lane0,    // Z, the left mouse button
  Lane1,    // X, the right mouse button
  Tap,      // a calibration tap: Z, X, either mouse button
  Up,       // Up, K
  Down,     // Down, J
  Confirm,  // Z, Space, Enter
  Back,     // Escape
  Left,     // Left: a value down
  Right,    // Right: a value up
  Options,  // O: the title's Options
};

// The actions a button can make: all but None.
inline constexpr std::size_t actionCount = static_cast<std::size_t>(Action::Options);

// Whether the action's button went down this frame.
bool actionPressed(Action action);
// Whether one of the action's buttons is down now (a held value key repeats).
bool actionHeld(Action action);
