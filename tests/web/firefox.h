// Debian's Firefox ESR, headless, as the browser tests drive it: a fresh
// profile, talked to over WebDriver BiDi (its --remote-debugging-port, a
// WebSocket on 127.0.0.1). Headless Firefox finds no OpenGL without an X
// display, so it gets a private Xvfb (Mesa's software OpenGL, as the
// end-to-end tests draw with), on which it shows no window. Its sound goes to
// a private PulseAudio server. One page (tab) is driven; its console errors
// and uncaught exceptions are collected as they come. The browser, and then
// its display, are stopped by their ids when the object goes.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness/process.h"
#include "harness/pulse_server.h"
#include "harness/virtual_display.h"
#include "page_driver.h"
#include "websocket.h"

namespace web {

class Firefox : public PageDriver {
 public:
  // As startBrowser says; `why` names what is missing when Firefox cannot start.
  static std::unique_ptr<Firefox> start(int width, int height, const e2e::PulseServer& audio, std::string& why,
                                        const std::vector<std::pair<std::string, std::string>>& environment = {});
  ~Firefox() override;
  Firefox(const Firefox&) = delete;
  Firefox& operator=(const Firefox&) = delete;

  // A BiDi command and its result; throws std::runtime_error with the
  // protocol's message on an error or a timeout.
  json call(const std::string& method, const json& params, milliseconds timeout = milliseconds(20000));
  // A BiDi command whose answer is read and dropped later.
  void post(const std::string& method, const json& params);

  json evaluate(const std::string& expression, milliseconds timeout = milliseconds(20000)) override;
  void open(const std::string& url) override;
  void resize(int width, int height) override;
  void runBeforeEachPage(const std::string& source) override;
  void keyDown(const std::string& code, bool wait = true) override;
  void keyUp(const std::string& code, bool wait = true) override;
  void mouseDown(const std::string& button, int x, int y, bool wait = true) override;
  void mouseUp(const std::string& button, int x, int y, bool wait = true) override;
  void putInBackground() override;
  void bringToFront() override;
  std::optional<e2e::RgbImage> screenshot(const e2e::Rect& area) override;
  void drain() override;
  const std::vector<std::string>& errors() const override { return errors_; }

 private:
  Firefox() = default;
  void handle(const json& message);
  // The answer to command `id`, reading what comes before it; nothing if it has not come within `timeout`.
  std::optional<json> answerTo(int id, milliseconds timeout);
  json waitFor(int id, const std::string& method, milliseconds timeout);
  // Whether Firefox and the page answer other commands, once one has had no answer.
  std::string whySilent();
  void act(const json& source, bool wait);
  void send(int id, const std::string& method, const json& params);
  // What went each way, kept for a command that gets no answer.
  void record(char direction, const std::string& text);
  std::filesystem::path writeTraffic(const std::string& why) const;

  std::unique_ptr<e2e::TempDir> profile_;
  std::unique_ptr<e2e::VirtualDisplay> display_;
  std::unique_ptr<e2e::Process> process_;
  std::unique_ptr<WebSocket> socket_;
  int nextId_ = 1;
  std::vector<json> answers_;  // answers read while waiting for another
  std::set<int> posted_;       // commands sent without waiting, not yet answered
  std::string context_;        // the page's browsing context
  std::string otherTab_;
  std::vector<std::string> errors_;
  std::deque<std::string> traffic_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace web
