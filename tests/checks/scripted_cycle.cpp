// The scripted cycle: each step waits for the window to show its effect, so the
// same script drives the game at full speed and many times slowed down.
#include "checks/scripted_cycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "harness/game_process.h"
#include "harness/image.h"
#include "harness/pulse_server.h"
#include "harness/virtual_display.h"
#include "harness/x_session.h"

namespace checks {
namespace {

using e2e::milliseconds;
using e2e::RgbImage;
using Clock = std::chrono::steady_clock;

constexpr e2e::Rgb clearColour{162, 183, 99};
constexpr e2e::Rgb black{0, 0, 0};
constexpr milliseconds pollInterval{30};
constexpr milliseconds minimumReleaseWait{200};

class Script {
 public:
  Script(e2e::XSession& x, e2e::WindowId window, const CycleOptions& options)
      : x_(x), window_(window), options_(options) {}

  // The first picture for which `shown` holds, or nothing after `timeout`.
  std::optional<RgbImage> waitFor(const std::function<bool(const RgbImage&)>& shown, milliseconds timeout) {
    std::optional<RgbImage> found;
    e2e::pollUntil(
        timeout,
        [&] {
          auto image = x_.screenshot(window_);
          if (image && shown(*image)) found = std::move(image);
          return found.has_value();
        },
        pollInterval);
    return found;
  }

  // A picture that stays the same for a moment: the game has settled on it.
  std::optional<RgbImage> settled(const std::function<bool(const RgbImage&)>& shown) {
    std::optional<RgbImage> last;
    const auto deadline = Clock::now() + options_.stepTimeout;
    while (Clock::now() < deadline) {
      auto image = waitFor(shown, options_.stepTimeout);
      if (!image) return std::nullopt;
      if (last && *last == *image) return image;
      last = std::move(image);
      std::this_thread::sleep_for(lastLatency_ + milliseconds(300));
    }
    return std::nullopt;
  }

  // Holds a key or button down until the window shows anything but `before`
  // (a frame has read it), then lets go and leaves the release time to be read
  // in a frame of its own, so that the next press is seen as a new one.
  std::optional<RgbImage> holdUntilChanged(const std::function<void(bool)>& hold, const RgbImage& before) {
    const auto start = Clock::now();
    hold(true);
    auto changed = waitFor([&](const RgbImage& image) { return !(image == before); }, options_.stepTimeout);
    lastLatency_ = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    hold(false);
    std::this_thread::sleep_for(std::max(minimumReleaseWait, 2 * lastLatency_));
    return changed;
  }

  std::optional<RgbImage> pressKey(const std::string& key, const RgbImage& before) {
    return holdUntilChanged([&](bool down) { down ? x_.keyDown(key) : x_.keyUp(key); }, before);
  }

  std::optional<RgbImage> pressButton(int button, const RgbImage& before) {
    return holdUntilChanged([&](bool down) { down ? x_.buttonDown(button) : x_.buttonUp(button); }, before);
  }

  void keep(const RgbImage& image, const std::string& step) const {
    e2e::savePng(image, e2e::outputDirectory() / ("checks." + options_.label + "." + step + ".png"));
  }

  milliseconds lastLatency() const { return lastLatency_; }

