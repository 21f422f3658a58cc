// The results' timing view: the figures and bins of a play's signed errors,
// the offer's rules, its keys and touches, and the offer kept in the settings.
#include <gtest/gtest.h>

#include <raylib.h>

#include <functional>
#include <string>
#include <vector>

#include "play/judgement.h"
#include "results/timing_view.h"
#include "support/game_fixture.h"
#include "support/scratch_config.h"

namespace {

// Seconds at which the fixture's clock starts; each step moves on from here.
constexpr double songEnd = 200.0;

// The view's bars: (bin, height) from the DrawRectangle calls above the axis.
std::vector<std::pair<int, int>> bars() {
  std::vector<std::pair<int, int>> found;
  for (const StubCall& c : stub.named("DrawRectangle")) {
    // The arguments are x, y, width and height, so this keeps 4-pixel-wide rectangles whose top
    // lies above y 96.
    const bool bar = c.args[2] == 4 && c.args[1] < 96;  // bins are 4 pixels wide with a gap
    if (bar) {
      // Bins start at x 35 and repeat every 5 pixels, so a bar at x 125 is bin (125 - 35) / 5 =
      // 18.
      found.emplace_back(static_cast<int>((c.args[0] - 35) / 5), static_cast<int>(c.args[3]));
    }
  }
  return found;
}

// Matches the whole string of a recorded text call, so a label with even one different character
// counts as not drawn.
bool drew(const std::string& text) {
  for (const StubCall& c : stub.named("DrawTextEx")) {
    if (c.text == text) {
      return true;
    }
  }
  return false;
}

class TimingViewTest : public GameFixture {
 protected:
  // The results at rest after a play whose graded presses were `errors`.
  void resultsWith(const std::vector<double>& errors) {
    // Only the entries below the count belong to this play; older values beyond it stay in the
    // array.
    game.pressErrorCount = 0;
    for (const double e : errors) {
      game.pressErrors[game.pressErrorCount++] = e;
    }
    game.perfectCount = static_cast<std::uint32_t>(errors.size());
    game.screen = ScreenId::Results;
    game.timingOpen = false;
  }

  // Moves the clock on first, then lets the input fill the stub, then runs the frame that reads
  // it. Without an argument the frame gets no new input.
  void step(const std::function<void()>& input = [] {}) {
    now += 0.02;
    input();
    frameWithInput(now);
  }

  // Opens the view with T from results at rest and runs one more frame for its drawing. A failed
  // assertion here leaves only this helper, not the test that called it.
  void open() {
    step([] { stub.keysPressed = {KEY_T}; });
    ASSERT_TRUE(game.timingOpen);
    step();  // the first frame of the view
  }

