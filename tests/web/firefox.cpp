// Firefox over WebDriver BiDi.
#include "firefox.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "harness/game_process.h"

namespace web {

namespace {

using Clock = std::chrono::steady_clock;

// Given separately to the wait for the port, the opening of the socket and session.new, so a slow
// start can take longer in all than this one value.
constexpr milliseconds startTimeout{30000};
// The traffic kept for a command that gets no answer: the last messages each
// way, each cut to its start (a screenshot's answer is a long PNG).
constexpr std::size_t trafficKept = 4000;
constexpr std::size_t trafficMessageChars = 600;
// For asking who still answers once a command has had none: far longer than
// Firefox takes with a command it can answer at all (milliseconds, as its
// traffic shows).
constexpr milliseconds probeTimeout{3000};

// The profile's preferences. Firefox keeps WebGL from software renderers,
// and Mesa's llvmpipe, which the reference pictures come from, is one. No
// first-run pages, no reaching out to the network (there is none).
constexpr const char* preferences = R"(user_pref("webgl.force-enabled", true);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.normandy.enabled", false);
user_pref("messaging-system.rsexperimentloader.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("browser.safebrowsing.update.enabled", false);
)";

// WebDriver's key values for the DOM codes the tests press: the code follows
// from the key (U+E006 is Return, whose code is "Enter"; U+E007 would be the
// keypad's Enter).
const std::map<std::string, std::string> keyValues{
    {"KeyZ", "z"},
    {"KeyX", "x"},
    {"KeyJ", "j"},
    {"KeyK", "k"},
    {"KeyO", "o"},
    {"Space", " "},
    {"Enter", "\uE006"},
    {"Escape", "\uE00C"},
    {"ArrowLeft", "\uE012"},
    {"ArrowUp", "\uE013"},
    {"ArrowRight", "\uE014"},
    {"ArrowDown", "\uE015"},
    {"F12", "\uE03C"},
};

// The "..." comes on top of `count`: tail("abcdef", 2) gives "...ef". Text that fits is returned
// unchanged.
std::string tail(const std::string& text, std::size_t count) {
  return text.size() <= count ? text : "..." + text.substr(text.size() - count);
}

// A BiDi remote value as plain JSON: numbers, strings, booleans, arrays and
// objects; null and undefined as null; anything else by its type's name.
json plainValue(const json& remote) {
  // A value without a type gets the empty string here, matches no case and comes back from the
  // last return as an empty string.
  const std::string type = remote.value("type", "");
  if (type == "undefined" || type == "null") return nullptr;
  if (type == "number") {
    // JSON has no NaN, infinities or negative zero, so BiDi sends these as strings such as "NaN"
    // and "-0"; a value that is not a string is an ordinary number.
    const json& value = remote["value"];
    if (!value.is_string()) return value;
    if (value == "-0") return 0.0;
    return nullptr;  // NaN and the infinities, as JSON.stringify has them
  }
  // A bigint arrives as a string of decimal digits and stays one, so it loses no precision.
  if (type == "string" || type == "boolean" || type == "bigint") return remote.value("value", json());
  // An array sent without its "value" becomes an empty one.
  if (type == "array" || type == "set") {
    json out = json::array();
    for (const json& item : remote.value("value", json::array())) out.push_back(plainValue(item));
    return out;
  }
  if (type == "object" || type == "map") {
    json out = json::object();
    for (const json& pair : remote.value("value", json::array())) {
      const json& key = pair[0];
      // Entries are pairs of key and value. A Map's key may itself be a remote value, which is
      // turned into JSON text: {"type":"number","value":1} becomes the key "1". If two keys end up
      // the same, the later pair wins.
      out[key.is_string() ? key.get<std::string>() : plainValue(key).dump()] = plainValue(pair[1]);
    }
    return out;
  }
  return type;
}

// The processes below `root`, from /proc: Firefox's content, GPU and other helpers.
std::vector<pid_t> descendants(pid_t root) {
  // Child to parent, from one pass over /proc; the tree is then walked in this map, not in /proc
  // again.
  std::map<pid_t, pid_t> parents;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Processes are the entries whose names are all digits; the rest of /proc is skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // A process can end between the listing and this read; it then has no line and is left out.
    if (!std::getline(stat, line)) continue;
    // The program's name stands in parentheses and may itself hold spaces and parentheses, so the
    // fields are counted from the last one. In "42 (Web Content) S 7 ..." the text after ") "
    // gives the state S and the parent 7.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    parents[std::stoi(name)] = parent;
  }
  std::vector<pid_t> found{root};
  // The list grows while it is walked, so children of children are found too. It is indexed
  // because push_back may move the elements and would invalidate iterators.
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (const auto& [pid, parent] : parents) {
      if (parent == found[i]) found.push_back(pid);
    }
  }
  found.erase(found.begin());
  return found;
}

