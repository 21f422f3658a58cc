// The actions every menu shares: up, down and confirm, and the highlight they move.
#pragma once

#include <cstdint>

#include "input/actions.h"

// A menu frame's actions, asked up, down, confirm.
struct MenuActions {
  bool up;
  bool down;
  bool confirm;
};

inline MenuActions readMenuActions() {
  const bool up = actionPressed(Action::Up);
  const bool down = actionPressed(Action::Down);
  const bool confirm = actionPressed(Action::Confirm);
  return MenuActions{up, down, confirm};
}

// The highlight after the actions, among `count` entries: a confirm holds it
// still, up and down together cancel out, and either end wraps to the other.
constexpr std::uint8_t movedSelection(std::uint8_t selection, MenuActions keys, std::uint8_t count) {
  if (keys.confirm || keys.up == keys.down) {
    return selection;
  }
  const auto last = static_cast<std::uint8_t>(count - 1);
  if (keys.up) {
    return selection == 0 ? last : static_cast<std::uint8_t>(selection - 1);
  }
  return selection == last ? 0 : static_cast<std::uint8_t>(selection + 1);
}