  double now = songEnd;
};

TEST(TimingFiguresTest, MeanSpreadAndBinsOfThePresses) {
  struct Case {
    const char* name;
    std::vector<double> errors;
    double meanMs;
    double spreadMs;
    std::vector<int> bins;
  };
  // The spread divides by the count: -10, -12 and -14 ms lie 2, 0 and 2 from their mean, and the
  // root of 8 / 3 is 1.633. The bins fit 17 + floor(error / 4 ms), so -14 ms gives 17 - 4 = 13,
  // held within 0 to 33: 75 ms would give 35 and lands in 33.
  const std::vector<Case> cases = {
      {"none graded", {}, 0.0, 0.0, {}},
      {"a single press", {0.0101}, 10.1, 0.0, {19}},
      {"all early", {-0.010, -0.012, -0.014}, -12.0, 1.633, {14, 14, 13}},
      {"all late", {0.020, 0.030}, 25.0, 5.0, {22, 24}},
      {"mixed, on time on average", {-0.008, 0.008, -0.001, 0.001}, 0.0, 5.701, {15, 19, 16, 17}},
      // Half a frame past the Bad window still lands in the end bins.
      {"past either end", {-0.075, 0.075}, 0.0, 75.0, {0, 33}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TimingFigures f = timingFigures(c.errors);
    EXPECT_EQ(f.count, c.errors.size());
    EXPECT_NEAR(f.meanMs, c.meanMs, 1e-3);
    EXPECT_NEAR(f.spreadMs, c.spreadMs, 1e-3);
    std::vector<int> bins;
    for (const double e : c.errors) {
      bins.push_back(timingBin(e));
    }
    EXPECT_EQ(bins, c.bins);
  }
}

TEST(TimingFiguresTest, TheOfferNeedsThirtyPressesAndAThreeMillisecondLean) {
  struct Case {
    std::size_t presses;
    double meanMs;
    std::int16_t current;
    std::optional<std::int16_t> offered;
  };
  // The offer is the current offset plus the mean, rounded to whole milliseconds and held within
  // -1000 to 1000: -20 + 12.4 = -7.6 gives -8, and 990 + 30 gives 1000. At 1000 a further lean
  // changes nothing, so nothing is offered.
  const std::vector<Case> cases = {
      {29, 12.0, 0, std::nullopt}, {30, 12.0, 0, 12},
      {30, 2.9, 0, std::nullopt},  {30, 3.0, 0, 3},
      {30, -3.0, 0, -3},           {30, -2.9, 40, std::nullopt},
      {150, 12.4, -20, -8},        {150, 30.0, 990, 1000},
      {150, -30.0, -985, -1000},   {150, 5.0, 1000, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.presses << " presses, " << c.meanMs << " ms, from " << c.current);
    // The spread stays at 1.0 in all cases, so only the count, the mean and the current offset
    // decide.
    EXPECT_EQ(offeredOffset(TimingFigures{c.presses, c.meanMs, 1.0}, c.current), c.offered);
  }
}

TEST_F(TimingViewTest, TheJudgementKeepsEachGradedPressSignedAsItMeasuresIt) {
  startPlayWithNotes({{1.0, 0}, {2.0, 1}});
  game.nextNote = 0;
  frame(0.98);
  frame(1.0, {KEY_Z});  // the press's frame spans 0.98 to 1.0: its middle is 10 ms early
  // This frame sets where the press's span begins: 2.01 to 2.03 has its middle at 2.02, which is
  // 0.02 s after the second note.
  frame(2.01);
  frame(2.03, {KEY_X});  // 20 ms late
  ASSERT_EQ(game.pressErrorCount, 2);
  EXPECT_NEAR(game.pressErrors[0], -0.010, 1e-9);
  EXPECT_NEAR(game.pressErrors[1], 0.020, 1e-9);
  // The direct call takes half the 0.02 s frame off the press time: 1.0 - 0.01 - 1.0 = -0.010, the
  // value the play stored.
  EXPECT_NEAR(game.pressErrors[0], signedError(1.0, 0.02, 1.0), 1e-12);
}

TEST_F(TimingViewTest, ItShowsTheHistogramTheWordsAndTheOffer) {
  // With one press at 4 ms and 39 at 12 ms the mean is 11.8, shown and offered as 12, and the
  // spread is 1.249, shown as 1.2.
  std::vector<double> errors(40, 0.012);
  errors[0] = 0.004;
  resultsWith(errors);
  open();
  EXPECT_TRUE(drew("Timing"));
  EXPECT_TRUE(drew("12 ms late"));
  EXPECT_TRUE(drew("Spread: 1.2 ms"));
  EXPECT_TRUE(drew("Misses: 110"));
  EXPECT_TRUE(drew("Z: offset +12 ms"));
  // Bin 20 holds 39 presses and gets the full 44 pixels; the single press in bin 18 gets 44 / 39,
  // cut to 1.
  EXPECT_EQ(bars(), (std::vector<std::pair<int, int>>{{18, 1}, {20, 44}})) << "scaled to the fullest bin";

  // The two errors cancel to a mean of 0, and two presses are far below the thirty an offer needs.
  resultsWith({-0.0004, 0.0004});
  open();
  EXPECT_TRUE(drew("on time"));
  EXPECT_FALSE(drew("Z: offset +0 ms"));
  resultsWith(std::vector<double>(30, -0.008));
  open();
  EXPECT_TRUE(drew("8 ms early"));
  EXPECT_TRUE(drew("Z: offset -8 ms"));
}

// One way of answering the open view. withOffer picks a play long enough for an offer, closes says
// whether the view goes away, and takes whether the offset changes; each case that takes the offer
// also closes the view.
struct ViewKeys {
  const char* name;
  std::function<void()> input;
  bool withOffer;
  bool closes;
  bool takes;
};

TEST_F(TimingViewTest, KeysAndTouchesCloseItOrTakeTheOffer) {
  // Both helpers return a closure that step runs later, so they capture by value. Touches are
  // given in canvas pixels and multiplied by 3 to reach window pixels.
  const auto key = [](int k) { return [k] { stub.keysPressed = {k}; }; };
  const auto touchAt = [](float x, float y) { return [x, y] { stub.touches = {{1, x * 3.0F, y * 3.0F}}; }; };
  const std::vector<ViewKeys> cases = {
      {"T", key(KEY_T), false, true, false},
      {"Escape", key(KEY_ESCAPE), false, true, false},
      {"Z without an offer", key(KEY_Z), false, true, false},
      {"Space", key(KEY_SPACE), false, true, false},
      {"Enter", key(KEY_ENTER), false, true, false},
      {"a touch on Return", touchAt(110.0F, 163.0F), false, true, false},
      {"X", key(KEY_X), false, false, false},
      {"Z takes the offer", key(KEY_Z), true, true, true},
      {"Enter takes the offer", key(KEY_ENTER), true, true, true},
      {"Space leaves the offer", key(KEY_SPACE), true, true, false},
      {"Escape leaves the offer", key(KEY_ESCAPE), true, true, false},
      {"a touch on the offer takes it", touchAt(120.0F, 147.0F), true, true, true},
  };
  const ScratchConfig config;
  for (const ViewKeys& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case, since a taken offer leaves the setting at 10 + 6 = 16.
    game.settings.audioOffsetMs = 10;
    game.playAudioOffsetMs = 10;
    // The 6 ms lean is enough either way; 30 presses against 10 alone decides whether there is an
    // offer.
    resultsWith(std::vector<double>(c.withOffer ? 30 : 10, 0.006));
    open();
    step(c.input);
    EXPECT_EQ(game.timingOpen, !c.closes);
    EXPECT_EQ(game.screen, ScreenId::Results) << "the view closes back to the results";
    EXPECT_EQ(game.settings.audioOffsetMs, c.takes ? 16 : 10);
    if (c.takes) {
      EXPECT_NE(config.settingsText().find("audio_offset_ms = 16"), std::string::npos) << "kept as Options keeps it";
    }
  }
}

TEST_F(TimingViewTest, ItOpensFromTheResultsAtRestOnly) {
  const std::vector<std::pair<const char*, std::function<void()>>> openers = {
      {"T", [] { stub.keysPressed = {KEY_T}; }},
      {"the D-pad right",
       [] {
         stub.gamepadButtonsPressed.insert({0, GAMEPAD_BUTTON_LEFT_FACE_RIGHT});
       }},
      {"a touch on the label",
       [] {
         // At three window pixels to one canvas pixel this is about canvas 200,163.
         stub.touches = {{1, 600.0F, 490.0F}};
       }},
  };
  stub.gamepadsAvailable = {0};
  for (const auto& [name, input] : openers) {
    SCOPED_TRACE(name);
    // Also closes the view the previous opener left open, so each one starts from the results at
    // rest.
    resultsWith({0.01});
    step(input);
    EXPECT_TRUE(game.timingOpen);
    EXPECT_EQ(game.screen, ScreenId::Results) << "a touch on the label is not Return";
  }
  // Not while the panel drops in.
  game.timingOpen = false;
  // The drop begins at the present time, so the T press arrives only 0.02 s into it.
  game.screen = ScreenId::LeavePlay;
  game.leavePlayStartTime = now;
  step([] { stub.keysPressed = {KEY_T}; });
  EXPECT_FALSE(game.timingOpen);
}

TEST_F(TimingViewTest, AnOfferKeptIsNotMadeAgainAndTheLeanCountsOnce) {
  const ScratchConfig config;
  game.settings.audioOffsetMs = 0;
  // The offer builds on the offset the play was made with, not on the current setting: 0 + 15
  // stays 15 after it is kept, equals the setting, and so is no longer offered.
  game.playAudioOffsetMs = 0;
  resultsWith(std::vector<double>(40, 0.015));
  open();
  EXPECT_TRUE(drew("Z: offset +15 ms"));
  step([] { stub.keysPressed = {KEY_Z}; });
  ASSERT_EQ(game.settings.audioOffsetMs, 15);
  // Reopens the view on the same forty presses; only the setting has changed since the first time.
  open();
  EXPECT_FALSE(drew("Z: offset +30 ms")) << "the play's presses were made with the offset 0";
  EXPECT_FALSE(drew("Z: offset +15 ms")) << "kept already";
}

}  // namespace