// Signal 0 delivers nothing and just checks that the process exists. An error other than ESRCH,
// such as EPERM, still means there is a process.
bool alive(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

// Each return of nullptr sets `why` first. An early return destroys the half-built browser, whose
// destructor copes with a missing process or socket.
std::unique_ptr<Firefox> Firefox::start(int width, int height, const e2e::PulseServer& audio, std::string& why,
                                        const std::vector<std::pair<std::string, std::string>>& environment) {
  const auto firefox = e2e::findProgram("firefox-esr");
  if (firefox.empty()) {
    why = "Firefox is not installed (scripts/web installs Debian's package firefox-esr)";
    return nullptr;
  }
  std::unique_ptr<Firefox> browser(new Firefox);
  browser->profile_ = std::make_unique<e2e::TempDir>("bramblebeat-firefox");
  const auto profile = *browser->profile_ / "profile";
  std::filesystem::create_directories(profile);
  // Firefox reads user.js as it starts, so it must be complete before the process is made. The
  // temporary stream closes the file at the end of this statement.
  std::ofstream(profile / "user.js") << preferences;
  try {
    browser->display_ = std::make_unique<e2e::VirtualDisplay>();
  } catch (const std::exception& e) {
    why = std::string("no X display for Firefox's OpenGL: ") + e.what();
    return nullptr;
  }

  e2e::ProcessOptions options;
  // Port 0: Firefox takes a free one and says which.
  options.argv = {firefox.string(), "--headless",     "--no-remote",
                  "--profile",      profile.string(), "--remote-debugging-port=0",
                  "about:blank"};
  options.environment = audio.clientEnvironment()
                            .set("DISPLAY", browser->display_->name())
                            .set("LIBGL_ALWAYS_SOFTWARE", "1")
                            .set("HOME", browser->profile_->path().string())
                            .unset("WAYLAND_DISPLAY")
                            .unset("XAUTHORITY")
                            .unset("DBUS_SESSION_BUS_ADDRESS")
                            .unset("XDG_RUNTIME_DIR");
  // Set last, so the caller's variables override those above.
  for (const auto& [name, value] : environment) options.environment.set(name, value);
  // Read back while Firefox runs: the port is announced here, and the error messages and the
  // traffic log quote its end.
  options.stderrPath = *browser->profile_ / "stderr.txt";
  options.stdoutPath = *browser->profile_ / "stdout.txt";
  options.orphanSignal = SIGTERM;  // lets it take its helper processes down with it
  try {
    browser->process_ = std::make_unique<e2e::Process>(options);
  } catch (const std::exception& e) {
    why = std::string("Firefox could not be started: ") + e.what();
    return nullptr;
  }

  const std::regex listening(R"(WebDriver BiDi listening on ws://127\.0\.0\.1:(\d+))");
  int port = 0;
  // The polling also stops once Firefox has exited, so a crash at the start is reported at once
  // and not after the whole timeout. That is why `listens` can be true with the port still 0.
  const bool listens = e2e::pollUntil(startTimeout, [&] {
    std::smatch match;
    const std::string err = e2e::readFile(*browser->profile_ / "stderr.txt");
    if (std::regex_search(err, match, listening)) port = std::stoi(match[1].str());
    return port != 0 || !browser->process_->running();
  });
  if (!listens || port == 0) {
    why = "Firefox did not open its WebDriver BiDi port; its error output: " +
          tail(e2e::readFile(*browser->profile_ / "stderr.txt"), 2000);
    return nullptr;
  }
  try {
    // The order matters: the session must exist before other commands, the subscription comes
    // before any page is opened so that its errors are reported, and resize needs context_.
    browser->socket_ = std::make_unique<WebSocket>(port, "/session", startTimeout);
    browser->call("session.new", {{"capabilities", json::object()}}, startTimeout);
    browser->call("session.subscribe", {{"events", {"log.entryAdded"}}});
    // Depth 0 leaves out child frames; the first top-level context is the tab that all later
    // commands for the page go to.
    const json tree = browser->call("browsingContext.getTree", {{"maxDepth", 0}});
    browser->context_ = tree.at("contexts").at(0).at("context").get<std::string>();
    browser->resize(width, height);
  } catch (const std::exception& e) {
    why = std::string("Firefox did not answer over WebDriver BiDi (") + e.what() +
          "); its error output: " + tail(e2e::readFile(*browser->profile_ / "stderr.txt"), 2000);
    return nullptr;
  }
  return browser;
}

Firefox::~Firefox() {
  if (!process_) return;
  // Listed while Firefox still runs: once it has ended, its children get another parent and could
  // not be found from its pid.
  const auto helpers = descendants(process_->pid());
  if (socket_) {
    try {
      // A refusal or a timeout is thrown by call, and must not leave a destructor.
      call("browser.close", json::object(), milliseconds(5000));
    } catch (const std::exception&) {
      // Stopped by its id below.
    }
  }
  socket_.reset();
  if (!process_->waitExit(milliseconds(10000))) process_->stop();
  // Its helpers end with it; any that has not within a moment is stopped by its id.
  const auto deadline = Clock::now() + milliseconds(3000);
  // The deadline is shared: the helpers have three seconds together, not three seconds apiece.
  for (const pid_t helper : helpers) {
    while (alive(helper) && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(20));
    if (alive(helper)) kill(helper, SIGKILL);
  }
}

// Sorts whatever the socket delivers: answers that are waited for go to answers_, failures of
// posted commands and the page's errors to errors_. answerTo and drain both pass their messages
// through here, so nothing read while waiting for something else is lost.
void Firefox::handle(const json& message) {
  if (message.contains("id")) {
    const int id = message.value("id", 0);
    const auto posted = posted_.find(id);
    if (posted == posted_.end()) {
      answers_.push_back(message);
      return;
    }
    // The answer to a command sent without waiting: only a failure matters.
    posted_.erase(posted);
    if (message.value("type", "") == "error") errors_.push_back("WebDriver BiDi command failed: " + message.dump());
    return;
  }
  if (message.value("method", "") != "log.entryAdded") return;
  const json params = message.value("params", json::object());
  // Warnings and plain console output are dropped.
  if (params.value("level", "") != "error") return;
  const std::string text = params.value("text", std::string());
  if (params.value("type", "") == "javascript") {
    errors_.push_back("uncaught exception: " + text);
  } else {
    errors_.push_back("console.error: " + text);
  }
}

// Looks through the answers already set aside before reading more, since another wait may have
// taken this one off the socket. Returns nothing when the socket gives no text in the time left.
std::optional<json> Firefox::answerTo(int id, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    for (auto it = answers_.begin(); it != answers_.end(); ++it) {
      if (it->value("id", 0) != id) continue;
      // Moved out before the erase, which invalidates the iterator.
      json answer = std::move(*it);
      answers_.erase(it);
      return answer;
    }
    // Handling messages can use up the time, and the remainder would then be negative; it is held
    // at zero.
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    const auto text = socket_->receiveText(std::max(left, milliseconds(0)));
    if (!text) return std::nullopt;
    record('<', *text);
    handle(json::parse(*text));
  }
}

