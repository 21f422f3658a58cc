// The keys every menu shares. Keys are read with IsKeyPressed only: a key counts
// in the frame it goes down and never again while held.
#pragma once

#include <raylib.h>

#include <cstdint>

// Z, Space or Enter, asked in that order, stopping at the first pressed.
inline bool confirmKeyPressed() { return IsKeyPressed(KEY_Z) || IsKeyPressed(KEY_SPACE) || IsKeyPressed(KEY_ENTER); }

// Escape: back out of a panel.
inline bool backKeyPressed() { return IsKeyPressed(KEY_ESCAPE); }

// A menu frame's keys: up (Up or K), down (Down or J) and confirm.
struct MenuKeys {
  bool up;
  bool down;
  bool confirm;
};

inline MenuKeys readMenuKeys() {
  const bool up = IsKeyPressed(KEY_UP) || IsKeyPressed(KEY_K);
  const bool down = IsKeyPressed(KEY_DOWN) || IsKeyPressed(KEY_J);
  const bool confirm = confirmKeyPressed();
  return MenuKeys{up, down, confirm};
}

// The highlight after the keys, among `count` entries: a confirm holds it
// still, up and down together cancel out, and either end wraps to the other.
constexpr std::uint8_t movedSelection(std::uint8_t selection, MenuKeys keys, std::uint8_t count) {
  if (keys.confirm || keys.up == keys.down) {
    return selection;
  }
  const auto last = static_cast<std::uint8_t>(count - 1);
  if (keys.up) {
    return selection == 0 ? last : static_cast<std::uint8_t>(selection - 1);
  }
  return selection == last ? 0 : static_cast<std::uint8_t>(selection + 1);
}
