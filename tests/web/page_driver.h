// What a browser test does to the game's page, whichever browser shows it:
// Chromium over the DevTools protocol (browser.h) or Firefox over WebDriver
// BiDi (firefox.h). The tests that hold for every browser are written against
// this; those that need one browser's own means (an emulated phone, a stand-in
// pad) take that browser's class.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/image.h"

namespace e2e {
class PulseServer;
}

namespace web {

using nlohmann::json;
using std::chrono::milliseconds;

class PageDriver {
 public:
  PageDriver() = default;
  virtual ~PageDriver() = default;
  PageDriver(const PageDriver&) = delete;
  PageDriver& operator=(const PageDriver&) = delete;

  // The value of a JavaScript expression in the page (a promise is awaited);
  // throws if it throws.
  virtual json evaluate(const std::string& expression, milliseconds timeout = milliseconds(20000)) = 0;
  // Loads `url` and waits for its load event.
  virtual void open(const std::string& url) = 0;
  // The page's viewport, in CSS pixels at a device pixel ratio of 1.
  virtual void resize(int width, int height) = 0;
  // `source` runs in every page loaded from now on, before the page's own scripts.
  virtual void runBeforeEachPage(const std::string& source) = 0;

  // DOM key codes ("KeyZ", "ArrowDown", "Enter"): a key going down, or up;
  // with `wait` false, sent without waiting for the browser's answer. (Every
  // browser's class gives the same defaults.)
  virtual void keyDown(const std::string& code, bool wait = true) = 0;
  virtual void keyUp(const std::string& code, bool wait = true) = 0;
  // A mouse button ("left", "right") going down or up at (x, y) of the page.
  virtual void mouseDown(const std::string& button, int x, int y, bool wait = true) = 0;
  virtual void mouseUp(const std::string& button, int x, int y, bool wait = true) = 0;

  // Puts the page behind a blank tab brought to the front, as a player's
  // other tab does; and brings it back.
  virtual void putInBackground() = 0;
  virtual void bringToFront() = 0;

  // What the page shows in the rectangle (CSS pixels = device pixels here).
  virtual std::optional<e2e::RgbImage> screenshot(const e2e::Rect& area) = 0;

  // Reads what has arrived so far without waiting: answers and events.
  virtual void drain() = 0;
  // Console errors, uncaught exceptions and error log entries seen so far, one line each.
  virtual const std::vector<std::string>& errors() const = 0;
};

// A screenshot's PNG as the protocols send it (base64), read through the file `scratch`.
std::optional<e2e::RgbImage> imageFromBase64Png(const std::string& data, const std::filesystem::path& scratch);

enum class Engine { Chromium, Firefox };
// "Chromium", "Firefox": for test names and messages.
const char* engineName(Engine engine);

// The browser started with one blank page of `width` x `height` CSS pixels
// at a device pixel ratio of 1, its sound going to `audio`, with
// `environment` set in its environment too (PULSE_LATENCY_MSEC, say).
// Nothing, with the reason in `why`, when it is missing or does not answer.
std::unique_ptr<PageDriver> startBrowser(Engine engine, int width, int height, const e2e::PulseServer& audio,
                                         std::string& why,
                                         const std::vector<std::pair<std::string, std::string>>& environment = {});

}  // namespace web