namespace {
constexpr std::string_view pageStuck = "Firefox itself answers but the page does not: the page's process is stuck";
}  // namespace

// Turns both kinds of failure, silence and an error answer, into an exception that names the
// method. Silence costs more than `timeout`: the two probes can add 3 seconds each, so a 30 second
// command may throw after about 36.
json Firefox::waitFor(int id, const std::string& method, milliseconds timeout) {
  const auto answer = answerTo(id, timeout);
  if (!answer) {
    // whySilent runs before writeTraffic, so its probes and their answers are in the log as well.
    const std::string why = method + ": no answer to command " + std::to_string(id) + " within " +
                            std::to_string(timeout.count()) + " ms; " + whySilent();
    const std::string said = why + " (the traffic is in " + writeTraffic(why).string() + ")";
    throw std::runtime_error(said);
  }
  if (answer->value("type", "") == "error") {
    throw std::runtime_error(method + ": " + answer->value("error", std::string()) + ": " +
                             answer->value("message", std::string()));
  }
  return answer->value("result", json::object());
}

std::string Firefox::whySilent() {
  // Any answer counts, an error too: it shows who still reads its commands.
  const auto answers = [&](const std::string& method, const json& params) {
    // Uses send and answerTo rather than call: a call without an answer would end up in waitFor
    // and here again, without end.
    const int id = nextId_++;
    send(id, method, params);
    return answerTo(id, probeTimeout).has_value();
  };
  try {
    // The tree of browsing contexts is kept by Firefox's main process; an
    // evaluation needs the page's own process to run it.
    if (!answers("browsingContext.getTree", {{"maxDepth", 0}})) return "Firefox itself does not answer either";
    if (!answers("script.evaluate",
                 {{"expression", "1"}, {"target", {{"context", context_}}}, {"awaitPromise", false}})) {
      return std::string(pageStuck);
    }
    return "Firefox and the page both answer other commands: this answer was lost, or the command still runs";
  } catch (const std::exception& e) {
    // Returned as text, so the message about the unanswered command still gets out when the socket
    // itself fails.
    return std::string("asking again failed: ") + e.what();
  }
}

