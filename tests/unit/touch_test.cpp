// Touches through the stand-in: window pixels mapped to the canvas through the
// picture's rectangle, a finger counting once however long it stays down, the
// lanes by the canvas's halves, the menus' rows, and a whole play by touch
// scoring as the keys do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/actions.h"
#include "play/input.h"
#include "play/play_flow.h"
#include "state/canvas.h"
#include "support/game_fixture.h"
#include "support/scratch_config.h"
#include "title/calibration.h"
#include "title/options_panel.h"

namespace {

// Turns canvas points into window touches and runs frames on its own clock. Tests that need whole
// frames go through next or tap; those that look at single presses fill the stub and call
// readInputFrame and readPress themselves.
class TouchTest : public GameFixture {
 protected:
  static constexpr double step = 1.0 / 60.0;

  // A finger down at a canvas pixel's centre, at the stand-in's window size.
  static RaylibStub::Touch at(int id, float canvasX, float canvasY) {
    // Reads the stub's window size at the moment of the call, so a test that changes the window
    // must do so before it places a finger.
    const Rectangle shown =
        presentationRect(static_cast<unsigned>(stub.screenWidth), static_cast<unsigned>(stub.screenHeight));
    // One scale serves both axes. In a 720x540 window it is 3, so canvas x 120 lands at 120.5 * 3
    // = 361.5, inside the pixel rather than on its edge.
    const float scale = shown.width / static_cast<float>(canvasWidth);
    return {id, shown.x + (canvasX + 0.5F) * scale, shown.y + (canvasY + 0.5F) * scale};
  }

  // One frame with these fingers down (none: all lifted).
  void next(std::vector<RaylibStub::Touch> fingers = {}) {
    // Replaces the whole set of fingers, so one that is to stay down must be passed again with the
    // same id.
    stub.touches = std::move(fingers);
    frame(now += step);
  }

  // A tap: a finger down for one frame, then lifted.
  void tap(float canvasX, float canvasY) {
    // Each tap takes a fresh id, and the empty frame after it lifts the finger, so the next tap
    // counts as a new touch.
    next({at(nextId++, canvasX, canvasY)});
    next();
  }

