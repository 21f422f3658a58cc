// The browser build (build/web, made by scripts/web) in Debian's headless
// Chromium and Firefox ESR, served over HTTP as a player would get it. In
// both, the page loads without a console error, draws the title exactly as
// the desktop's reference picture at any window size, answers the menu's
// keys as the desktop does, keeps its sound off until the first key and F12
// for the browser, and ends on Quit; its line of controls names the keys, the
// pause's among them; and in Firefox a play's first notes pressed by the
// page's clock are graded Perfect or Good. In Chromium besides: the audio
// offset set on Options is kept across a reload. In a play, the page hidden
// for a second behind another tab comes back paused where it was hidden,
// stays so, and after Escape and the count goes on from there with the music
// on the clock; then a scripted player pressing every chart note at its
// time, by the game's own clock read from the page (with the mouse, a pad and
// the keys), reaches the results with the sound running throughout. A pad
// seen through the Gamepad API moves the menus and starts the song. On a
// phone's screen the title takes the largest whole scale, touches choose on
// the menus and panels and are not clicks, the pause mark pauses a play (no
// lane press) and Resume goes on after the count, and touches play the whole
// chart. Each browser's cases are skipped, saying why, when it cannot start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "browser.h"
#include "harness/game_process.h"
#include "harness/golden.h"
#include "harness/heard_lag.h"
#include "harness/player.h"
#include "music/music_sync.h"
#include "page.h"
#include "pause_screen.h"
#include "songs/built_in_chart.h"
#include "state/settings.h"

namespace web {
namespace {

using e2e::Clock;
using e2e::Rect;
using e2e::RgbImage;

// The page's one line of controls under the canvas, in CSS pixels.
constexpr int controlsHeight = 28;
// A window that shows the canvas at scale 3 and nothing around it, as the desktop's.
constexpr int pageWidth = 720;
constexpr int pageHeight = 540 + controlsHeight;
constexpr milliseconds loadTimeout{30000};
constexpr milliseconds screenTimeout{5000};
// Held past a frame of the game, as a finger would.
constexpr double keyHoldSeconds = 0.08;
// A paused song stands at the song time of the last frame played: up to a
// frame (and a late one) before the page's clock read just before.
constexpr double lastFrameSlack = 0.05;

class BrowserPage : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    browser_ = Browser::start(pageWidth, pageHeight, audio_, why);
    if (!browser_) GTEST_SKIP() << "Chromium cannot start, so the browser build is not tested: " << why;
    server_ = std::make_unique<PageServer>(BRAMBLEBEAT_WEB_PAGE_DIR);
    browser_->open(server_->url() + "index.html");
  }

  void TearDown() override {
    if (!browser_) return;
    browser_->drain();
    for (const std::string& error : browser_->errors()) ADD_FAILURE() << "the page reported: " << error;
  }

  // The title's first frames, once the page has loaded the game.
  RgbImage waitForTitle(const std::string& what) {
    return waitForCanvas(
        *browser_, what, [](const RgbImage& c) { return e2e::titleShown(c, 0); }, loadTimeout);
  }

  e2e::PulseServer audio_;
  std::unique_ptr<Browser> browser_;
  std::unique_ptr<PageServer> server_;
};

// The same page in each browser the tests drive, by what every browser
// offers (keys, mouse buttons, the canvas, the page's own values).
class EveryBrowserPage : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    std::string why;
    browser_ = startBrowser(GetParam(), pageWidth, pageHeight, audio_, why);
    if (!browser_) {
      GTEST_SKIP() << engineName(GetParam()) << " cannot start, so the browser build is not tested in it: " << why;
    }
    server_ = std::make_unique<PageServer>(BRAMBLEBEAT_WEB_PAGE_DIR);
    browser_->open(server_->url() + "index.html");
  }

  void TearDown() override {
    if (!browser_) return;
    browser_->drain();
    for (const std::string& error : browser_->errors()) ADD_FAILURE() << "the page reported: " << error;
  }

  RgbImage waitForTitle(const std::string& what) {
    return waitForCanvas(
        *browser_, what, [](const RgbImage& c) { return e2e::titleShown(c, 0); }, loadTimeout);
  }

  e2e::PulseServer audio_;
  std::unique_ptr<PageDriver> browser_;
  std::unique_ptr<PageServer> server_;
};