void Firefox::send(int id, const std::string& method, const json& params) {
  const std::string text = json{{"id", id}, {"method", method}, {"params", params}}.dump();
  // Recorded before sending, so a command whose sending throws is in the log too.
  record('>', text);
  socket_->sendText(text);
}

void Firefox::record(char direction, const std::string& text) {
  const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
  char stamp[32];
  // Gives a fixed column: 12.3456 seconds and '>' become "12.346 > " with four spaces in front.
  std::snprintf(stamp, sizeof stamp, "%10.3f %c ", seconds, direction);
  // A message of 700 characters is kept as its first 600 and "... (700 characters)".
  traffic_.push_back(stamp + (text.size() <= trafficMessageChars ? text
                                                                 : text.substr(0, trafficMessageChars) + "... (" +
                                                                       std::to_string(text.size()) + " characters)"));
  if (traffic_.size() > trafficKept) traffic_.pop_front();
}

// Named by the test's own pid and opened for appending, so several timeouts in one process follow
// each other in one file. traffic_ is not cleared, so later entries repeat earlier messages that
// are still kept.
std::filesystem::path Firefox::writeTraffic(const std::string& why) const {
  const auto path = e2e::outputDirectory() / ("firefox-bidi." + std::to_string(getpid()) + ".log");
  std::ofstream out(path, std::ios::app);
  out << "=== " << why << " (seconds since Firefox started; > sent, < received)\n";
  for (const std::string& line : traffic_) out << line << '\n';
  out << "=== Firefox's error output, its end:\n" << tail(e2e::readFile(*profile_ / "stderr.txt"), 8000) << '\n';
  return path;
}

json Firefox::call(const std::string& method, const json& params, milliseconds timeout) {
  // call, post and whySilent draw from the same counter, so an id belongs to one command whichever
  // way it was sent.
  const int id = nextId_++;
  send(id, method, params);
  return waitFor(id, method, timeout);
}

void Firefox::post(const std::string& method, const json& params) {
  const int id = nextId_++;
  // Tells handle that nobody will ask for this answer; without it the answer would stay in
  // answers_. A failure shows in errors_ once a later wait or drain has read it.
  posted_.insert(id);
  send(id, method, params);
}

// Takes in what has already arrived, without waiting, which brings errors_ up to date when no
// command is due.
void Firefox::drain() {
  while (const auto text = socket_->receiveText(milliseconds(0))) {
    record('<', *text);
    handle(json::parse(*text));
  }
}

json Firefox::evaluate(const std::string& expression, milliseconds timeout) {
  // If the expression gives a promise, the answer is what it settles to. With ownership "none" the
  // page keeps no handles for the results.
  const json result = call("script.evaluate",
                           {{"expression", expression},
                            {"target", {{"context", context_}}},
                            {"awaitPromise", true},
                            {"resultOwnership", "none"}},
                           timeout);
  // A script that throws is still a successful command: the failure is in its result, so waitFor
  // lets it through and it is checked here.
  if (result.value("type", "") == "exception") {
    const json details = result.value("exceptionDetails", json::object());
    throw std::runtime_error("evaluating " + expression + ": " + details.value("text", details.dump()));
  }
  return plainValue(result.value("result", json::object()));
}

