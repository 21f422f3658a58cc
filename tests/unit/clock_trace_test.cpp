// The clock trace the end-to-end tests read: a play's start and a
// calibration's on the monotonic clock, a latency line once a second of the
// clock's time, each calibration tap's error as it is counted (the last one
// too, which brings the verdict), and nothing while no music is on a clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "app/clock_trace.h"
#include "support/game_fixture.h"
#include "support/scratch_config.h"
#include "title/calibration.h"

namespace {

constexpr double frameTime = 1.0 / 60.0;
constexpr float latency = 0.04F;

double steadyNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Line {
  std::string word;
  std::vector<double> numbers;
};

class ClockTraceTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    std::filesystem::create_directories(config.folder());
    game.clockTrace = std::fopen(path().c_str(), "w");
    ASSERT_NE(game.clockTrace, nullptr);
    stub.audioLatency = [] { return latency; };
  }
  void TearDown() override {
    closeClockTrace();
    GameFixture::TearDown();
  }

  [[nodiscard]] std::filesystem::path path() const { return config.folder() / "clock.trace"; }

  // One frame and its trace, as the loop runs them.
  void next(std::initializer_list<int> keys = {}) {
    now += frameTime;
    stub.time = now;
    frame(now, keys);
    traceClock(now);
  }

  // O, Down to Calibrate, Enter: the click's clock starts at that frame.
  void startCalibrating() {
    next({KEY_O});
    next({KEY_DOWN});
    next({KEY_ENTER});
    ASSERT_EQ(game.calibrationPhase, CalibrationPhase::Listening);
    start = now;
  }

  // Frames up to calibration time t, then a tap with X in the next one.
  void tapAt(double t) {
    while (now + frameTime < start + t) next();
    next({KEY_X});
  }

  std::vector<Line> lines() {
    std::fflush(game.clockTrace);
    std::vector<Line> result;
    std::ifstream in(path());
    for (std::string text; std::getline(in, text);) {
      std::istringstream words(text);
      Line line;
      words >> line.word;
      for (double number = 0; words >> number;) line.numbers.push_back(number);
      result.push_back(line);
    }
    return result;
  }

  std::vector<Line> linesOf(const std::string& word) {
    std::vector<Line> found;
    for (const Line& line : lines()) {
      if (line.word == word) found.push_back(line);
    }
    return found;
  }

  ScratchConfig config;
  double now = 10.0;
  double start = 0.0;
};

TEST_F(ClockTraceTest, ACalibrationsStartAndEachTapAreTraced) {
  next();
  next({KEY_O});
  EXPECT_TRUE(lines().empty()) << "nothing on the title or the panel's entries";
  startCalibrating();
  const std::vector<Line> opening = lines();
  ASSERT_EQ(opening.size(), 2U);
  EXPECT_EQ(opening[0].word, "calibration");
  ASSERT_EQ(opening[0].numbers.size(), 2U);
  // Traced in the frame the clock started: its zero is the monotonic clock then.
  EXPECT_NEAR(opening[0].numbers[0], steadyNow(), 1.0);
  EXPECT_NEAR(opening[0].numbers[1], latency, 1e-6);
  EXPECT_EQ(opening[1].word, "latency");

  // Each tap with the frame that counted it, which tells its click.
  std::vector<std::vector<double>> taps;
  for (int k = 0; k < static_cast<int>(calibrationTapCount); ++k) {
    tapAt(clickTime(calibrationListenClicks + k) + 0.08);
    taps.push_back({now - start, game.calibrationErrors[static_cast<std::size_t>(k)]});
  }
  ASSERT_EQ(game.calibrationPhase, CalibrationPhase::Suggested);
  std::vector<std::vector<double>> traced;
  for (const Line& line : linesOf("tap")) traced.push_back(line.numbers);
  ASSERT_EQ(traced.size(), taps.size()) << "every tap, the last one with the verdict too";
  for (std::size_t i = 0; i < taps.size(); ++i) {
    ASSERT_EQ(traced[i].size(), 2U);
    EXPECT_NEAR(traced[i][0], taps[i][0], 1e-6) << i;
    EXPECT_NEAR(traced[i][1], taps[i][1], 1e-6) << i;
  }
  // A latency line a second, on the click's clock.
  const std::vector<Line> latencies = linesOf("latency");
  ASSERT_GE(latencies.size(), 2U);
  EXPECT_NEAR(latencies[1].numbers.at(0) - latencies[0].numbers.at(0), 1.0, frameTime);
  const std::size_t count = lines().size();
  next();
  EXPECT_EQ(lines().size(), count) << "nothing more once the verdict shows";
}

TEST_F(ClockTraceTest, TryingAgainTracesANewStartAndItsTapsAfresh) {
  startCalibrating();
  tapAt(clickTime(calibrationListenClicks) + 0.08);
  while (game.calibrationPhase == CalibrationPhase::Tapping) next();
  ASSERT_EQ(game.calibrationPhase, CalibrationPhase::Uneven);
  while (now - game.calibrationVerdictTime < verdictHoldOff) next();
  next({KEY_ENTER});
  ASSERT_EQ(game.calibrationPhase, CalibrationPhase::Listening);
  start = now;
  tapAt(clickTime(calibrationListenClicks) + 0.03);
  std::vector<std::string> words;
  for (const Line& line : lines()) {
    if (line.word != "latency") words.push_back(line.word);
  }
  EXPECT_EQ(words, (std::vector<std::string>{"calibration", "tap", "calibration", "tap"}));
  EXPECT_NEAR(linesOf("tap").at(1).numbers.at(1), game.calibrationErrors[0], 1e-6);
}

TEST_F(ClockTraceTest, APlaysStartIsTracedAsBefore) {
  startPlay(now);
  next();
  const std::vector<Line> traced = lines();
  ASSERT_EQ(traced.size(), 2U);
  EXPECT_EQ(traced[0].word, "play");
  EXPECT_EQ(traced[1].word, "latency");
}

}  // namespace