TEST_P(EveryBrowserPage, ShowsTheDesktopsTitleAnswersTheMenuAndStartsTheSoundOnTheFirstKey) {
  const RgbImage title = waitForTitle("title");
  ASSERT_TRUE(e2e::titleShown(title, 0)) << "no title with Start highlighted within " << loadTimeout.count() << " ms";
  EXPECT_EQ(e2e::differenceFromGolden(title, "title"), std::nullopt);

  // The canvas takes the page but for the line of controls; its drawing
  // buffer is that size, and the game draws through WebGL 2.
  const CanvasBox box = canvasBox(*browser_);
  EXPECT_EQ(box.area.width, pageWidth);
  EXPECT_EQ(box.area.height, pageHeight - controlsHeight);
  EXPECT_EQ(box.bufferWidth, box.area.width);
  EXPECT_EQ(box.bufferHeight, box.area.height);
  EXPECT_EQ(browser_->evaluate("canvas.getContext('webgl2') !== null"), true)
      << "the game's context is not WebGL 2 (a WebGL 1 canvas has no WebGL 2 context)";

  // The line of controls names the keys, the pause's among them.
  const auto controls = [&](const char* line) {
    return browser_
        ->evaluate(std::string("(e => e.hidden ? '' : e.textContent.replace(/\\s+/g, ' '))(") +
                   "document.getElementById('" + line + "'))")
        .get<std::string>();
  };
  EXPECT_NE(controls("keys").find("Pause: Esc or P"), std::string::npos) << controls("keys");
  EXPECT_EQ(controls("touches"), "") << "a page without a touch screen names the touch controls";

  // No sound before a gesture, as browsers demand.
  EXPECT_EQ(audioStates(*browser_), "suspended");

  struct MenuStep {
    const char* key;
    int selection;
    const char* golden;
  };
  for (const MenuStep step :
       {MenuStep{"ArrowDown", 1, "title-about-highlighted"}, MenuStep{"ArrowDown", 2, "title-quit-highlighted"},
        MenuStep{"ArrowUp", 1, "title-about-highlighted"}}) {
    SCOPED_TRACE(std::string("after ") + step.key);
    press(*browser_, step.key);
    const RgbImage menu = waitForCanvas(
        *browser_, std::string("menu-") + std::to_string(step.selection),
        [&](const RgbImage& c) { return e2e::titleShown(c, step.selection); }, screenTimeout);
    EXPECT_TRUE(e2e::titleShown(menu, step.selection)) << "the pointer is not beside entry " << step.selection;
    EXPECT_EQ(e2e::differenceFromGolden(menu, step.golden), std::nullopt);
  }
  // The first key turned the sound on.
  std::string states;
  e2e::pollUntil(milliseconds(3000), [&] { return (states = audioStates(*browser_)) == "running"; });
  EXPECT_EQ(states, "running") << "the audio context did not start on the first key";

  press(*browser_, "Enter");
  const RgbImage about = waitForCanvas(*browser_, "about", e2e::aboutShown, screenTimeout);
  EXPECT_TRUE(e2e::aboutShown(about)) << "Enter on About did not open the panel";
  EXPECT_EQ(e2e::differenceFromGolden(about, "about"), std::nullopt);
  press(*browser_, "Enter");
  const RgbImage back = waitForCanvas(
      *browser_, "title-after-about", [](const RgbImage& c) { return e2e::titleShown(c, 0); }, screenTimeout);
  EXPECT_EQ(back, title) << "the menu after About differs from the title's first frames";

  // A larger window: the canvas follows it, and the picture sits at the largest
  // whole scale that fits, centred on black, exactly as in a desktop window.
  browser_->resize(1000, 600 + controlsHeight);
  const RgbImage resized = waitForCanvas(
      *browser_, "title-resized",
      [&](const RgbImage& c) { return canvasBox(*browser_).bufferWidth == 1000 && e2e::titleShown(c, 0); },
      screenTimeout);
  const CanvasBox wide = canvasBox(*browser_);
  EXPECT_EQ(wide.bufferWidth, 1000);
  EXPECT_EQ(wide.bufferHeight, 600);
  EXPECT_EQ(e2e::differenceFromGolden(resized, "title"), std::nullopt);
  if (const auto shot = browser_->screenshot(wide.area)) {
    const e2e::Placement placement = e2e::canvasPlacement(shot->width(), shot->height());
    EXPECT_EQ(placement.scale, 3);
    EXPECT_EQ(e2e::findNonUniformBlock(*shot, placement.area, placement.scale), std::nullopt);
    EXPECT_EQ(e2e::findPixelNot(*shot, {0, 0, placement.area.x, shot->height()}, {0, 0, 0}), std::nullopt)
        << "the band left of the picture is not black";
    EXPECT_EQ(e2e::findPixelNot(*shot, {0, 0, shot->width(), placement.area.y}, {0, 0, 0}), std::nullopt)
        << "the band above the picture is not black";
  }

  // The page keeps the game's keys from scrolling it, and leaves F12 (and
  // every other key) to the browser.
  const auto defaultPrevented = [&](const std::string& code) {
    browser_->evaluate(
        "window.lastKeyPrevented = new Promise(r => addEventListener('keydown', e => r(e.defaultPrevented),"
        " {once: true})); true");
    press(*browser_, code);
    return browser_->evaluate("window.lastKeyPrevented");
  };
  EXPECT_EQ(defaultPrevented("F12"), false) << "the page takes F12 from the browser";
  EXPECT_EQ(defaultPrevented("ArrowDown"), true) << "the arrow keys would scroll the page";
  EXPECT_EQ(browser_->evaluate("document.activeElement === canvas"), true) << "the canvas does not have the focus";

  // Quit ends the game as on the desktop, and the page says so.
  const auto quitShown = [](const RgbImage& c) { return e2e::titleShown(c, 2); };
  for (int down = 0; down < 2 && !quitShown(waitForCanvas(*browser_, "menu-before-quit", quitShown, screenTimeout / 5));
       ++down) {
    press(*browser_, "ArrowDown");
  }
  ASSERT_TRUE(quitShown(waitForCanvas(*browser_, "menu-quit", quitShown, screenTimeout))) << "Quit is not highlighted";
  press(*browser_, "Enter");
  std::string status;
  e2e::pollUntil(milliseconds(5000), [&] {
    status = browser_->evaluate("document.getElementById('status').textContent").get<std::string>();
    return status.find("ended") != std::string::npos;
  });
  EXPECT_NE(status.find("The game has ended"), std::string::npos) << "after Quit the page says: " << status;
  // Keys, buttons and resizes after the end reach nothing (no error on the console).
  press(*browser_, "KeyZ");
  browser_->mouseDown("left", 100, 100);
  browser_->mouseUp("left", 100, 100);
  browser_->resize(pageWidth, pageHeight);
  std::this_thread::sleep_for(milliseconds(300));
}

INSTANTIATE_TEST_SUITE_P(Chromium, EveryBrowserPage, ::testing::Values(Engine::Chromium));
INSTANTIATE_TEST_SUITE_P(Firefox, EveryBrowserPage, ::testing::Values(Engine::Firefox));