 private:
  e2e::XSession& x_;
  e2e::WindowId window_;
  const CycleOptions& options_;
  milliseconds lastLatency_{0};
};

bool presented(const RgbImage& image) {
  return image.width() == 720 && image.height() == 540 && e2e::countPixels(image, black) < 720L * 540L;
}

// The play screen has no background picture: the clear colour fills most of it,
// and all of its upper part, above where notes fly and the pop-up shows, once
// the title has slid out.
bool playScreen(const RgbImage& image) {
  return image.width() == 720 && !e2e::findPixelNot(image, e2e::Rect{0, 0, 720, 150}, clearColour) &&
         e2e::countPixels(image, clearColour) > 720L * 540L / 2;
}

void runSteps(Script& script, e2e::XSession& x, e2e::WindowId window, const CycleOptions& options) {
  const auto title = script.settled(presented);
  ASSERT_TRUE(title.has_value()) << "the title never settled";
  script.keep(*title, "title");
  ASSERT_FALSE(playScreen(*title)) << "the first screen is not the title";
  x.focus(window);
  ASSERT_EQ(x.focusedWindow(), window);

  // Down, Down, Up: Start -> About -> Quit -> About.
  const auto about = script.pressKey("Down", *title);
  ASSERT_TRUE(about.has_value()) << "Down changed nothing on the title";
  const auto quit = script.pressKey("Down", *about);
  ASSERT_TRUE(quit.has_value()) << "the second Down changed nothing";
  const auto aboutAgain = script.pressKey("Up", *quit);
  ASSERT_TRUE(aboutAgain.has_value()) << "Up changed nothing";
  script.keep(*aboutAgain, "menu-about");
  EXPECT_TRUE(*aboutAgain == *about) << "Down, Down, Up does not highlight About as one Down does";

  // About opens over the title and closes back to it, Start highlighted.
  const auto panel = script.pressKey("Return", *aboutAgain);
  ASSERT_TRUE(panel.has_value()) << "Return on About opened nothing";
  script.keep(*panel, "about");
  const auto closed = script.pressKey("Return", *panel);
  ASSERT_TRUE(closed.has_value()) << "Return did not close the About panel";
  EXPECT_TRUE(*closed == *title) << "the About panel did not close back to the title with Start highlighted";

  // Start: the title slides away and play begins.
  ASSERT_TRUE(script.pressKey("Return", *closed).has_value()) << "Return on Start did nothing";
  const auto play = script.waitFor(playScreen, options.stepTimeout);
  ASSERT_TRUE(play.has_value()) << "play never began";
  const auto playStart = Clock::now();
  script.keep(*play, "play");

  // A press of each button early in the song: each shows as the character's
  // reaction (or, in a slowed-down run, as whatever else moved meanwhile).
  x.movePointer(window, 360, 100);
  for (const auto& [name, press] :
       std::vector<std::pair<std::string, std::function<std::optional<RgbImage>(const RgbImage&)>>>{
           {"Z", [&](const RgbImage& before) { return script.pressKey("z", before); }},
           {"X", [&](const RgbImage& before) { return script.pressKey("x", before); }},
           {"left button", [&](const RgbImage& before) { return script.pressButton(1, before); }},
           {"right button", [&](const RgbImage& before) { return script.pressButton(3, before); }},
       }) {
    const auto before = x.screenshot(window);
    ASSERT_TRUE(before.has_value());
    EXPECT_TRUE(press(*before).has_value()) << name << " changed nothing in play";
  }

  // On through the first notes, pressing now and then without waiting for it to show.
  const auto until =
      playStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.playSeconds));
  bool lane0 = true;
  while (Clock::now() < until) {
    const std::string key = lane0 ? "z" : "x";
    x.keyDown(key);
    std::this_thread::sleep_for(std::max(milliseconds(60), script.lastLatency()));
    x.keyUp(key);
    std::this_thread::sleep_for(std::max(milliseconds(300), script.lastLatency()));
    lane0 = !lane0;
  }
  if (auto late = x.screenshot(window)) script.keep(*late, "later-play");
}

}  // namespace

CycleOutcome runScriptedCycle(const CycleOptions& options) {
  CycleOutcome outcome;
  std::unique_ptr<e2e::VirtualDisplay> display;
  std::unique_ptr<e2e::PulseServer> pulse;
  try {
    display = std::make_unique<e2e::VirtualDisplay>();
    pulse = std::make_unique<e2e::PulseServer>();
  } catch (const std::exception& error) {
    ADD_FAILURE() << "the display or the audio server did not start: " << error.what();
    return outcome;
  }

  e2e::GameOptions game;
  game.display = display->name();
  game.audio = pulse.get();
  game.workingDirectory = e2e::checkoutRoot();
  game.extraEnvironment = options.environment;
  game.launcher = options.launcher;
  // The X session closes before the game is stopped, and both before the servers.
  e2e::GameProcess process(game);
  {
    e2e::XSession x(display->name());
    const auto window = x.waitForWindow("Bramblebeat", options.startTimeout, process.pid());
    if (!window) {
      ADD_FAILURE() << "no window titled Bramblebeat; the game " << (process.running() ? "still runs" : "has ended");
    } else {
      Script script(x, *window, options);
      runSteps(script, x, *window, options);
      x.requestClose(*window);
    }
  }
  if (const auto status = process.waitExit(options.exitTimeout)) {
    outcome.exited = true;
    outcome.status = *status;
  } else {
    ADD_FAILURE() << "the game still runs " << options.exitTimeout.count() << " ms after its window was asked to close";
    outcome.status = process.stop();
  }
  outcome.standardError = process.standardError();
  return outcome;
}

}  // namespace checks
