// The game's actions: what every screen asks for, by name. Which buttons,
// keys, pad controls and touches make each is input's concern (input/actions.cpp).
#pragma once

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
  Pause,    // Escape, P; a pad's Start or Back/Select: the play's pause
  Resume,   // Escape, P; a pad's right face button: back to the play from its pause
  Timing,   // T; a pad's D-pad right: the results' timing view, opened and closed
  Accept,   // Z, Enter; a pad's bottom face button: the timing view's offer taken
};

// The actions a button can make: all but None.
inline constexpr std::size_t actionCount = static_cast<std::size_t>(Action::Accept);