// A play's opening, where Chromium plays the whole chart below: the first
// notes pressed at their times by the page's clock, by the mouse's buttons
// over the canvas and then by the keys, each graded Perfect or Good as its
// pop-up shows, the sound running throughout. It prints how late the
// presses reached the page.
class OpeningPlay : public EveryBrowserPage {};

TEST_P(OpeningPlay, TheFirstNotesPressedByThePagesClockAreGraded) {
  ASSERT_TRUE(e2e::titleShown(waitForTitle("opening-title"), 0)) << "the title did not come up";
  press(*browser_, "Enter");
  ASSERT_TRUE(waitForSongStart(*browser_)) << "no song started after Enter";
  const auto start = songStartOnOurClock(*browser_);
  ASSERT_TRUE(start.has_value());
  // The song time at which each press reached the page.
  browser_->evaluate(
      "window.pressTimes = []; for (const type of ['keydown', 'mousedown'])"
      " addEventListener(type, () => pressTimes.push(Module._bramblebeatSongTime()), {capture: true}); true");

  constexpr std::size_t notes = 12;  // to 16.3 s
  constexpr std::size_t mouseNotes = 6;
  const CanvasBox box = canvasBox(*browser_);
  const int mouseX = box.area.x + box.area.width / 2;
  const int mouseY = box.area.y + box.area.height / 2;
  std::vector<std::string> popups;
  std::vector<double> sentAt;  // the song time at which each press was sent
  for (std::size_t i = 0; i < notes; ++i) {
    const auto target = e2e::after(*start, chartNotes[i].time);
    e2e::sleepUntil(target);
    const bool lane0 = chartNotes[i].lane == 0;
    const std::string button = lane0 ? "left" : "right";
    const std::string key = lane0 ? "KeyZ" : "KeyX";
    sentAt.push_back(e2e::secondsBetween(*start, Clock::now()));
    if (i < mouseNotes) {
      browser_->mouseDown(button, mouseX, mouseY, false);
    } else {
      browser_->keyDown(key, false);
    }
    e2e::sleepUntil(e2e::after(target, keyHoldSeconds));
    if (i < mouseNotes) {
      browser_->mouseUp(button, mouseX, mouseY, false);
    } else {
      browser_->keyUp(key, false);
    }
    browser_->drain();
    // Its pop-up, read a little after the press (every note here leaves time before the next).
    e2e::sleepUntil(e2e::after(target, 0.11));
    const auto canvas = gameCanvas(*browser_);
    popups.push_back(canvas ? e2e::readPopup(*canvas) : "no picture");
  }
  EXPECT_EQ(audioStates(*browser_), "running") << "the sound stopped during play";
  EXPECT_GT(audio_.playbackStreamCount(), 0) << "nothing played into the audio server during play";

  const json reached = browser_->evaluate("pressTimes");
  std::vector<double> delays;
  for (std::size_t j = 0; j < std::min(reached.size(), sentAt.size()); ++j) {
    delays.push_back((reached[j].get<double>() - sentAt[j]) * 1000.0);
  }
  std::string words;
  for (const std::string& word : popups) words += (words.empty() ? "" : ", ") + (word.empty() ? "none" : word);
  std::printf("[%s] pop-ups: %s; presses reached the page %.1f ms after they were sent (median; %.1f to %.1f ms)\n",
              engineName(GetParam()), words.c_str(), e2e::percentileOf(delays, 0.5), e2e::percentileOf(delays, 0.0),
              e2e::percentileOf(delays, 1.0));
  EXPECT_EQ(reached.size(), notes) << "not every press reached the page";
  for (std::size_t i = 0; i < popups.size(); ++i) {
    EXPECT_TRUE(popups[i] == "Perfect" || popups[i] == "Good") << "note " << i << " showed: " << popups[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Firefox, OpeningPlay, ::testing::Values(Engine::Firefox));

// How far the music is behind the song clock, averaged over `samples` readings
// from the page 13 ms apart: the mixer takes the music a chunk of the page's
// sound (512 frames, 12 ms) at a time, and readings in step with it would all
// see one phase.
double musicLag(Browser& browser, int samples) {
  double sum = 0;
  for (int i = 0; i < samples; ++i) {
    const json times = browser.evaluate("[Module._bramblebeatSongTime(), Module._bramblebeatMusicTime()]");
    sum += times[0].get<double>() - times[1].get<double>();
    std::this_thread::sleep_for(milliseconds(13));
  }
  return sum / samples;
}

// The audio offset in the page's localStorage, as the game keeps it ("" when not there).
std::string storedAudioOffset(Browser& browser) {
  const std::string key(settingFields[0].key);
  const json value = browser.evaluate("localStorage.getItem('" + key + "') ?? ''");
  return value.get<std::string>();
}

// Options opened, the audio offset raised by `steps` ms, and closed, which keeps it.
void raiseAudioOffset(Browser& browser, int steps) {
  press(browser, "KeyO");
  for (int step = 0; step < steps; ++step) press(browser, "ArrowRight");
  press(browser, "Escape");
}

TEST_F(BrowserPage, TheAudioOffsetKeptOnOptionsSurvivesAReload) {
  ASSERT_EQ(settingFields[0].key, "audio_offset_ms");
  ASSERT_TRUE(e2e::titleShown(waitForTitle("options-title"), 0)) << "the title did not come up";
  raiseAudioOffset(*browser_, 3);
  EXPECT_TRUE(e2e::pollUntil(screenTimeout, [&] { return storedAudioOffset(*browser_) == "3"; }))
      << "closing Options kept \"" << storedAudioOffset(*browser_) << "\", not 3";

  // The reloaded game starts from the kept 3 ms: one more step keeps 4.
  browser_->open(server_->url() + "index.html");
  ASSERT_TRUE(e2e::titleShown(waitForTitle("options-reloaded"), 0)) << "the title did not come up after the reload";
  raiseAudioOffset(*browser_, 1);
  EXPECT_TRUE(e2e::pollUntil(screenTimeout, [&] { return storedAudioOffset(*browser_) == "4"; }))
      << "after the reload, Options kept \"" << storedAudioOffset(*browser_) << "\", not 4";
}

// A pad the page reports through the Gamepad API moves the title's menu by
// its D-pad and its left stick (once per push, past the dead zone), opens and
// closes About by its bottom face button, opens Options by its right one and
// starts the song by Start, also after it was unplugged and plugged in
// again, as on the desktop. (A pad's buttons do not let a
// page start its sound, as a key, click or touch does: browsers do not count
// them as the player's gesture.)
TEST_F(BrowserPage, APadMovesTheMenusAndStartsTheSong) {
  ASSERT_TRUE(e2e::titleShown(waitForTitle("pad-title"), 0)) << "the title did not come up";
  connectStandInPad(*browser_);
  const auto pushStick = [&](double value) {
    setPadAxis(*browser_, leftStickY, value);
    std::this_thread::sleep_for(milliseconds(150));
    setPadAxis(*browser_, leftStickY, 0.0);
    std::this_thread::sleep_for(milliseconds(50));
  };
  struct MenuStep {
    const char* what;
    std::function<void()> move;
    int selection;
    const char* golden;
  };
  for (const MenuStep& step :
       {MenuStep{"D-pad down", [&] { pressPad(*browser_, PadButton::DpadDown); }, 1, "title-about-highlighted"},
        MenuStep{"stick down", [&] { pushStick(0.9); }, 2, "title-quit-highlighted"},
        MenuStep{"stick up", [&] { pushStick(-0.9); }, 1, "title-about-highlighted"}}) {
    SCOPED_TRACE(std::string("after ") + step.what);
    step.move();
    const RgbImage menu = waitForCanvas(
        *browser_, std::string("pad-menu-") + std::to_string(step.selection),
        [&](const RgbImage& c) { return e2e::titleShown(c, step.selection); }, screenTimeout);
    EXPECT_TRUE(e2e::titleShown(menu, step.selection)) << "the pointer is not beside entry " << step.selection;
    EXPECT_EQ(e2e::differenceFromGolden(menu, step.golden), std::nullopt);
  }
  pressPad(*browser_, PadButton::BottomFace);
  EXPECT_TRUE(e2e::aboutShown(waitForCanvas(*browser_, "pad-about", e2e::aboutShown, screenTimeout)))
      << "the bottom face button on About did not open the panel";
  pressPad(*browser_, PadButton::BottomFace);
  const auto titleAtStart = [](const RgbImage& c) { return e2e::titleShown(c, 0); };
  EXPECT_TRUE(e2e::titleShown(waitForCanvas(*browser_, "pad-title-after-about", titleAtStart, screenTimeout), 0))
      << "the bottom face button did not close About";

  // Options by the right face button, which goes back where Escape does, and
  // its value changed by the D-pad's right: kept once it closes.
  pressPad(*browser_, PadButton::RightFace);
  pressPad(*browser_, PadButton::DpadRight);
  pressPad(*browser_, PadButton::RightFace);
  EXPECT_TRUE(e2e::pollUntil(screenTimeout, [&] { return storedAudioOffset(*browser_) == "1"; }))
      << "the pad's Options, right and back kept \"" << storedAudioOffset(*browser_) << "\", not 1";

  ASSERT_TRUE(e2e::titleShown(waitForCanvas(*browser_, "pad-title-after-options", titleAtStart, screenTimeout), 0))
      << "the right face button did not close Options";
  // Unplugged, it is read no more; plugged in again, Start starts the song.
  disconnectStandInPad(*browser_);
  pressPad(*browser_, PadButton::DpadDown);
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_TRUE(e2e::titleShown(waitForCanvas(*browser_, "pad-unplugged", titleAtStart, screenTimeout), 0))
      << "the D-pad of a pad unplugged still moved the menu";
  connectStandInPad(*browser_);
  pressPad(*browser_, PadButton::Start);
  EXPECT_TRUE(waitForSongStart(*browser_)) << "Start on the pad started no song";
}

TEST_F(BrowserPage, ScriptedPlayerReachesTheResultsByThePagesClockWithTheMusicKeptOnIt) {
  ASSERT_TRUE(e2e::titleShown(waitForTitle("play-title"), 0)) << "the title did not come up";

  // Enter, the first key, starts the slide into play and the sound.
  connectStandInPad(*browser_);
  press(*browser_, "Enter");
  ASSERT_TRUE(waitForSongStart(*browser_)) << "no song started after Enter";
  auto start = songStartOnOurClock(*browser_);
  ASSERT_TRUE(start.has_value());

  // A desktop's page draws no pause mark: nothing there to touch.
  e2e::sleepUntil(e2e::after(*start, 1.5));
  const auto playing = gameCanvas(*browser_);
  ASSERT_TRUE(playing.has_value());
  EXPECT_FALSE(pauseMarkShown(*playing)) << "a page without a touch screen shows the pause mark";

  // Another tab brought to the front over this one, as a player does: the
  // page is hidden and runs no frames, and the frame on its return pauses the
  // play where the last one before it left the song. Hidden for a second once
  // the music has settled on the clock and before the first note (at 5.9 s),
  // it comes back to the panel, and stays there.
  e2e::sleepUntil(e2e::after(*start, 2.1));
  const double lagBefore = musicLag(*browser_, 15);
  e2e::sleepUntil(e2e::after(*start, 2.5));
  const double hiddenAt = songTime(*browser_);
  browser_->putInBackground();
  EXPECT_EQ(browser_->evaluate("document.visibilityState"), "hidden");
  std::this_thread::sleep_for(milliseconds(1000));
  browser_->bringToFront();
  const RgbImage paused = waitForCanvas(
      *browser_, "paused-on-return", [](const RgbImage& c) { return pausePanelShown(c, 0); }, screenTimeout);
  ASSERT_TRUE(pausePanelShown(paused, 0)) << "the page came back from behind another tab without the pause panel";
  const double stood = songTime(*browser_);
  const double musicStood = musicTime(*browser_);
  EXPECT_GT(stood, hiddenAt - lastFrameSlack) << "the song went back";
  EXPECT_LT(stood, hiddenAt + 0.2) << "the song clock ran on while the page was hidden";
  std::this_thread::sleep_for(milliseconds(500));
  const auto later = gameCanvas(*browser_);
  EXPECT_TRUE(later && pausePanelShown(*later, 0)) << "the pause went on by itself";
  EXPECT_EQ(songTime(*browser_), stood) << "the song clock runs while paused";
  EXPECT_EQ(musicTime(*browser_), musicStood) << "the music plays on while paused";

  // Escape: the count, then the song goes on from where it stood, with the
  // music back on the clock.
  const auto resumed = Clock::now();
  press(*browser_, "Escape");
  EXPECT_EQ(
      pauseCountShown(waitForCanvas(
          *browser_, "pause-count", [](const RgbImage& c) { return !pauseCountShown(c).empty(); }, screenTimeout)),
      "3")
      << "no count after Escape on the pause panel";
  const auto goneOnAt = waitForSongToGoOn(*browser_, stood, screenTimeout);
  ASSERT_TRUE(goneOnAt.has_value()) << "the song did not go on after Escape";
  EXPECT_GE(e2e::secondsBetween(resumed, Clock::now()), pauseCountSeconds) << "the song went on before the count";
  EXPECT_LT(*goneOnAt - stood, 0.1) << "the song did not go on from where it stood";
  start = songStartOnOurClock(*browser_);
  ASSERT_TRUE(start.has_value());
  e2e::sleepUntil(e2e::after(*start, stood + 1.2));
  const double lagAfter = musicLag(*browser_, 30);
  std::printf("music behind the clock: %.1f ms before the page was hidden, %.1f ms after the pause\n",
              lagBefore * 1000.0, lagAfter * 1000.0);
  // The game's own tolerance, and a little for the readings' spread.
  EXPECT_NEAR(lagAfter, lagBefore, musicDriftTolerance + 0.01) << "the music did not go on on the clock";

  // The first notes with the mouse buttons over the canvas, the next ones
  // with a pad, every button of each half in turn, the rest with the keys.
  constexpr std::size_t mouseNotes = 20;
  constexpr std::size_t padNotes = 24;
  const PadButton padHalves[2][6] = {{PadButton::DpadLeft, PadButton::DpadUp, PadButton::DpadRight, PadButton::DpadDown,
                                      PadButton::LeftShoulder, PadButton::LeftTrigger},
                                     {PadButton::BottomFace, PadButton::RightFace, PadButton::LeftFace,
                                      PadButton::TopFace, PadButton::RightShoulder, PadButton::RightTrigger}};
  std::size_t padPresses[2] = {0, 0};
  const CanvasBox box = canvasBox(*browser_);
  const int mouseX = box.area.x + box.area.width / 2;
  const int mouseY = box.area.y + box.area.height / 2;
  std::vector<std::string> audioDuringPlay;
  int playbackStreams = 0;
  double worstLateness = 0;
  for (std::size_t i = 0; i < chartNoteCount; ++i) {
    const auto target = e2e::after(*start, chartNotes[i].time);
    e2e::sleepUntil(target);
    const int lane = chartNotes[i].lane;
    const bool lane0 = lane == 0;
    const bool byPad = i >= mouseNotes && i < mouseNotes + padNotes;
    const PadButton padButton = padHalves[lane][padPresses[lane] % 6];
    if (i < mouseNotes) {
      browser_->mouseDown(lane0 ? "left" : "right", mouseX, mouseY, false);
    } else if (byPad) {
      setPadButton(*browser_, padButton, true, false);
    } else {
      browser_->keyDown(lane0 ? "KeyZ" : "KeyX", false);
    }
    worstLateness = std::max(worstLateness, e2e::secondsBetween(target, Clock::now()));
    e2e::sleepUntil(e2e::after(target, keyHoldSeconds));
    if (i < mouseNotes) {
      browser_->mouseUp(lane0 ? "left" : "right", mouseX, mouseY, false);
    } else if (byPad) {
      setPadButton(*browser_, padButton, false, false);
      ++padPresses[lane];
    } else {
      browser_->keyUp(lane0 ? "KeyZ" : "KeyX", false);
    }
    browser_->drain();
    // In a long enough gap, a look at the sound.
    if (i % 30 == 10 && i + 1 < chartNoteCount &&
        e2e::secondsBetween(Clock::now(), e2e::after(*start, chartNotes[i + 1].time)) > 0.3) {
      audioDuringPlay.push_back(audioStates(*browser_));
      if (playbackStreams == 0) playbackStreams = audio_.playbackStreamCount();
    }
  }
  std::printf("scripted player: worst lateness of a press %.1f ms\n", worstLateness * 1000.0);
  ASSERT_FALSE(audioDuringPlay.empty());
  for (const std::string& states : audioDuringPlay) EXPECT_EQ(states, "running") << "the sound stopped during play";
  EXPECT_GT(playbackStreams, 0) << "nothing played into the audio server during play";

  const double leftOfSong = e2e::songEndSeconds + e2e::leavePlaySeconds - e2e::secondsBetween(*start, Clock::now());
  const RgbImage results = waitForCanvas(*browser_, "results", e2e::resultsShown,
                                         milliseconds(static_cast<long>(leftOfSong * 1000.0) + 10000));
  ASSERT_TRUE(e2e::resultsShown(results)) << "no results screen after the song";
  const e2e::ResultFigures figures = e2e::readResults(results);
  std::printf("results: %s\n", figures.describe().c_str());
  ::testing::Test::RecordProperty("results", figures.describe());
  const auto perfect = e2e::countOf(figures.perfect);
  const auto good = e2e::countOf(figures.good);
  const auto bad = e2e::countOf(figures.bad);
  const auto miss = e2e::countOf(figures.miss);
  ASSERT_TRUE(perfect && good && bad && miss) << "unreadable figures: " << figures.describe();
  EXPECT_EQ(*perfect + *good + *bad + *miss, static_cast<long>(chartNoteCount)) << figures.describe();
  EXPECT_GE(*perfect + *good, 145) << figures.describe();

  // The play is kept in the page's storage, and a reload leaves it there:
  // the header naming the columns, then the play's line with its counts.
  browser_->open(server_->url() + "index.html");
  ASSERT_TRUE(e2e::titleShown(waitForTitle("title-after-play"), 0)) << "the title did not come up after the reload";
  const std::string kept = browser_->evaluate("localStorage.getItem('bramblebeat.plays') ?? ''").get<std::string>();
  EXPECT_EQ(kept.rfind("time\tperfect\tgood\tbad\tmiss\t", 0), 0U) << kept;
  const std::string counts =
      "\t" + figures.perfect + "\t" + figures.good + "\t" + figures.bad + "\t" + figures.miss + "\t";
  EXPECT_NE(kept.find(counts), std::string::npos) << "no line of this play (" << counts << ") in: " << kept;
}

// A phone upright, and on its side: 390 x 844 CSS pixels at 3 device pixels each.
constexpr int phoneWidth = 390;
constexpr int phoneHeight = 844;
constexpr int phonePixelRatio = 3;

// A finger on a canvas pixel's centre, in the page's CSS pixels, through the
// picture's place by the whole-factor rule in the canvas's device pixels.
Browser::Finger onCanvas(const CanvasBox& box, double x, double y, int id) {
  const double ratio = static_cast<double>(box.bufferWidth) / box.area.width;
  const e2e::Placement p = e2e::canvasPlacement(box.bufferWidth, box.bufferHeight);
  return {box.area.x + (p.area.x + (x + 0.5) * p.scale) / ratio, box.area.y + (p.area.y + (y + 0.5) * p.scale) / ratio,
          id};
}

// A finger down for 0.1 s, as a tap is, then a little for the game to answer.
void tap(Browser& browser, const Browser::Finger& finger) {
  browser.touch({finger});
  std::this_thread::sleep_for(milliseconds(100));
  browser.touch({});
  std::this_thread::sleep_for(milliseconds(100));
}

// The picture's whole scale on the page as it stands, from a screenshot of the
// canvas in device pixels, where each canvas pixel is one uniform block.
int shownScale(Browser& browser, const CanvasBox& box) {
  const auto shot = browser.screenshot(box.area);
  if (!shot) return 0;
  EXPECT_EQ(shot->width(), box.bufferWidth) << "the screenshot is not in device pixels";
  const e2e::Placement placement = e2e::canvasPlacement(shot->width(), shot->height());
  EXPECT_EQ(e2e::findNonUniformBlock(*shot, placement.area, placement.scale), std::nullopt);
  return placement.scale;
}

// The page loaded on a phone's screen, held so; the canvas's box once its title shows.
CanvasBox openOnPhone(Browser& browser, const std::string& url, int width, int height) {
  browser.emulatePhone(width, height, phonePixelRatio);
  browser.open(url);
  waitForCanvas(
      browser, "phone-" + std::to_string(width), [](const RgbImage& c) { return e2e::titleShown(c, 0); }, loadTimeout);
  return canvasBox(browser);
}

// A tap on a canvas pixel of a phone's page, by a finger of its own.
class PhonePage : public BrowserPage {
 protected:
  void tapAt(double x, double y) { tap(*browser_, onCanvas(box_, x, y, nextFinger_++)); }
  // Start by its row: the song's start on our clock.
  std::optional<Clock::time_point> startByTouch() {
    tapAt(110, 124);
    if (!waitForSongStart(*browser_)) return std::nullopt;
    return songStartOnOurClock(*browser_);
  }

  CanvasBox box_;
  int nextFinger_ = 1;
};

// Upright, the canvas takes the screen but for the line of controls, in
// device pixels: 1170 x 2448, where the whole scale that fits is 4 (by the width).
TEST_F(PhonePage, UprightTheTitleTakesTheLargestWholeScale) {
  const CanvasBox upright = openOnPhone(*browser_, server_->url() + "index.html", phoneWidth, phoneHeight);
  EXPECT_EQ(upright.area.width, phoneWidth);
  EXPECT_EQ(upright.area.height, phoneHeight - controlsHeight);
  EXPECT_EQ(upright.bufferWidth, phoneWidth * phonePixelRatio);
  EXPECT_EQ(upright.bufferHeight, (phoneHeight - controlsHeight) * phonePixelRatio);
  EXPECT_EQ(shownScale(*browser_, upright), 4);
  const auto title = gameCanvas(*browser_);
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(e2e::differenceFromGolden(*title, "title"), std::nullopt);
}

// On its side: 2532 x 1086 device pixels, where the whole scale is 6 (by the
// height). So wide a canvas shows whether positions are drawn with full float
// precision: with half floats, as a shader of medium precision has on phones
// and in Chromium, the picture came out a device pixel wider, its blocks
// uneven from a third of the way across.
TEST_F(PhonePage, OnItsSideTheTitleTakesTheLargestWholeScale) {
  const CanvasBox across = openOnPhone(*browser_, server_->url() + "index.html", phoneHeight, phoneWidth);
  EXPECT_EQ(across.bufferWidth, phoneHeight * phonePixelRatio);
  EXPECT_EQ(across.bufferHeight, (phoneWidth - controlsHeight) * phonePixelRatio);
  EXPECT_EQ(shownScale(*browser_, across), 6);
  const auto title = gameCanvas(*browser_);
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(e2e::differenceFromGolden(*title, "title"), std::nullopt);
}

TEST_F(PhonePage, TouchesChooseOnTheTitleAndItsPanelsAndAreNotClicks) {
  box_ = openOnPhone(*browser_, server_->url() + "index.html", phoneWidth, phoneHeight);
  // The page names the touch controls, and keeps touches for the game.
  EXPECT_EQ(browser_->evaluate("document.getElementById('touches').hidden"), false);
  EXPECT_EQ(browser_->evaluate("document.getElementById('keys').hidden"), true);
  EXPECT_EQ(browser_->evaluate("/Pause: touch \\|\\| top right/.test(document.getElementById('touches').textContent)"),
            true)
      << "the touch controls do not name the pause mark";
  EXPECT_EQ(browser_->evaluate("getComputedStyle(canvas).touchAction"), "none");
  EXPECT_EQ(browser_->evaluate("getComputedStyle(document.body).userSelect"), "none");
  browser_->evaluate("window.mouseDowns = 0; canvas.addEventListener('mousedown', () => ++window.mouseDowns); true");

  // About by its row, and back by Return; the first touch turned the sound on.
  tapAt(110, 134);
  EXPECT_TRUE(e2e::aboutShown(waitForCanvas(*browser_, "phone-about", e2e::aboutShown, screenTimeout)))
      << "touching About did not open it";
  std::string states;
  e2e::pollUntil(milliseconds(3000), [&] { return (states = audioStates(*browser_)) == "running"; });
  EXPECT_EQ(states, "running") << "the audio context did not start on the first touch";
  tapAt(110, 158);
  const auto titleAgain = [](const RgbImage& c) { return e2e::titleShown(c, 0); };
  EXPECT_TRUE(e2e::titleShown(waitForCanvas(*browser_, "phone-title-after-about", titleAgain, screenTimeout), 0))
      << "touching Return did not close About";

  // Options by its label, the audio offset raised by its right part, kept by Return.
  tapAt(200, 164);
  tapAt(200, 54);
  tapAt(60, 96);
  EXPECT_TRUE(e2e::pollUntil(screenTimeout, [&] { return storedAudioOffset(*browser_) == "1"; }))
      << "touching Options, the offset's right part and Return kept \"" << storedAudioOffset(*browser_) << "\"";

  // Start by its row starts the song.
  const auto start = startByTouch();
  ASSERT_TRUE(start.has_value()) << "touching Start started no song";

  // In play the pause mark shows top right; a touch on it pauses the song
  // where it stands, and is no lane press.
  e2e::sleepUntil(e2e::after(*start, 1.0));
  EXPECT_TRUE(pauseMarkShown(waitForCanvas(*browser_, "phone-play", pauseMarkShown, screenTimeout)))
      << "no pause mark in play on a touch screen";
  e2e::sleepUntil(e2e::after(*start, 1.5));
  const double touchedAt = songTime(*browser_);
  tapAt(pauseMarkX, pauseMarkY);
  const auto panelOn = [](int selection) {
    return [selection](const RgbImage& c) { return pausePanelShown(c, selection); };
  };
  ASSERT_TRUE(pausePanelShown(waitForCanvas(*browser_, "phone-paused", panelOn(0), screenTimeout), 0))
      << "touching the pause mark did not pause";
  const double stood = songTime(*browser_);
  EXPECT_GT(stood, touchedAt - lastFrameSlack) << "the song went back";
  EXPECT_LT(stood, touchedAt + 0.3) << "the pause did not open with the touch";
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(songTime(*browser_), stood) << "the song clock runs while paused";

  // A touch on Resume: the count over the playfield as the pause left it (the
  // character at rest: the mark's touch was no lane press), then the song
  // goes on from where it stood.
  const auto resumed = Clock::now();
  tapAt(pauseEntryX, pauseEntryRowY[0]);
  const RgbImage counting = waitForCanvas(
      *browser_, "phone-pause-count", [](const RgbImage& c) { return !pauseCountShown(c).empty(); }, screenTimeout);
  EXPECT_FALSE(pauseCountShown(counting).empty()) << "touching Resume started no count";
  EXPECT_EQ(characterShown(counting), "idle") << "the touch on the pause mark was taken as a lane press";
  const auto goneOnAt = waitForSongToGoOn(*browser_, stood, screenTimeout);
  ASSERT_TRUE(goneOnAt.has_value()) << "the song did not go on after Resume";
  EXPECT_GE(e2e::secondsBetween(resumed, Clock::now()), pauseCountSeconds) << "the song went on before the count";
  EXPECT_LT(*goneOnAt - stood, 0.1) << "the song did not go on from where it stood";

  // No touch was also a mouse button.
  EXPECT_EQ(browser_->evaluate("window.mouseDowns"), 0) << "a touch was also a mouse button";
}

// Every note touched on its lane's half of the picture at its time by the
// page's clock, to the results, and Return by touch back to the title.
// Chromium's emulated touches reach the page about 30 ms (two of its frames)
// after they are sent, where a finger's touch on a phone reaches the page as
// it lands: the player touches that much early, by the median delay its own
// touches have taken to reach the page so far (read off the page in the gaps
// between notes, and first from a few touches in the song's opening), so
// that the game is judged on what it does with a touch once the page has it.
TEST_F(PhonePage, AWholePlayByTouchReachesTheResults) {
  box_ = openOnPhone(*browser_, server_->url() + "index.html", phoneWidth, phoneHeight);
  const json frames = browser_->evaluate(
      "new Promise(r => { let n = 0; const t0 = performance.now();"
      " const f = () => { if (performance.now() - t0 < 2000) { ++n; requestAnimationFrame(f); } else r(n); };"
      " requestAnimationFrame(f); })");
  std::printf("phone page: %.1f frames a second\n", frames.get<double>() / 2.0);
  const auto start = startByTouch();
  ASSERT_TRUE(start.has_value()) << "touching Start started no song";
  // The song time at which each touch reached the page.
  browser_->evaluate(
      "window.touchTimes = []; addEventListener('touchstart',"
      " () => touchTimes.push(Module._bramblebeatSongTime()), {capture: true}); true");
  std::vector<double> sentAt;  // the song time at which each touch was sent
  const auto deliveryDelays = [&] {
    const json reached = browser_->evaluate("touchTimes");
    std::vector<double> delays;
    for (std::size_t j = 0; j < std::min(reached.size(), sentAt.size()); ++j) {
      delays.push_back(reached[j].get<double>() - sentAt[j]);
    }
    return delays;
  };
  // A few touches in the song's opening, where no note is in reach (they are
  // only whiffs), take the first measure of the delay.
  constexpr std::size_t openingTouches = 8;
  for (std::size_t k = 0; k < openingTouches; ++k) {
    const auto at = e2e::after(*start, 1.0 + 0.5 * static_cast<double>(k));
    e2e::sleepUntil(at);
    browser_->touch({onCanvas(box_, 60, 90, nextFinger_++)}, false);
    sentAt.push_back(e2e::secondsBetween(*start, Clock::now()));
    e2e::sleepUntil(e2e::after(at, keyHoldSeconds));
    browser_->touch({}, false);
    browser_->drain();
  }
  ASSERT_LT(1.0 + 0.5 * openingTouches, chartNotes[0].time - 0.5) << "the opening touches would reach the first note";
  e2e::sleepUntil(e2e::after(*start, 1.0 + 0.5 * openingTouches));
  const std::vector<double> openingDelays = deliveryDelays();
  ASSERT_FALSE(openingDelays.empty()) << "no touch reached the page";
  double lead = e2e::percentileOf(openingDelays, 0.5);  // how early each touch is sent
  double worstLateness = 0;
  for (std::size_t i = 0; i < chartNoteCount; ++i) {
    const auto target = e2e::after(*start, chartNotes[i].time - lead);
    e2e::sleepUntil(target);
    browser_->touch({onCanvas(box_, chartNotes[i].lane == 0 ? 60 : 180, 90, nextFinger_++)}, false);
    sentAt.push_back(e2e::secondsBetween(*start, Clock::now()));
    worstLateness = std::max(worstLateness, e2e::secondsBetween(target, Clock::now()));
    e2e::sleepUntil(e2e::after(target, keyHoldSeconds));
    browser_->touch({}, false);
    browser_->drain();
    if (i + 1 < chartNoteCount &&
        e2e::secondsBetween(Clock::now(), e2e::after(*start, chartNotes[i + 1].time - lead)) > 0.3) {
      const std::vector<double> delays = deliveryDelays();
      if (!delays.empty()) lead = e2e::percentileOf(delays, 0.5);
    }
  }
  std::printf("touch player: worst lateness of a touch %.1f ms\n", worstLateness * 1000.0);
  const std::vector<double> delays = deliveryDelays();
  ASSERT_EQ(delays.size(), openingTouches + chartNoteCount) << "not every touch reached the page";
  std::printf(
      "touches reached the page %.1f ms after they were sent (median; %.1f to %.1f ms), sent %.1f ms early"
      " at the end\n",
      e2e::percentileOf(delays, 0.5) * 1000.0, e2e::percentileOf(delays, 0.0) * 1000.0,
      e2e::percentileOf(delays, 1.0) * 1000.0, lead * 1000.0);
  const double leftOfSong = e2e::songEndSeconds + e2e::leavePlaySeconds - e2e::secondsBetween(*start, Clock::now());
  const RgbImage results = waitForCanvas(*browser_, "phone-results", e2e::resultsShown,
                                         milliseconds(static_cast<long>(leftOfSong * 1000.0) + 10000));
  ASSERT_TRUE(e2e::resultsShown(results)) << "no results screen after the touch play";
  const e2e::ResultFigures figures = e2e::readResults(results);
  std::printf("touch results: %s\n", figures.describe().c_str());
  ::testing::Test::RecordProperty("touch results", figures.describe());
  const auto perfect = e2e::countOf(figures.perfect);
  const auto good = e2e::countOf(figures.good);
  ASSERT_TRUE(perfect && good) << "unreadable figures: " << figures.describe();
  EXPECT_GE(*perfect + *good, 145) << figures.describe();

  // The panel can show at rest in the drop's last frame or two, which take no
  // touch (as no key): a player's finger comes later than that.
  std::this_thread::sleep_for(milliseconds(100));
  tapAt(110, 162);
  const auto titleAgain = [](const RgbImage& c) { return e2e::titleShown(c, 0); };
  EXPECT_TRUE(e2e::titleShown(waitForCanvas(*browser_, "phone-title-after-results", titleAgain, screenTimeout), 0))
      << "touching Return did not leave the results";
}

}  // namespace
}  // namespace web
