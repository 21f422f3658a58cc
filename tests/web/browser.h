// Debian's Chromium, headless, as the browser tests drive it: started with
// WebGL on Mesa's software OpenGL and the autoplay rule of a desktop browser, and
// talked to over the DevTools protocol through a pair of pipes
// (--remote-debugging-pipe, through two FIFOs in its profile folder). Its
// sound goes to a private PulseAudio server, as the game's does in the
// end-to-end tests: with no audio device at all, its first sound can hold the
// page for seconds while it looks for one. One page
// (tab) is attached; its console errors, uncaught exceptions and error log
// entries are collected as they come. The browser is closed, and its process
// stopped by its id, when the object goes.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness/image.h"
#include "harness/process.h"
#include "harness/pulse_server.h"
#include "page_driver.h"

namespace web {

using nlohmann::json;
using std::chrono::milliseconds;

class Browser : public PageDriver {
 public:
  // Starts Chromium with one blank page of `width` x `height` CSS pixels at a
  // device pixel ratio of 1, its sound going to `audio`, with `environment`
  // set in its environment too (PULSE_LATENCY_MSEC, say). Nothing, with the
  // reason in `why`, when Chromium is missing or does not answer.
  static std::unique_ptr<Browser> start(int width, int height, const e2e::PulseServer& audio, std::string& why,
                                        const std::vector<std::pair<std::string, std::string>>& environment = {});
  ~Browser() override;
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Sends a command to the page and waits for its answer's result; throws
  // std::runtime_error with the protocol's message on an error or a timeout.
  json call(const std::string& method, const json& params = json::object(), milliseconds timeout = milliseconds(20000));
  // Sends a command to the page without waiting for its answer (which is read
  // and dropped later): for input at an exact moment.
  void post(const std::string& method, const json& params);
  // Reads what has arrived so far without waiting: answers and events.
  void drain() override;

  // The value of a JavaScript expression in the page (a promise is awaited);
  // throws if it throws.
  json evaluate(const std::string& expression, milliseconds timeout = milliseconds(20000)) override;
  // Loads `url` and waits for its load event.
  void open(const std::string& url) override;
  // The page's viewport, in CSS pixels at a device pixel ratio of 1.
  void resize(int width, int height) override;
  void runBeforeEachPage(const std::string& source) override;
  // A phone's screen instead: `width` x `height` CSS pixels at `pixelRatio`
  // device pixels each, a mobile viewport and a touch screen.
  void emulatePhone(int width, int height, double pixelRatio);

  // DOM key codes ("KeyZ", "ArrowDown", "Enter"): a key going down, or up.
  void keyDown(const std::string& code, bool wait = true) override;
  void keyUp(const std::string& code, bool wait = true) override;
  // A mouse button ("left", "right") going down or up at (x, y) of the page.
  void mouseDown(const std::string& button, int x, int y, bool wait = true) override;
  void mouseUp(const std::string& button, int x, int y, bool wait = true) override;
  // Fingers at (x, y) of the page, in CSS pixels: the touch screen now has
  // exactly these down (none: every finger lifted).
  struct Finger {
    double x;
    double y;
    int id;
  };
  void touch(const std::vector<Finger>& fingers, bool wait = true);
  // The files and folders at `paths` dragged over the page and dropped at
  // (x, y), as from a file manager (Input.dispatchDragEvent with the files:
  // the page reads them as a player's drop, folders too).
  void dropFiles(const std::vector<std::string>& paths, int x, int y);

  // Puts the page behind a blank tab, where it gets no animation frames, as a
  // page does in a background tab (Chromium fires the window's blur and then
  // visibilitychange to hidden); and brings it back (visibilitychange to
  // visible, then focus).
  void putInBackground() override;
  void bringToFront() override;
  // The page's tab closed and a blank one of the same size attached in its
  // place, as a player closes the game and starts it again.
  void reopenTab(int width, int height);

  // What the page shows in the rectangle (CSS pixels = device pixels here).
  std::optional<e2e::RgbImage> screenshot(const e2e::Rect& area) override;

  // Console errors, uncaught exceptions and error log entries seen so far, one line each.
  const std::vector<std::string>& errors() const override { return errors_; }
  // The parameters of every event named `method` (a ServiceWorker or Network
  // event, say) read since keepEvents(method) was first called, in order.
  void keepEvents(const std::string& method) { keptEvents_.try_emplace(method); }
  const std::vector<json>& events(const std::string& method) { return keptEvents_[method]; }

 private:
  Browser() = default;
  bool connect(std::string& why);
  void send(int id, const std::string& method, const json& params, const std::string& session);
  std::optional<json> readMessage(milliseconds timeout);
  void handle(const json& message);
  json waitFor(int id, const std::string& method, milliseconds timeout);
  json callBrowser(const std::string& method, const json& params);

  std::unique_ptr<e2e::TempDir> profile_;
  std::unique_ptr<e2e::Process> process_;
  int toBrowser_ = -1;
  int fromBrowser_ = -1;
  std::string received_;
  int nextId_ = 1;
  std::vector<json> answers_;  // answers read while waiting for another
  std::set<int> posted_;       // commands sent without waiting, not yet answered
  std::string target_;
  std::string session_;
  std::string otherTab_;
  std::vector<std::string> errors_;
  std::map<std::string, std::vector<json>> keptEvents_;
  std::size_t fingersDown_ = 0;
};

// A local HTTP server (Python's http.server) for a folder, on a free port of
// 127.0.0.1, stopped by its process id when the object goes.
class PageServer {
 public:
  // Every answer carries `headers` besides the server's own, as a host's
  // (a Content-Security-Policy, say). Throws std::runtime_error if it does
  // not start serving.
  explicit PageServer(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& headers = {});
  const std::string& url() const { return url_; }

 private:
  e2e::TempDir dir_{"bramblebeat-web-server"};
  std::unique_ptr<e2e::Process> process_;
  std::string url_;
};

}  // namespace web
