// Each action's buttons, asked in order.
#include "app/actions.h"

#include <raylib.h>

#include <array>

namespace {

enum class Device : std::uint8_t { Key, MouseButton };

// The code has meaning only together with its device, since raylib numbers keys and mouse buttons
// separately.
struct Button {
  Device device;
  int code;
};

// Tap fills all four slots; a longer row does not compile until this grows.
constexpr std::size_t maxButtons = 4;

// Slots from count on are zero-filled, which reads as Key with code 0, so count must match the
// buttons listed.
struct Binding {
  std::array<Button, maxButtons> buttons;
  std::uint8_t count;
};

constexpr Button key(int code) { return Button{Device::Key, code}; }
constexpr Button mouse(int code) { return Button{Device::MouseButton, code}; }

// Indexed by Action less one (None has no buttons). The order within each is the order of asking.
constexpr std::array<Binding, actionCount> bindings{{
    {{key(KEY_Z), mouse(MOUSE_BUTTON_LEFT)}, 2},                                         // Lane0
    {{key(KEY_X), mouse(MOUSE_BUTTON_RIGHT)}, 2},                                        // Lane1
    {{key(KEY_Z), key(KEY_X), mouse(MOUSE_BUTTON_LEFT), mouse(MOUSE_BUTTON_RIGHT)}, 4},  // Tap
    {{key(KEY_UP), key(KEY_K)}, 2},                                                      // Up
    {{key(KEY_DOWN), key(KEY_J)}, 2},                                                    // Down
    {{key(KEY_Z), key(KEY_SPACE), key(KEY_ENTER)}, 3},                                   // Confirm
    {{key(KEY_ESCAPE)}, 1},                                                              // Back
    {{key(KEY_LEFT)}, 1},                                                                // Left
    {{key(KEY_RIGHT)}, 1},                                                               // Right
    {{key(KEY_O)}, 1},                                                                   // Options
}};

bool wentDown(Button button) {
  return button.device == Device::Key ? IsKeyPressed(button.code) : IsMouseButtonPressed(button.code);
}

bool isDown(Button button) {
  return button.device == Device::Key ? IsKeyDown(button.code) : IsMouseButtonDown(button.code);
}

// Ask is wentDown or isDown. For Tap with only X down, Z answers false, X answers true and the
// mouse is not polled.
template <typename Ask>
bool anyButton(Action action, Ask ask) {
  // For None the index below would wrap from 0 - 1 to the largest size_t, far outside the table.
  if (action == Action::None) {
    return false;
  }
  // Lane0 (1) reads row 0 and Options (10) row 9, so rows must keep the enum's order.
  const Binding& binding = bindings[static_cast<std::size_t>(action) - 1];
  for (std::uint8_t i = 0; i < binding.count; ++i) {
    if (ask(binding.buttons[i])) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Each button has its own press: X going down while Z is held makes Tap true again.
bool actionPressed(Action action) { return anyButton(action, wentDown); }

bool actionHeld(Action action) { return anyButton(action, isDown); }
