// What the browser tests read off the game's page and do to it: the canvas
// as the end-to-end tests see a window, a key press, the state of the sound,
// and where the game's song clock stands on the test's own clock.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "browser.h"
#include "harness/image.h"
#include "harness/player.h"

namespace web {

// The canvas element's box in the page and its drawing buffer's size.
struct CanvasBox {
  e2e::Rect area;
  int bufferWidth = 0;
  int bufferHeight = 0;
};
CanvasBox canvasBox(PageDriver& browser);

// The game's 240 x 180 canvas as the page shows it, shrunk back from its
// s x s blocks by the whole-factor rule.
std::optional<e2e::RgbImage> gameCanvas(PageDriver& browser);

// The first canvas for which `shown` holds, or the last one seen after
// `timeout` (saved to the output folder as web.`what`.png either way).
e2e::RgbImage waitForCanvas(PageDriver& browser, const std::string& what,
                            const std::function<bool(const e2e::RgbImage&)>& shown, milliseconds timeout);

// A key held for 0.1 s, as a finger would.
void press(PageDriver& browser, const std::string& code);

// A gamepad stands in on the page, as the Gamepad API shows a pad in its
// standard layout (no real pad exists here): navigator.getGamepads answers
// it, and the page hears it connect as when a player's pad first wakes.
void connectStandInPad(Browser& browser);
// The stand-in pad unplugged: the page hears it go.
void disconnectStandInPad(Browser& browser);
// The standard layout's buttons and the left stick's vertical axis.
enum class PadButton : int {
  BottomFace = 0,
  RightFace = 1,
  LeftFace = 2,
  TopFace = 3,
  LeftShoulder = 4,
  RightShoulder = 5,
  LeftTrigger = 6,
  RightTrigger = 7,
  Start = 9,
  DpadUp = 12,
  DpadDown = 13,
  DpadLeft = 14,
  DpadRight = 15,
};
inline constexpr int leftStickY = 1;
// A button of the stand-in pad down or up, an axis at `value` (-1 to 1); with
// `wait` false, sent without waiting for the page's answer.
void setPadButton(Browser& browser, PadButton button, bool down, bool wait = true);
void setPadAxis(Browser& browser, int axis, double value);
// A button held for 0.1 s, as a thumb would.
void pressPad(Browser& browser, PadButton button);

// The states of the game's audio contexts ("suspended", "running"), from the
// raylib build's audio library, which keeps them on the page.
std::string audioStates(PageDriver& browser);

// Whether a song starts (its time reaches 0 on the page) within 5 s.
bool waitForSongStart(PageDriver& browser);

// The song time and the music's time played, as the page reads them now (s;
// -1 while no song runs).
double songTime(PageDriver& browser);
double musicTime(PageDriver& browser);

// The first song time read past `stood` (polled every few milliseconds), once
// a paused song goes on; nothing if it does not within `timeout`.
std::optional<double> waitForSongToGoOn(PageDriver& browser, double stood, milliseconds timeout);

// Where the test's clock stands when the song's time is 0: the song time read
// from the page (GetTime, the browser's performance clock), taken as of the
// middle of the quickest of a few round trips. Nothing while no song runs.
std::optional<e2e::Clock::time_point> songStartOnOurClock(PageDriver& browser);

}  // namespace web
