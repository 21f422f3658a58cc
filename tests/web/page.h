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
CanvasBox canvasBox(Browser& browser);

// The game's 240 x 180 canvas as the page shows it, shrunk back from its
// s x s blocks by the whole-factor rule.
std::optional<e2e::RgbImage> gameCanvas(Browser& browser);

// The first canvas for which `shown` holds, or the last one seen after
// `timeout` (saved to the output folder as web.`what`.png either way).
e2e::RgbImage waitForCanvas(Browser& browser, const std::string& what,
                            const std::function<bool(const e2e::RgbImage&)>& shown, milliseconds timeout);

// A key held for 0.1 s, as a finger would.
void press(Browser& browser, const std::string& code);

// The states of the game's audio contexts ("suspended", "running"), from the
// raylib build's audio library, which keeps them on the page.
std::string audioStates(Browser& browser);

// Where the test's clock stands when the song's time is 0: the song time read
// from the page (GetTime, the browser's performance clock), taken as of the
// middle of the quickest of a few round trips. Nothing while no song runs.
std::optional<e2e::Clock::time_point> songStartOnOurClock(Browser& browser);

}  // namespace web
