// Chromium over the DevTools pipe, and the page's HTTP server.
#include "browser.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <thread>

#include "harness/game_process.h"

namespace web {

namespace {

using Clock = std::chrono::steady_clock;

// WebGL on Mesa's software OpenGL (llvmpipe, through EGL), the renderer the
// desktop's reference pictures come from: Chromium's own SwiftShader blends a
// few colours one step of 255 apart from it. The autoplay rule of a desktop
// browser (sound only after a gesture), which headless mode would otherwise
// relax; a page that is never throttled as a background one.
const std::vector<std::string> chromiumFlags{
    "--headless=new",
    "--use-angle=gl-egl",
    "--ignore-gpu-blocklist",
    "--remote-debugging-pipe",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-extensions",
    "--autoplay-policy=document-user-activation-required",
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows",
};

// This limit is used twice: for the wait until the shell opens the command pipe, and for the
// answer to each command that callBrowser sends.
constexpr milliseconds startTimeout{30000};

// What a DevTools key event needs beyond the key's code, which is the map's key below. The text is
// an empty string, not null, for a key that types nothing, because keyEvent looks at its first
// character.
struct KeyInfo {
  const char* key;
  int virtualKeyCode;
  const char* text;  // what the key types, if anything
};

// Looked up by the code a test passes to keyDown and keyUp. A code that is not listed makes
// keyEvent throw, so a test that presses a new key needs a row here first.
const std::map<std::string, KeyInfo> keys{
    {"KeyZ", {"z", 90, "z"}},
    {"KeyX", {"x", 88, "x"}},
    {"KeyJ", {"j", 74, "j"}},
    {"KeyK", {"k", 75, "k"}},
    {"Space", {" ", 32, " "}},
    {"Enter", {"Enter", 13, "\r"}},
    {"ArrowUp", {"ArrowUp", 38, ""}},
    {"ArrowDown", {"ArrowDown", 40, ""}},
    {"ArrowLeft", {"ArrowLeft", 37, ""}},
    {"ArrowRight", {"ArrowRight", 39, ""}},
    {"KeyO", {"o", 79, "o"}},
    {"Escape", {"Escape", 27, ""}},
    {"F12", {"F12", 123, ""}},
};

// The last `count` characters, marked with dots when something was cut: with a count of 2000, a
// text of 2500 characters comes back as "..." and its last 2000, so 2003 in all.
std::string tail(const std::string& text, std::size_t count) {
  return text.size() <= count ? text : "..." + text.substr(text.size() - count);
}

// A console message's arguments as one line.
std::string consoleText(const json& params) {
  std::string text;
  for (const json& arg : params.value("args", json::array())) {
    if (!text.empty()) text += ' ';
    // Strings are added without quotes and other plain values as JSON. An argument that carries no
    // value, as an object may, falls back to its description, then to its type.
    if (arg.contains("value")) {
      text += arg["value"].is_string() ? arg["value"].get<std::string>() : arg["value"].dump();
    } else {
      text += arg.value("description", arg.value("type", std::string("?")));
    }
  }
  return text;
}

}  // namespace

// Starts the browser, opens both pipes and attaches to a page. Each null return sets `why` first,
// so a caller can skip its test and say the reason. Dropping the half-made browser on such a
// return runs the destructor, which therefore checks what was opened before it uses it.
std::unique_ptr<Browser> Browser::start(int width, int height, const e2e::PulseServer& audio, std::string& why,
                                        const std::vector<std::pair<std::string, std::string>>& environment) {
  const auto chromium = e2e::findProgram("chromium");
  if (chromium.empty()) {
    why = "Chromium is not installed (scripts/web installs Debian's package chromium)";
    return nullptr;
  }
  std::unique_ptr<Browser> browser(new Browser);
  browser->profile_ = std::make_unique<e2e::TempDir>("bramblebeat-chromium");
  const auto toBrowser = *browser->profile_ / "devtools-in";
  const auto fromBrowser = *browser->profile_ / "devtools-out";
  // The two named pipes exist before the process starts, since the shell opens them by name. Mode
  // 0600 leaves them to the current user.
  if (mkfifo(toBrowser.c_str(), 0600) != 0 || mkfifo(fromBrowser.c_str(), 0600) != 0) {
    why = "cannot make the DevTools pipes in " + browser->profile_->path().string();
    return nullptr;
  }
  // The shell opens the two pipes as the browser's descriptors 3 and 4 and
  // becomes the browser: its process id is the browser's.
  e2e::ProcessOptions options;
  // "sh" after the script is its $0, so the pipes are $1 and $2. After `shift 2`, "$@" is the
  // browser with its arguments. The redirections open from left to right and each waits for its
  // other end: first the commands' pipe, then the answers' pipe. The two opens below must keep
  // this order, or both sides would wait for each other.
  options.argv = {"/bin/sh",
                  "-c",
                  R"(in=$1 out=$2; shift 2; exec "$@" 3<"$in" 4>"$out")",
                  "sh",
                  toBrowser.string(),
                  fromBrowser.string(),
                  chromium.string(),
                  "--user-data-dir=" + (*browser->profile_ / "profile").string()};
  options.argv.insert(options.argv.end(), chromiumFlags.begin(), chromiumFlags.end());
  // Chromium will not run as root inside its sandbox.
  if (geteuid() == 0) options.argv.emplace_back("--no-sandbox");
  // Gives the browser a blank page from the start, which connect then finds and attaches to.
  options.argv.emplace_back("about:blank");
  options.environment = audio.clientEnvironment();
  for (const auto& [name, value] : environment) options.environment.set(name, value);
  options.stderrPath = *browser->profile_ / "stderr.txt";
  options.orphanSignal = SIGTERM;  // lets it take its helper processes down with it
  try {
    browser->process_ = std::make_unique<e2e::Process>(options);
  } catch (const std::exception& e) {
    why = std::string("Chromium could not be started: ") + e.what();
    return nullptr;
  }

  // Opening a pipe's writing end fails until its reader (the shell) is there.
  const auto deadline = Clock::now() + startTimeout;
  // ENXIO means that no reader is there yet and is the one error worth another try. Any other
  // error, a browser that has ended or a passed deadline gives up with the end of its error
  // output, where the cause is most likely told. O_CLOEXEC keeps the descriptor out of programs
  // started later.
  while ((browser->toBrowser_ = ::open(toBrowser.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
    if (errno != ENXIO || !browser->process_->running() || Clock::now() > deadline) {
      why = "Chromium did not open its DevTools pipe; its error output: " +
            tail(e2e::readFile(*browser->profile_ / "stderr.txt"), 2000);
      return nullptr;
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
  // Non-blocking mode was needed only for opening. Without this line a full pipe would make write
  // fail with EAGAIN, which send treats as a broken pipe; now it waits for room instead.
  fcntl(browser->toBrowser_, F_SETFL, fcntl(browser->toBrowser_, F_GETFL) & ~O_NONBLOCK);
  // The reading end opens at once, even before the shell has its writing end, and lets the shell
  // go on. It stays non-blocking: readMessage waits in poll, with a time limit, and not in read.
  browser->fromBrowser_ = ::open(fromBrowser.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (browser->fromBrowser_ < 0) {
    why = "cannot open Chromium's DevTools pipe " + fromBrowser.string();
    return nullptr;
  }
  // connect returns false when there is no page to use, but a command that fails or gets no answer
  // throws. Both end as a null return with a reason.
  try {
    if (!browser->connect(why)) return nullptr;
    browser->resize(width, height);
  } catch (const std::exception& e) {
    why = std::string("Chromium did not answer over DevTools (") + e.what() +
          "); its error output: " + tail(e2e::readFile(*browser->profile_ / "stderr.txt"), 2000);
    return nullptr;
  }
  return browser;
}

// Picks the first target of type "page", or makes one when the list has none, and attaches to it.
// Commands sent by callBrowser go to the browser itself, those sent by call go to the page's
// session.
bool Browser::connect(std::string& why) {
  const json targets = callBrowser("Target.getTargets", json::object());
  for (const json& info : targets.value("targetInfos", json::array())) {
    if (info.value("type", "") == "page") {
      target_ = info.value("targetId", "");
      break;
    }
  }
  if (target_.empty()) target_ = callBrowser("Target.createTarget", {{"url", "about:blank"}}).value("targetId", "");
  if (target_.empty()) {
    why = "Chromium has no page to attach to";
    return false;
  }
  // With `flatten`, the page's messages travel over the same pipe and are told apart by a
  // sessionId, which send adds. The session must be stored before the calls below, which are sent
  // to it.
  session_ = callBrowser("Target.attachToTarget", {{"targetId", target_}, {"flatten", true}}).value("sessionId", "");
  // Runtime and Log report events only once enabled; handle gathers the page's errors from them.
  call("Runtime.enable");
  call("Log.enable");
  call("Page.enable");
  return true;
}

// Asks the browser to close, closes the pipes, then gives it five seconds to end before it is
// stopped by force. An error while asking is swallowed, since a destructor must not throw.
Browser::~Browser() {
  if (process_ && toBrowser_ >= 0) {
    try {
      send(nextId_++, "Browser.close", json::object(), "");
    } catch (const std::exception&) {
      // Stopped by its id below.
    }
  }
  if (toBrowser_ >= 0) close(toBrowser_);
  if (fromBrowser_ >= 0) close(fromBrowser_);
  if (process_ && !process_->waitExit(milliseconds(5000))) process_->stop();
}

// Writes one command as JSON. An empty session addresses the browser, any other the page attached
// under it. It does not wait for the answer, which carries the same id and is picked up by waitFor
// or drain.
void Browser::send(int id, const std::string& method, const json& params, const std::string& session) {
  json message{{"id", id}, {"method", method}, {"params", params}};
  if (!session.empty()) message["sessionId"] = session;
  std::string text = message.dump();
  // A zero byte ends each message on the DevTools pipe; readMessage splits the answers at the same
  // byte.
  text.push_back('\0');
  std::size_t written = 0;
  // A write may take only part of a long message, so the rest is sent in further rounds. A signal
  // that interrupts it is no failure.
  while (written < text.size()) {
    const ssize_t n = write(toBrowser_, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write to Chromium's DevTools pipe");
    written += static_cast<std::size_t>(n);
  }
}

// The next whole message, or nothing when none is complete within the timeout. A closed pipe
// throws instead, so callers can tell a silent browser from one that has gone.
std::optional<json> Browser::readMessage(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Bytes already received come first, so a timeout of zero still returns a buffered message. If
    // one read brought "A", zero, "B", zero and half of "C", this call returns A, the next returns
    // B without reading, and C stays in received_ until its end arrives.
    const auto end = received_.find('\0');
    if (end != std::string::npos) {
      json message = json::parse(received_.substr(0, end));
      received_.erase(0, end + 1);
      return message;
    }
    // Worked out again in each round, so that many small chunks cannot stretch the timeout. It is
    // held at zero or above because poll takes a negative time as waiting forever.
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    pollfd readable{fromBrowser_, POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(std::max<long>(left, 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    std::array<char, 65536> chunk{};
    const ssize_t n = read(fromBrowser_, chunk.data(), chunk.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) throw std::runtime_error("Chromium closed its DevTools pipe");
    received_.append(chunk.data(), static_cast<std::size_t>(n));
  }
}

// Sorts one message. With an id it is the answer to a command and is stored for waitFor or drain;
// without one it is an event.
void Browser::handle(const json& message) {
  if (message.contains("id")) {
    answers_.push_back(message);
    return;
  }
  const std::string method = message.value("method", "");
  const json params = message.value("params", json::object());
  // Only events whose name is already in keptEvents_ are stored, so a test must ask for them
  // before they happen. A stored event still goes through the error checks below.
  if (const auto kept = keptEvents_.find(method); kept != keptEvents_.end()) kept->second.push_back(params);
  if (method == "Runtime.consoleAPICalled") {
    const std::string type = params.value("type", "");
    if (type == "error" || type == "assert") errors_.push_back("console." + type + ": " + consoleText(params));
  } else if (method == "Runtime.exceptionThrown") {
    const json details = params.value("exceptionDetails", json::object());
    const json exception = details.value("exception", json::object());
    errors_.push_back("uncaught exception: " + exception.value("description", details.value("text", std::string())));
  } else if (method == "Log.entryAdded") {
    const json entry = params.value("entry", json::object());
    if (entry.value("level", "") == "error") {
      errors_.push_back("log error (" + entry.value("source", std::string()) +
                        "): " + entry.value("text", std::string()) + " " + entry.value("url", std::string()));
    }
  }
}

// Returns the result of the command with this id. Messages that arrive meanwhile go through
// handle, so events and answers to other commands are not lost. An answer with an error throws,
// with the method's name in front.
json Browser::waitFor(int id, const std::string& method, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // The stored answers are searched before reading, as this one may have come in while another
    // command was waited for.
    for (auto it = answers_.begin(); it != answers_.end(); ++it) {
      if (it->value("id", 0) != id) continue;
      // Copied before the erase, which makes the iterator invalid.
      const json answer = *it;
      answers_.erase(it);
      if (answer.contains("error")) {
        throw std::runtime_error(method + ": " + answer["error"].value("message", answer["error"].dump()));
      }
      return answer.value("result", json::object());
    }
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    const auto message = readMessage(std::max(left, milliseconds(0)));
    if (!message) throw std::runtime_error(method + ": no answer within " + std::to_string(timeout.count()) + " ms");
    handle(*message);
  }
}

json Browser::callBrowser(const std::string& method, const json& params) {
  const int id = nextId_++;
  send(id, method, params, "");
  return waitFor(id, method, startTimeout);
}

json Browser::call(const std::string& method, const json& params, milliseconds timeout) {
  const int id = nextId_++;
  send(id, method, params, session_);
  return waitFor(id, method, timeout);
}

// Sends a page command without waiting, for input whose timing matters more than its answer. The
// id is remembered so that drain can recognise the answer; a failure shows up in errors_ only
// after a drain.
void Browser::post(const std::string& method, const json& params) {
  posted_.insert(nextId_);
  send(nextId_++, method, params, session_);
}

// Takes in what has already arrived, without waiting. Call it before looking at the errors or kept
// events, or the latest ones may still be in the pipe.
void Browser::drain() {
  while (const auto message = readMessage(milliseconds(0))) handle(*message);
  // The answers to posted commands: only a failure matters.
  std::erase_if(answers_, [&](const json& answer) {
    // Answers to ids that were not posted stay stored. A matched id is forgotten, as a command is
    // answered once.
    const auto posted = posted_.find(answer.value("id", 0));
    if (posted == posted_.end()) return false;
    posted_.erase(posted);
    if (answer.contains("error")) errors_.push_back("DevTools command failed: " + answer["error"].dump());
    return true;
  });
}

// Runs an expression in the page and returns its value as JSON. A promise is awaited first, so the
// timeout covers it too. An exception in the page is thrown here, and an expression with no value,
// such as undefined, gives null.
json Browser::evaluate(const std::string& expression, milliseconds timeout) {
  const json result =
      call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, timeout);
  if (result.contains("exceptionDetails")) {
    const json details = result["exceptionDetails"];
    throw std::runtime_error("evaluating " + expression + ": " +
                             details.value("exception", json::object()).value("description", details.dump()));
  }
  return result.value("result", json::object()).value("value", json());
}

void Browser::open(const std::string& url) {
  call("Page.navigate", {{"url", url}});
  // The answer to Page.navigate does not mean that the page has loaded, so its state is asked
  // until it is "complete". That covers the document and its resources, not what its scripts start
  // later: tests wait for the title separately.
  const bool loaded = e2e::pollUntil(
      milliseconds(20000), [&] { return evaluate("document.readyState") == "complete"; }, milliseconds(50));
  if (!loaded) throw std::runtime_error("the page " + url + " did not finish loading");
}

// A scale factor of 1 makes one CSS pixel one pixel of the picture, so screenshots have the size
// asked for.
void Browser::resize(int width, int height) {
  call("Emulation.setDeviceMetricsOverride",
       {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}});
}

// Takes effect for documents created afterwards, so call it before open. It belongs to the current
// session, and a tab made by reopenTab needs it again.
void Browser::runBeforeEachPage(const std::string& source) {
  call("Page.addScriptToEvaluateOnNewDocument", {{"source", source}});
}

// Width and height are in CSS pixels: 360 by 640 at a ratio of 3 stands for a screen of 1080 by
// 1920 device pixels.
void Browser::emulatePhone(int width, int height, double pixelRatio) {
  call("Emulation.setDeviceMetricsOverride",
       {{"width", width}, {"height", height}, {"deviceScaleFactor", pixelRatio}, {"mobile", true}});
  call("Emulation.setTouchEmulationEnabled", {{"enabled", true}, {"maxTouchPoints", 5}});
}

// Puts a second, blank tab in front, so the page is hidden as when a user changes tabs. The
// session stays attached to the page, which can still be asked things. bringToFront undoes it.
void Browser::putInBackground() {
  otherTab_ = callBrowser("Target.createTarget", {{"url", "about:blank"}}).value("targetId", "");
  callBrowser("Target.activateTarget", {{"targetId", otherTab_}});
}

void Browser::bringToFront() {
  callBrowser("Target.activateTarget", {{"targetId", target_}});
  if (!otherTab_.empty()) callBrowser("Target.closeTarget", {{"targetId", otherTab_}});
  // With the id cleared, a further bringToFront only activates the page.
  otherTab_.clear();
}

// Closes the page's tab and goes on in a new one, in the same browser and profile, so caches and
// service workers remain. The new tab is made first, which keeps the browser from being without a
// tab.
void Browser::reopenTab(int width, int height) {
  const std::string closed = target_;
  target_ = callBrowser("Target.createTarget", {{"url", "about:blank"}}).value("targetId", "");
  callBrowser("Target.closeTarget", {{"targetId", closed}});
  // closeTarget may answer before the tab has gone, so the list is read until its id is missing.
  // After five seconds it goes on regardless.
  e2e::pollUntil(milliseconds(5000), [&] {
    const json targets = callBrowser("Target.getTargets", json::object()).value("targetInfos", json::array());
    return std::none_of(targets.begin(), targets.end(),
                        [&](const json& info) { return info.value("targetId", "") == closed; });
  });
  // The old session ended with its tab. The enabled domains and the screen size belonged to it, so
  // they are set again for the new one.
  session_ = callBrowser("Target.attachToTarget", {{"targetId", target_}, {"flatten", true}}).value("sessionId", "");
  call("Runtime.enable");
  call("Log.enable");
  call("Page.enable");
  resize(width, height);
}

namespace {

// The parameters of one key event. The code names the place on the keyboard and `key` what it
// gives, as "KeyZ" and "z".
json keyEvent(const std::string& type, const std::string& code) {
  const auto found = keys.find(code);
  if (found == keys.end()) throw std::invalid_argument("no key " + code);
  const KeyInfo& info = found->second;
  json event{{"type", type},
             {"code", code},
             {"key", info.key},
             {"windowsVirtualKeyCode", info.virtualKeyCode},
             {"nativeVirtualKeyCode", info.virtualKeyCode}};
  // Only a press carries text, and only for a key that types something: "Enter" sends "\r",
  // "ArrowUp" sends none.
  if (type == "keyDown" && info.text[0] != '\0') event["text"] = info.text;
  return event;
}

json mouseEvent(const std::string& type, const std::string& button, int x, int y) {
  // `buttons` is a bit mask of the buttons held down during the event. Pressing "right" gives 2,
  // and its release gives 0, as nothing is held any more. A name other than "left" or "right" gets
  // the middle button's 4.
  const int mask = button == "left" ? 1 : button == "right" ? 2 : 4;
  return {{"type", type}, {"button", button}, {"x", x},
          {"y", y},       {"clickCount", 1},  {"buttons", type == "mousePressed" ? mask : 0}};
}

}  // namespace

// With `wait`, returns once the browser has answered the event and throws if it failed. Without
// it, returns as soon as the command is written, and a failure appears at the next drain. The key,
// mouse and touch methods below share this rule.
void Browser::keyDown(const std::string& code, bool wait) {
  if (wait) {
    call("Input.dispatchKeyEvent", keyEvent("keyDown", code));
  } else {
    post("Input.dispatchKeyEvent", keyEvent("keyDown", code));
  }
}

void Browser::keyUp(const std::string& code, bool wait) {
  if (wait) {
    call("Input.dispatchKeyEvent", keyEvent("keyUp", code));
  } else {
    post("Input.dispatchKeyEvent", keyEvent("keyUp", code));
  }
}

void Browser::mouseDown(const std::string& button, int x, int y, bool wait) {
  if (wait) {
    call("Input.dispatchMouseEvent", mouseEvent("mousePressed", button, x, y));
  } else {
    post("Input.dispatchMouseEvent", mouseEvent("mousePressed", button, x, y));
  }
}

void Browser::mouseUp(const std::string& button, int x, int y, bool wait) {
  if (wait) {
    call("Input.dispatchMouseEvent", mouseEvent("mouseReleased", button, x, y));
  } else {
    post("Input.dispatchMouseEvent", mouseEvent("mouseReleased", button, x, y));
  }
}

// The protocol wants a touchStart for fingers added, a touchMove for the same
// fingers, and a touchEnd, with none listed, once all are lifted.
void Browser::touch(const std::vector<Finger>& fingers, bool wait) {
  json points = json::array();
  for (const Finger& f : fingers) points.push_back({{"x", f.x}, {"y", f.y}, {"id", f.id}});
  // `fingers` lists those down now, not just the changed ones. From one finger to two is a
  // touchStart, the same two again a touchMove, and an empty list a touchEnd. The count is updated
  // only after this comparison, which needs the previous one.
  const char* type = fingers.empty() ? "touchEnd" : fingers.size() > fingersDown_ ? "touchStart" : "touchMove";
  fingersDown_ = fingers.size();
  if (wait) {
    call("Input.dispatchTouchEvent", {{"type", type}, {"touchPoints", points}});
  } else {
    post("Input.dispatchTouchEvent", {{"type", type}, {"touchPoints", points}});
  }
}

void Browser::dropFiles(const std::vector<std::string>& paths, int x, int y) {
  constexpr int copyOperation = 1;
  const json data{{"items", json::array()}, {"files", paths}, {"dragOperationsMask", copyOperation}};
  // A page sees a drop as this sequence, and each step is answered before the next is sent. The
  // paths name files on the machine the browser runs on.
  for (const char* type : {"dragEnter", "dragOver", "drop"}) {
    call("Input.dispatchDragEvent", {{"type", type}, {"x", x}, {"y", y}, {"data", data}});
  }
}

// The area is in CSS pixels of the page. After resize the picture has exactly the area's size;
// after emulatePhone it is larger by the pixel ratio.
std::optional<e2e::RgbImage> Browser::screenshot(const e2e::Rect& area) {
  const json shot =
      call("Page.captureScreenshot",
           {{"format", "png"},
            {"clip", {{"x", area.x}, {"y", area.y}, {"width", area.width}, {"height", area.height}, {"scale", 1}}}});
  return imageFromBase64Png(shot.value("data", std::string()), *profile_ / "screenshot.png");
}

PageServer::PageServer(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& headers) {
  // http.server's own handler, which adds the headers given after the folder
  // (name, value, name, value...) to every answer. Port 0: the system picks a
  // free one, which the server prints.
  const auto script = dir_ / "serve.py";
  // The stream is a temporary that is closed at the end of this statement, so the script is
  // complete on disk before Python reads it.
  std::ofstream(script) << "import functools, http.server, sys\n"
                           "folder, extra = sys.argv[1], sys.argv[2:]\n"
                           "class Handler(http.server.SimpleHTTPRequestHandler):\n"
                           "    def end_headers(self):\n"
                           "        for name, value in zip(extra[::2], extra[1::2]):\n"
                           "            self.send_header(name, value)\n"
                           "        super().end_headers()\n"
                           "http.server.test(HandlerClass=functools.partial(Handler, directory=folder), port=0,"
                           " bind='127.0.0.1')\n";
  e2e::ProcessOptions options;
  // Without -u, Python would buffer its output to a file, and the line with the port would not
  // appear there while the server runs.
  options.argv = {"python3", "-u", script.string(), folder};
  for (const auto& [name, value] : headers) {
    options.argv.push_back(name);
    options.argv.push_back(value);
  }
  options.stdoutPath = dir_ / "stdout.txt";
  options.stderrPath = dir_ / "stderr.txt";
  process_ = std::make_unique<e2e::Process>(options);
  const std::regex serving(R"(port (\d+))");
  // The port is known only from the server's own output, read again until it shows up. The address
  // ends in a slash, so callers append a file's name directly.
  const bool started = e2e::pollUntil(milliseconds(15000), [&] {
    std::smatch match;
    const std::string out = e2e::readFile(dir_ / "stdout.txt");
    if (!std::regex_search(out, match, serving)) return false;
    url_ = "http://127.0.0.1:" + match[1].str() + "/";
    return true;
  });
  if (!started) {
    throw std::runtime_error("python3 -m http.server did not start: " + e2e::readFile(dir_ / "stderr.txt"));
  }
}

}  // namespace web
