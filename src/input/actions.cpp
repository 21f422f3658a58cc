// The bindings table of every action's buttons, asking them in order, and
// the pads' sticks and the touches read once a frame.
#include "input/actions.h"

#include <raylib.h>

#include <algorithm>
#include <array>
#include <initializer_list>

#include "platform/player_away.h"
#include "state/canvas.h"
#include "state/game_state.h"

namespace {

// A stick counts as pushed once past the outer edge and as let go only back
// inside the inner one, so a thumb resting near the edge does not flutter.
constexpr float stickPushedAt = 0.5F;
constexpr float stickReleasedAt = 0.3F;
constexpr std::int8_t stickUp = -1;  // raylib's stick y grows downward
constexpr std::int8_t stickDown = 1;

// Touch zones, by the canvas column a touch lands in: the lanes split the
// canvas at its centre, whatever the height (a thumb may rest below the picture).
enum TouchZone : std::uint8_t { LeftHalf, RightHalf, Anywhere };

enum class Device : std::uint8_t { Key, MouseButton, Touch, PadButton, Stick };

struct Button {
  Device device;
  int code;
};

constexpr std::size_t maxButtons = 17;  // the calibration tap's

struct Binding {
  std::array<Button, maxButtons> buttons;
  std::uint8_t count;
};

constexpr Button key(int code) { return Button{Device::Key, code}; }
constexpr Button mouse(int code) { return Button{Device::MouseButton, code}; }
constexpr Button touch(TouchZone zone) { return Button{Device::Touch, zone}; }
constexpr Button pad(GamepadButton code) { return Button{Device::PadButton, code}; }
constexpr Button stick(std::int8_t direction) { return Button{Device::Stick, direction}; }

using Buttons = std::initializer_list<Button>;

// The pad's halves: the D-pad, shoulder and trigger on the left; the four face
// buttons, shoulder and trigger on the right.
constexpr Buttons padLeftHalf{pad(GAMEPAD_BUTTON_LEFT_FACE_UP),   pad(GAMEPAD_BUTTON_LEFT_FACE_RIGHT),
                              pad(GAMEPAD_BUTTON_LEFT_FACE_DOWN), pad(GAMEPAD_BUTTON_LEFT_FACE_LEFT),
                              pad(GAMEPAD_BUTTON_LEFT_TRIGGER_1), pad(GAMEPAD_BUTTON_LEFT_TRIGGER_2)};
constexpr Buttons padRightHalf{pad(GAMEPAD_BUTTON_RIGHT_FACE_UP),   pad(GAMEPAD_BUTTON_RIGHT_FACE_RIGHT),
                               pad(GAMEPAD_BUTTON_RIGHT_FACE_DOWN), pad(GAMEPAD_BUTTON_RIGHT_FACE_LEFT),
                               pad(GAMEPAD_BUTTON_RIGHT_TRIGGER_1), pad(GAMEPAD_BUTTON_RIGHT_TRIGGER_2)};

// Keys and mouse first, in the order the game has always asked them; then
// touches, which poll nothing while no finger is down; then pads, asked only
// while connected.
constexpr Binding bind(std::initializer_list<Buttons> groups) {
  Binding binding{};
  for (const Buttons& group : groups) {
    for (const Button& button : group) {
      binding.buttons.at(binding.count++) = button;
    }
  }
  return binding;
}

// Indexed by Action less one (None has no buttons). The order within each is the order of asking.
constexpr std::array<Binding, actionCount> bindings{{
    bind({{key(KEY_Z), mouse(MOUSE_BUTTON_LEFT), touch(LeftHalf)}, padLeftHalf}),     // Lane0
    bind({{key(KEY_X), mouse(MOUSE_BUTTON_RIGHT), touch(RightHalf)}, padRightHalf}),  // Lane1
    bind({{key(KEY_Z), key(KEY_X), mouse(MOUSE_BUTTON_LEFT), mouse(MOUSE_BUTTON_RIGHT), touch(Anywhere)},
          padLeftHalf,
          padRightHalf}),                                                                       // Tap
    bind({{key(KEY_UP), key(KEY_K), pad(GAMEPAD_BUTTON_LEFT_FACE_UP), stick(stickUp)}}),        // Up
    bind({{key(KEY_DOWN), key(KEY_J), pad(GAMEPAD_BUTTON_LEFT_FACE_DOWN), stick(stickDown)}}),  // Down
    bind({{key(KEY_Z), key(KEY_SPACE), key(KEY_ENTER), pad(GAMEPAD_BUTTON_RIGHT_FACE_DOWN),
           pad(GAMEPAD_BUTTON_MIDDLE_RIGHT)}}),                       // Confirm
    bind({{key(KEY_ESCAPE), pad(GAMEPAD_BUTTON_RIGHT_FACE_RIGHT)}}),  // Back
    bind({{key(KEY_LEFT), pad(GAMEPAD_BUTTON_LEFT_FACE_LEFT)}}),      // Left
    bind({{key(KEY_RIGHT), pad(GAMEPAD_BUTTON_LEFT_FACE_RIGHT)}}),    // Right
    bind({{key(KEY_O)}}),                                             // Options
    bind({{key(KEY_ESCAPE), key(KEY_P), pad(GAMEPAD_BUTTON_MIDDLE_RIGHT), pad(GAMEPAD_BUTTON_MIDDLE_LEFT)}}),  // Pause
    bind({{key(KEY_ESCAPE), key(KEY_P), pad(GAMEPAD_BUTTON_RIGHT_FACE_RIGHT)}}),                               // Resume
    bind({{key(KEY_T), pad(GAMEPAD_BUTTON_LEFT_FACE_RIGHT)}}),                                                 // Timing
    bind({{key(KEY_Z), key(KEY_ENTER), pad(GAMEPAD_BUTTON_RIGHT_FACE_DOWN)}}),                                 // Accept
}};

template <typename Ask>
bool anyPad(Ask ask) {
  for (int p = 0; p < maxPads; ++p) {
    if (IsGamepadAvailable(p) && ask(p)) {
      return true;
    }
  }
  return false;
}

bool inZone(Vector2 at, int zone) {
  constexpr float centre = canvasWidth / 2.0F;
  return zone == Anywhere || (zone == LeftHalf ? at.x < centre : at.x >= centre);
}

bool touchWentDown(int zone) {
  for (std::uint8_t i = 0; i < game.newTouchCount; ++i) {
    if (inZone(game.newTouches[i], zone)) {
      return true;
    }
  }
  return false;
}

bool wentDown(Button button) {
  switch (button.device) {
    case Device::Key:
      return IsKeyPressed(button.code);
    case Device::MouseButton:
      return IsMouseButtonPressed(button.code);
    case Device::Touch:
      return touchWentDown(button.code);
    case Device::PadButton:
      return anyPad([&](int p) { return IsGamepadButtonPressed(p, button.code); });
    case Device::Stick:
      return anyPad([&](int p) { return game.stickPushed[static_cast<std::size_t>(p)] == button.code; });
  }
  return false;
}

// A touch makes presses, never a held action: a finger left on the screen repeats nothing.
bool isDown(Button button) {
  switch (button.device) {
    case Device::Key:
      return IsKeyDown(button.code);
    case Device::MouseButton:
      return IsMouseButtonDown(button.code);
    case Device::Touch:
      return false;
    case Device::PadButton:
      return anyPad([&](int p) { return IsGamepadButtonDown(p, button.code); });
    case Device::Stick:
      return anyPad([&](int p) { return game.stickHeld[static_cast<std::size_t>(p)] == button.code; });
  }
  return false;
}

template <typename Ask>
bool anyButton(Action action, Ask ask) {
  if (action == Action::None) {
    return false;
  }
  const Binding& binding = bindings[static_cast<std::size_t>(action) - 1];
  for (std::uint8_t i = 0; i < binding.count; ++i) {
    if (ask(binding.buttons[i])) {
      return true;
    }
  }
  return false;
}

std::int8_t stickDirection(float y, std::int8_t held) {
  const bool sameWay = (held == stickUp && y < 0.0F) || (held == stickDown && y > 0.0F);
  const float edge = sameWay ? stickReleasedAt : stickPushedAt;
  if (y <= -edge) {
    return stickUp;
  }
  return y >= edge ? stickDown : std::int8_t{0};
}

// A pad that is not connected rests: one plugged in with its stick pushed counts that push.
void readSticks() {
  for (std::size_t p = 0; p < maxPads; ++p) {
    const std::int8_t before = game.stickHeld[p];
    const int index = static_cast<int>(p);
    game.stickHeld[p] = IsGamepadAvailable(index)
                            ? stickDirection(GetGamepadAxisMovement(index, GAMEPAD_AXIS_LEFT_Y), before)
                            : std::int8_t{0};
    game.stickPushed[p] = game.stickHeld[p] != before ? game.stickHeld[p] : std::int8_t{0};
  }
}

// Window pixels to canvas pixels, through the rectangle the canvas is shown in.
Vector2 toCanvas(Vector2 at, Rectangle shown) {
  return Vector2{(at.x - shown.x) * static_cast<float>(canvasWidth) / shown.width,
                 (at.y - shown.y) * static_cast<float>(canvasHeight) / shown.height};
}

bool wasDown(int id) {
  const auto* first = game.touchIds.begin();
  const auto* last = first + game.touchIdCount;
  return std::find(first, last, id) != last;
}

// A touch is new when its id was not down last frame: a finger held counts once.
void readTouches() {
  game.newTouchCount = 0;
  const auto count = static_cast<std::uint8_t>(std::clamp(GetTouchPointCount(), 0, static_cast<int>(maxTouches)));
  if (count == 0) {
    game.touchIdCount = 0;
    return;
  }
  const Rectangle shown =
      presentationRect(static_cast<unsigned>(GetScreenWidth()), static_cast<unsigned>(GetScreenHeight()));
  std::array<int, maxTouches> ids{};
  for (std::uint8_t i = 0; i < count; ++i) {
    ids[i] = GetTouchPointId(i);
    if (!wasDown(ids[i]) && shown.width > 0.0F) {
      game.newTouches[game.newTouchCount++] = toCanvas(GetTouchPosition(i), shown);
    }
  }
  game.touchIds = ids;
  game.touchIdCount = count;
  game.touchScreen = true;  // whatever the platform said, this one has one
}

bool inside(Vector2 at, Rectangle area) {
  return at.x >= area.x && at.x < area.x + area.width && at.y >= area.y && at.y < area.y + area.height;
}

}  // namespace

bool actionPressed(Action action) { return anyButton(action, wentDown); }

bool actionHeld(Action action) { return anyButton(action, isDown); }

void readInputFrame() {
  game.playerAway = playerAway();
  readSticks();
  readTouches();
}

bool touchedIn(Rectangle area) {
  const auto* first = game.newTouches.begin();
  return std::any_of(first, first + game.newTouchCount, [area](Vector2 at) { return inside(at, area); });
}

bool takeTouchesIn(Rectangle area) {
  auto* const first = game.newTouches.begin();
  auto* const last = std::remove_if(first, first + game.newTouchCount, [area](Vector2 at) { return inside(at, area); });
  const bool taken = last != first + game.newTouchCount;
  game.newTouchCount = static_cast<std::uint8_t>(last - first);
  return taken;
}