  ScratchConfig config;
  double now = 1.0;
  int nextId = 1;
};

TEST_F(TouchTest, AFingerPlaysTheLaneOfTheCanvasHalfItLandsInOnceWhateverTheWindow) {
  struct Case {
    int width;
    int height;
    float canvasX;
    float canvasY;  // beyond the picture is allowed: a thumb may rest below it
    Press press;
  };
  // The lanes meet between canvas x 119 and 120 at each window size, and points outside the
  // picture still belong to the half they are on.
  const std::vector<Case> cases{
      {720, 540, 0, 90, Press::Lane0},      {720, 540, 119, 90, Press::Lane0},   {720, 540, 120, 90, Press::Lane1},
      {720, 540, 239, 0, Press::Lane1},     {1170, 2532, 119, 90, Press::Lane0},  // a phone upright: scale 4, centred
      {1170, 2532, 120, 90, Press::Lane1},  {1170, 2532, 30, 300, Press::Lane0},  // below the picture
      {2532, 1170, 200, 170, Press::Lane1}, {2532, 1170, -20, 10, Press::Lane0},  // beside it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.canvasX));
    // The order matters: the reset comes before the window size, and the size before at(), which
    // computes the touch from it.
    resetStub();
    // Puts the last press out of reach of the re-press guard, which could otherwise swallow the
    // first press of a case.
    game.lastPressTime = farPast;
    // Forgets the fingers already seen. Every case uses id 7, which would otherwise pass for a
    // finger still held from the case before.
    game.touchIdCount = 0;
    stub.screenWidth = c.width;
    stub.screenHeight = c.height;
    stub.touches = {at(7, c.canvasX, c.canvasY)};
    readInputFrame();
    EXPECT_EQ(readPress(1.0), c.press);
    // Held into later frames, past the re-press guard: no second press.
    readInputFrame();
    EXPECT_EQ(readPress(2.0), Press::None);
    // A resting finger gives one press but does not count as a held lane action, as a held key
    // might.
    EXPECT_FALSE(actionHeld(c.press == Press::Lane0 ? Action::Lane0 : Action::Lane1));
  }
}

TEST_F(TouchTest, EachFingerIsItsOwnPress) {
  // The two lists run in parallel: presses needs one entry for each entry in frames, since the
  // loop indexes both with the same number.
  struct Case {
    const char* what;
    std::vector<std::vector<RaylibStub::Touch>> frames;  // the fingers down, frame by frame
    std::vector<Press> presses;
  };
  const auto left = [](int id) { return at(id, 30, 90); };
  const auto right = [](int id) { return at(id, 200, 90); };
  const std::vector<Case> cases{
      {"one finger held", {{left(1)}, {left(1)}, {left(1)}}, {Press::Lane0, Press::None, Press::None}},
      {"a second finger while the first is held",
       {{left(1)}, {left(1), right(2)}, {left(1), right(2)}},
       {Press::Lane0, Press::Lane1, Press::None}},
      {"lifted and put down again", {{left(1)}, {}, {left(2)}}, {Press::Lane0, Press::None, Press::Lane0}},
      {"two fingers in one frame, as Z and X together",
       {{left(1), right(2)}, {left(1), right(2)}},
       {Press::Lane0, Press::None}},
      {"a finger that slid to the other half is not a new press", {{left(1)}, {right(1)}}, {Press::Lane0, Press::None}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.lastPressTime = farPast;
    game.touchIdCount = 0;
    double t = 10.0;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      stub.touches = c.frames[i];
      readInputFrame();
      EXPECT_EQ(readPress(t), c.presses[i]) << "frame " << i;
      // With the guard run out by each frame, a None for a finger still down comes from its known
      // id and not from the guard.
      t += repressGuard;  // each frame past the guard
    }
  }
}

TEST_F(TouchTest, TheTitleMenuByTouch) {
  enum class Outcome { Nothing, EnterPlay, About, Quit, Options };
  struct Case {
    const char* what;
    float x;
    float y;
    Outcome outcome;
  };
  const std::vector<Case> cases{
      {"Start", 110, 124, Outcome::EnterPlay},
      {"Start's row, far left", 2, 122, Outcome::EnterPlay},
      {"About", 110, 134, Outcome::About},
      {"Quit", 110, 144, Outcome::Quit},
      {"O: Options", 200, 163, Outcome::Options},
      {"the picture", 120, 60, Outcome::Nothing},
      {"the version label", 20, 163, Outcome::Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.screen = ScreenId::Title;
    // An outcome of the previous case stays in the game state, so the screen and all three flags
    // are put back first.
    game.aboutOpen = game.optionsOpen = game.quitRequested = false;
    // Starts on the last entry, so a touch that wrongly moved the highlight to another row would
    // show.
    game.menuSelection = 2;
    tap(c.x, c.y);
    EXPECT_EQ(stub.count("IsMouseButtonPressed"), 0U);
    EXPECT_EQ(game.screen == ScreenId::EnterPlay, c.outcome == Outcome::EnterPlay);
    EXPECT_EQ(game.aboutOpen, c.outcome == Outcome::About);
    EXPECT_EQ(game.quitRequested, c.outcome == Outcome::Quit);
    EXPECT_EQ(game.optionsOpen, c.outcome == Outcome::Options);
    if (c.outcome == Outcome::Nothing) {
      EXPECT_EQ(game.menuSelection, 2) << "a touch beside the menu moved the highlight";
    }
  }
}

TEST_F(TouchTest, ReturnByTouchOnAboutAndResults) {
  game.aboutOpen = true;
  // Each screen gets a tap away from Return first, to show that it stays, and then one on Return.
  // Return sits at a different height on each: y 158 here and 162 on the results.
  tap(120, 60);
  EXPECT_TRUE(game.aboutOpen) << "a touch on the credits closed About";
  tap(110, 158);
  EXPECT_FALSE(game.aboutOpen);

  game.screen = ScreenId::Results;
  tap(120, 40);
  EXPECT_EQ(game.screen, ScreenId::Results) << "a touch on the figures left the results";
  tap(110, 162);
  EXPECT_EQ(game.screen, ScreenId::Title);
}

TEST_F(TouchTest, OptionsByTouch) {
  // The highlighted row is compared only while the panel stays open, so its value in the Return
  // case is not checked.
  struct Case {
    const char* what;
    float x;
    float y;
    std::uint8_t highlighted;
    Settings after;
    bool open;
    CalibrationPhase phase;
  };
  // The starting settings of every case. The volume is already at its most, so its right part is
  // expected to leave them unchanged.
  const Settings d{};  // +0 ms, 100 %
  const std::vector<Case> cases{
      {"the offset's label", 60, 54, 0, d, true, CalibrationPhase::Off},
      {"the offset's left part", 150, 54, 0, Settings{static_cast<std::int16_t>(-audioOffsetStepMs), 100}, true,
       CalibrationPhase::Off},
      {"the offset's right part", 190, 54, 0, Settings{static_cast<std::int16_t>(audioOffsetStepMs), 100}, true,
       CalibrationPhase::Off},
      {"the volume's left part", 145, 82, 2, Settings{0, static_cast<std::int16_t>(100 - musicVolumeStepPercent)}, true,
       CalibrationPhase::Off},
      {"the volume's right part, at its most", 230, 82, 2, d, true, CalibrationPhase::Off},
      {"Calibrate", 60, 68, 1, d, true, CalibrationPhase::Listening},
      {"Return", 60, 96, 3, d, false, CalibrationPhase::Off},
      {"the help lines", 100, 150, 0, d, true, CalibrationPhase::Off},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.screen = ScreenId::Title;
    game.settings = d;
    // Opens the panel anew for each case. The tap on the help lines expects row 0 although the
    // case before it touched row 3.
    openOptions();
    tap(c.x, c.y);
    EXPECT_EQ(game.optionsOpen, c.open);
    if (c.open) {
      EXPECT_EQ(game.optionsSelection, c.highlighted);
    }
    EXPECT_EQ(game.settings, c.after);
    EXPECT_EQ(game.calibrationPhase, c.phase);
    // The Calibrate case leaves the phase at Listening, which would carry over into the Return
    // case after it.
    game.calibrationPhase = CalibrationPhase::Off;
  }
}

// Every note touched on its lane's half in the frame it falls due: the keys'
// perfect play, to the figure.
TEST_F(TouchTest, AWholePlayByTouchScoresAsTheKeysDo) {
  // Runs one whole play and returns its three grade counts and error figure. Both runs use the
  // same frame times and press in the same frames, so the kind of input is the only difference.
  const auto playAll = [&](bool byTouch) {
    game.touchIdCount = 0;
    startPlay(0.0);
    std::size_t nextToPress = 0;
    int id = 100;
    // No frame count is set; the loop ends when the game itself leaves the play screen.
    for (int k = 1; game.screen == ScreenId::Play; ++k) {
      const double t = k / 60.0;
      // Gives the index of the first note later than t. If that is past nextToPress, a note fell
      // due in this frame, and the one just before the index names the lane to press.
      const std::size_t pending = firstNoteAfter(nextToPress, t);
      stub.touches.clear();
      if (pending > nextToPress) {
        const std::uint8_t lane = chartNotes[pending - 1].lane;
        nextToPress = pending;
        if (byTouch) {
          // The id goes up for each note, so every touch is a new finger even when notes follow in
          // neighbouring frames.
          stub.touches = {at(++id, lane == 0 ? 40.0F : 200.0F, 170.0F)};
          frame(t);
        } else {
          frame(t, {lane == 0 ? KEY_Z : KEY_X});
        }
      } else {
        frame(t);
      }
    }
    return std::vector<double>{double(game.perfectCount), double(game.goodCount), double(game.badCount),
                               game.errorStats};
  };
  const std::vector<double> keys = playAll(false);
  const std::vector<double> touches = playAll(true);
  // Pins the key run to 150 Perfects; without it the comparison below would also hold if both
  // plays missed everything.
  EXPECT_EQ(keys.at(0), 150.0);
  EXPECT_EQ(touches, keys);
}

}  // namespace