void Firefox::open(const std::string& url) {
  // "complete" holds back the answer until the page has loaded, hence a limit of its own.
  call("browsingContext.navigate", {{"context", context_}, {"url", url}, {"wait", "complete"}}, milliseconds(30000));
}

void Firefox::resize(int width, int height) {
  // With a ratio of 1, a CSS pixel is one pixel of the screenshot, so both use the same
  // coordinates.
  call("browsingContext.setViewport",
       {{"context", context_}, {"viewport", {{"width", width}, {"height", height}}}, {"devicePixelRatio", 1}});
}

void Firefox::runBeforeEachPage(const std::string& source) {
  // Applies to pages loaded after this call and runs before their own scripts. The source becomes
  // a function's body, so what it declares is local unless put on globalThis; it must not end in a
  // // comment, which would swallow the closing brace.
  call("script.addPreloadScript", {{"functionDeclaration", "() => { " + source + " }"}});
}

void Firefox::act(const json& source, bool wait) {
  // json::array makes sure of a list with one source; plain braces around a single value can be
  // taken as a copy of it.
  const json params{{"context", context_}, {"actions", json::array({source})}};
  if (wait) {
    call("input.performActions", params);
  } else {
    post("input.performActions", params);
  }
}

namespace {

// The source's id is the same for down and up, so Firefox sees one keyboard and a key stays held
// between the two commands. A code missing from keyValues throws before anything is sent.
json keyAction(const std::string& type, const std::string& code) {
  const auto found = keyValues.find(code);
  if (found == keyValues.end()) throw std::invalid_argument("no key " + code);
  return {{"type", "key"}, {"id", "keyboard"}, {"actions", {{{"type", type}, {"value", found->second}}}}};
}

// Pressing has no position of its own, so the pointer is moved to x, y first, within the same
// command. Buttons are numbered as in the DOM: "left" is 0, "right" is 2, and any other name gives
// 1, the middle one.
json mouseAction(const std::string& type, const std::string& button, int x, int y) {
  const int number = button == "left" ? 0 : button == "right" ? 2 : 1;
  return {{"type", "pointer"},
          {"id", "mouse"},
          {"parameters", {{"pointerType", "mouse"}}},
          {"actions", {{{"type", "pointerMove"}, {"x", x}, {"y", y}}, {{"type", type}, {"button", number}}}}};
}

}  // namespace

void Firefox::keyDown(const std::string& code, bool wait) { act(keyAction("keyDown", code), wait); }
void Firefox::keyUp(const std::string& code, bool wait) { act(keyAction("keyUp", code), wait); }
void Firefox::mouseDown(const std::string& button, int x, int y, bool wait) {
  act(mouseAction("pointerDown", button, x, y), wait);
}
void Firefox::mouseUp(const std::string& button, int x, int y, bool wait) {
  act(mouseAction("pointerUp", button, x, y), wait);
}

void Firefox::putInBackground() {
  // Kept so that bringToFront can close the tab again.
  otherTab_ = call("browsingContext.create", {{"type", "tab"}}).value("context", "");
  call("browsingContext.activate", {{"context", otherTab_}});
}

void Firefox::bringToFront() {
  // The page is activated before the other tab is closed, so the choice of the next tab is not
  // left to Firefox. Without another tab this just activates the page.
  call("browsingContext.activate", {{"context", context_}});
  if (!otherTab_.empty()) call("browsingContext.close", {{"context", otherTab_}});
  otherTab_.clear();
}

std::optional<e2e::RgbImage> Firefox::screenshot(const e2e::Rect& area) {
  // The area is measured from the viewport's corner, not the document's, so scrolling changes what
  // it shows.
  const json shot =
      call("browsingContext.captureScreenshot",
           {{"context", context_},
            {"origin", "viewport"},
            {"clip", {{"type", "box"}, {"x", area.x}, {"y", area.y}, {"width", area.width}, {"height", area.height}}}});
  return imageFromBase64Png(shot.value("data", std::string()), *profile_ / "screenshot.png");
}

}  // namespace web
