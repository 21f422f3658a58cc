// The game's page as the browser tests see it.
#include "page.h"

#include <string>
#include <thread>

#include "harness/game_process.h"

namespace web {

using e2e::Clock;
using e2e::RgbImage;

// The script returns six numbers in the order the initialiser takes them: left, top, width and
// height of the element's box, then the buffer's width and height. A fractional box edge loses its
// fraction in get<int>(), so 12.5 becomes 12.
CanvasBox canvasBox(PageDriver& browser) {
  const json box = browser.evaluate(
      "(() => { const r = canvas.getBoundingClientRect();"
      " return [r.left, r.top, r.width, r.height, canvas.width, canvas.height]; })()");
  return {{box[0].get<int>(), box[1].get<int>(), box[2].get<int>(), box[3].get<int>()},
          box[4].get<int>(),
          box[5].get<int>()};
}

std::optional<RgbImage> gameCanvas(PageDriver& browser) {
  const CanvasBox box = canvasBox(browser);
  const auto shot = browser.screenshot(box.area);
  if (!shot) return std::nullopt;
  // The block size is worked out from the shot's own size, not from the canvas's buffer. A scale
  // of 0 or less leaves nothing to shrink, so it counts as no image.
  const e2e::Placement placement = e2e::canvasPlacement(shot->width(), shot->height());
  if (placement.scale <= 0) return std::nullopt;
  return e2e::shrinkBlocks(*shot, placement.area, placement.scale);
}

// The caller can't tell from the return value whether `shown` held, so it has to test the returned
// image again. If no capture ever succeeded, that image is empty and no file is saved.
RgbImage waitForCanvas(PageDriver& browser, const std::string& what, const std::function<bool(const RgbImage&)>& shown,
                       milliseconds timeout) {
  RgbImage last;
  const auto deadline = Clock::now() + timeout;
  // The body runs before the deadline is looked at, so even a timeout of 0 gets one capture. A
  // failed capture leaves the previous image in `last`.
  do {
    if (auto image = gameCanvas(browser)) {
      last = std::move(*image);
      if (shown(last)) break;
    }
    std::this_thread::sleep_for(milliseconds(30));
  } while (Clock::now() < deadline);
  if (!last.empty()) e2e::savePng(last, e2e::outputDirectory() / ("web." + what + ".png"));
  return last;
}

void press(PageDriver& browser, const std::string& code) {
  browser.keyDown(code);
  std::this_thread::sleep_for(milliseconds(100));
  browser.keyUp(code);
  std::this_thread::sleep_for(milliseconds(30));
}

// This must run before any other pad function, as they all use the page's global standInPad. The
// pad and the getGamepads override are made once, because defining that fixed property again with
// a new function would throw. A later call only marks the same pad connected and sends the event
// again.
void connectStandInPad(Browser& browser) {
  browser.evaluate(
      "(() => { if (!window.standInPad) {"
      " const buttons = Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}));"
      " window.standInPad = {id: 'Stand-in pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',"
      " timestamp: performance.now(), buttons, axes: [0, 0, 0, 0]};"
      " Object.defineProperty(navigator, 'getGamepads', {value: () => [window.standInPad, null, null, null]}); }"
      " standInPad.connected = true; const connected = new Event('gamepadconnected');"
      " Object.defineProperty(connected, 'gamepad', {value: window.standInPad});"
      " window.dispatchEvent(connected); return true; })()");
}

void disconnectStandInPad(Browser& browser) {
  browser.evaluate(
      "(() => { standInPad.connected = false; const gone = new Event('gamepaddisconnected');"
      " Object.defineProperty(gone, 'gamepad', {value: standInPad});"
      " window.dispatchEvent(gone); return true; })()");
}

namespace {

// `change` is JavaScript pasted in front of the timestamp statement, so it must end with its own
// semicolon. The timestamp is renewed with each change, in the same evaluation.
void changePad(Browser& browser, const std::string& change, bool wait) {
  const std::string expression = "(() => { " + change + " standInPad.timestamp = performance.now(); return true; })()";
  if (wait) {
    browser.evaluate(expression);
  } else {
    browser.post("Runtime.evaluate", {{"expression", expression}});
  }
}

}  // namespace

// The button's whole object is replaced, so its three fields change together. Start going down
// sends "standInPad.buttons[9] = {pressed: true, touched: true, value: 1};".
void setPadButton(Browser& browser, PadButton button, bool down, bool wait) {
  const std::string state = down ? "true" : "false";
  changePad(browser,
            "standInPad.buttons[" + std::to_string(static_cast<int>(button)) + "] = {pressed: " + state +
                ", touched: " + state + ", value: " + (down ? "1" : "0") + "};",
            wait);
}

void setPadAxis(Browser& browser, int axis, double value) {
  changePad(browser, "standInPad.axes[" + std::to_string(axis) + "] = " + std::to_string(value) + ";", true);
}

void pressPad(Browser& browser, PadButton button) {
  // This waits for the page's answer, so the 100 ms hold is counted from when the page has the
  // button down.
  setPadButton(browser, button, true);
  std::this_thread::sleep_for(milliseconds(100));
  setPadButton(browser, button, false);
  std::this_thread::sleep_for(milliseconds(30));
}

// Empty device slots are filtered out first. The result is "none" without the library's object on
// the page, and an empty string when it holds no device.
std::string audioStates(PageDriver& browser) {
  const json states = browser.evaluate(
      "window.miniaudio ? window.miniaudio.devices.filter(Boolean).map(d => d.webaudio.state).join(',') : 'none'");
  return states.is_string() ? states.get<std::string>() : states.dump();
}

bool waitForSongStart(PageDriver& browser) {
  return e2e::pollUntil(milliseconds(5000),
                        [&] { return browser.evaluate("Module._bramblebeatSongTime()").get<double>() >= 0.0; });
}

double songTime(PageDriver& browser) { return browser.evaluate("Module._bramblebeatSongTime()").get<double>(); }

double musicTime(PageDriver& browser) { return browser.evaluate("Module._bramblebeatMusicTime()").get<double>(); }

// The poll's own result is not needed: `past` is set only by a reading beyond `stood`, and stays
// empty on a timeout.
std::optional<double> waitForSongToGoOn(PageDriver& browser, double stood, milliseconds timeout) {
  std::optional<double> past;
  e2e::pollUntil(
      timeout,
      [&] {
        const double t = songTime(browser);
        if (t > stood) past = t;
        return past.has_value();
      },
      milliseconds(5));
  return past;
}

// With readings at 10.000 s and 10.004 s around a song time of 2.5 s, the song's zero is put at
// 10.002 - 2.5 = 7.502 s. The page read its time somewhere within the trip, so the error is at
// most half of it, and the shortest trip gives the tightest answer.
std::optional<Clock::time_point> songStartOnOurClock(PageDriver& browser) {
  std::optional<Clock::time_point> best;
  double bestTrip = 1e9;
  for (int sample = 0; sample < 7; ++sample) {
    const auto before = Clock::now();
    const double songTime = browser.evaluate("Module._bramblebeatSongTime()").get<double>();
    const auto afterwards = Clock::now();
    const double trip = e2e::secondsBetween(before, afterwards);
    // A negative song time means no song is running, so such a sample never counts, however quick
    // it was.
    if (songTime < 0.0 || trip >= bestTrip) continue;
    bestTrip = trip;
    best = e2e::after(before + (afterwards - before) / 2, -songTime);
  }
  return best;
}

}  // namespace web
