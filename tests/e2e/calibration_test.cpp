// The tap-along calibration end to end, as a player whose sound reaches them
// a given delay after the game believes would do it: the game plays its click
// on the private null sink while the sink's monitor is recorded; the four
// clicks to listen to are found in the recording as they are heard (placed on
// the test's clock by reference clicks, as the heard-lag test places the
// song), each click after them is predicted from the one heard before it, and
// tapped with X through XTEST that delay after it is heard. The offset the game
// suggests is kept, must be the delay within 5 ms, is written to a private
// settings file and shows on the Options panel after a restart. The recording
// and the game's clock trace then tell where any difference comes from: the
// taps as heard, the click against the game's clock, the taps' way in.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <span>
#include <sstream>
#include <thread>

#include "app/clock_trace.h"
#include "harness/audio.h"
#include "harness/game_run.h"
#include "harness/heard_lag.h"
#include "harness/player.h"
#include "harness/pulse_reference.h"
#include "harness/shared_servers.h"
#include "platform/settings_file.h"
#include "title/calibration.h"
#include "title/calibration_maths.h"

namespace e2e {
namespace {

SharedServers* const servers = addSharedServers();

using std::chrono::milliseconds;

constexpr int referenceClicks = 8;
constexpr milliseconds referenceClickInterval{150};
constexpr milliseconds screenTimeout{5000};
constexpr milliseconds exitTimeout{5000};

// The kept offset may differ from the taps' delay by what a player would not notice.
constexpr double keptLimitMs = 5.0;
// The taps as heard must come nearer their delay than that, or judging the
// offset by it says nothing.
constexpr double aimLimitMs = 3.0;

// A click starts at 0.8 of full scale; the sink is silent between clicks.
constexpr double clickThreshold = 0.1;
// After a click's onset the next is looked for this much later (a click lasts 40 ms).
constexpr double clickGapSeconds = clickInterval / 2.0;
// The first click comes a second after Calibrate is chosen, the fourth 1.5 s later.
constexpr double listenTimeoutSeconds = clickTime(calibrationListenClicks) + 3.0;
constexpr milliseconds tapHold{80};
// Past the game's hold-off on the verdict, counted from when the test saw it.
constexpr double keepAfterVerdictSeconds = verdictHoldOff + 0.1;

// The Options panel: its entries' rows, the pointer left of the highlighted
// one, and the value column (the audio offset on the first row, a suggested
// offset on the calibration's verdict).
constexpr int optionsFirstRowY = 52;
constexpr int optionsRowStep = 14;
constexpr int optionsCursorX = 30;
constexpr int optionsCursorRise = 4;
constexpr int valueX = 150;
constexpr int valueWidth = 70;
constexpr int verdictY = 60;
constexpr int unevenX = 42;
constexpr Rgb highlightColour{145, 85, 85};
constexpr int audioOffsetEntry = 0;
constexpr int calibrateEntry = 1;

constexpr double millisecondsPerSecond = 1000.0;

// ------------------------------------------------------------------ the screen

bool optionsShown(const RgbImage& canvas, int entry) {
  const GamePictures& p = GamePictures::get();
  return coverage(canvas, p.panelPicture, 0, -8).fraction() > 0.85 &&
         coverage(canvas, p.menuCursor, optionsCursorX, optionsFirstRowY + entry * optionsRowStep - optionsCursorRise)
             .complete();
}

// The highlighted offset in the value column at row `y`, "+80 ms"; empty if none shows.
std::string offsetText(const RgbImage& canvas, int y) {
  return GamePictures::get()
      .font
      .read(
          canvas, valueX, y, valueWidth, [](Rgb p) { return isFlatInk(p, highlightColour); }, "+-0123456789 ms")
      .value_or("");
}

bool unevenShown(const RgbImage& canvas) {
  return GamePictures::get().font.read(
             canvas, unevenX, verdictY, canvasWidth - unevenX, [](Rgb p) { return isFlatInk(p, textColour); },
             "Thetapswrond. ") == "The taps were too uneven.";
}

bool verdictShown(const RgbImage& canvas) { return !offsetText(canvas, verdictY).empty() || unevenShown(canvas); }

// Presses `key` and waits for the canvas `shown` asks for; false if it did not come.
bool pressFor(Player& player, const std::string& key, const std::string& what,
              const std::function<bool(const RgbImage&)>& shown) {
  player.press(key);
  return shown(player.waitForCanvas(what, shown, screenTimeout));
}

std::function<bool(const RgbImage&)> optionsAt(int entry) {
  return [entry](const RgbImage& canvas) { return optionsShown(canvas, entry); };
}

// ------------------------------------------------------------------ the sound

// The recording from frame `from` to what has been written so far, in mono:
// only the end of the file is read, as often as the clicks need.
std::vector<float> recordedFrom(const Recorder& recorder, int channels, std::size_t from) {
  std::ifstream in(recorder.file(), std::ios::binary);
  const auto frameBytes = static_cast<std::streamoff>(channels) * static_cast<std::streamoff>(sizeof(std::int16_t));
  in.seekg(static_cast<std::streamoff>(from) * frameBytes);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Sound sound{recorder.rate(), channels, {}};
  sound.samples.resize(bytes.size() / static_cast<std::size_t>(frameBytes) * static_cast<std::size_t>(channels));
  std::memcpy(sound.samples.data(), bytes.data(), sound.samples.size() * sizeof(std::int16_t));
  return mono(sound);
}

// The onsets of the clicks in `signal` from `from` on: the first sample louder
// than the threshold, then the next no sooner than a gap later.
std::vector<std::size_t> clickOnsets(std::span<const float> signal, std::size_t from, int rate) {
  std::vector<std::size_t> onsets;
  const auto gap = static_cast<std::size_t>(clickGapSeconds * rate);
  while (const auto onset = firstSound(signal, from, signal.size(), clickThreshold)) {
    onsets.push_back(*onset);
    from = *onset + gap;
  }
  return onsets;
}

// When the sink played the recording's frame, on the test's clock: the
// recorder's clock leads that by `lead` seconds (pulse_reference.h).
std::optional<Clock::time_point> heardAt(const Recorder& recorder, double frame, double lead) {
  const auto recorded = recorder.timeOfFrame(frame);
  if (!recorded) return std::nullopt;
  return after(*recorded, lead);
}

// ------------------------------------------------------------------ the clicks and the taps

// The clicks as they are heard, found in the recording from a frame on as it
// runs, each numbered by its place after the first (click 0, the first to
// listen to) and placed on the test's clock.
class ClickListener {
 public:
  ClickListener(const Recorder& recorder, int channels, double lead, std::size_t from)
      : recorder_(recorder), channels_(channels), lead_(lead), from_(from) {}

  // Takes in what has been recorded since the last call.
  void listen() {
    const std::vector<float> recent = recordedFrom(recorder_, channels_, from_);
    const std::vector<std::size_t> found = clickOnsets(recent, 0, recorder_.rate());
    for (const std::size_t onset : found) add(static_cast<double>(from_ + onset));
    // A click still sounding at the end of what was read is skipped with it.
    const auto gap = static_cast<std::size_t>(clickGapSeconds * recorder_.rate());
    from_ = found.empty() ? from_ + recent.size() : from_ + found.back() + gap;
  }

  const std::map<int, Clock::time_point>& heard() const { return heard_; }

  // Where click k will be heard: whole click intervals after the last one
  // heard before it, as a player follows the beat they hear.
  std::optional<Clock::time_point> predict(int k) const {
    const auto next = heard_.lower_bound(k);
    if (next == heard_.begin()) return std::nullopt;
    const auto& [last, lastAt] = *std::prev(next);
    return after(lastAt, (k - last) * clickInterval);
  }

 private:
  void add(double frame) {
    const auto at = heardAt(recorder_, frame, lead_);
    if (!at) return;
    const int k = heard_.empty() ? 0 : static_cast<int>(std::lround(secondsBetween(heard_.at(0), *at) / clickInterval));
    heard_.emplace(k, *at);
  }

  const Recorder& recorder_;
  int channels_;
  double lead_;
  std::size_t from_;
  std::map<int, Clock::time_point> heard_;
};

struct Tap {
  int click = 0;
  Clock::time_point predicted;  // where its click was to be heard
  Clock::time_point aimed;
  Clock::time_point pressed;  // the key's down event had reached the X server
};

// One tap on each click the calibration counts, `delay` after it is heard as
// predicted from the clicks heard before it, as many as it takes: a tap the
// game did not see (a stall of a fifth of a second, on a busy machine, takes
// in both the key's down and its up) is made up on the spare clicks, until
// the verdict shows or the clicks run out.
std::vector<Tap> tapClicks(Player& player, ClickListener& clicks, double delay) {
  const RaisedPriority priority;
  player.x().focus(player.window());
  std::vector<Tap> taps;
  for (int k = calibrationListenClicks; k < clickTrackClicks; ++k) {
    clicks.listen();
    const auto predicted = clicks.predict(k);
    if (!predicted) break;
    Tap tap{k, *predicted, after(*predicted, delay), {}};
    sleepUntil(tap.aimed);
    player.x().keyDown("x");
    tap.pressed = Clock::now();
    taps.push_back(tap);
    sleepUntil(tap.pressed + tapHold);
    player.x().keyUp("x");
    if (taps.size() >= calibrationTapCount) {
      const auto canvas = player.canvas();
      if (canvas && verdictShown(*canvas)) break;
    }
  }
  return taps;
}

// ------------------------------------------------------------------ the game's files

// The calibration as the game's clock trace has it.
struct CalibrationTrace {
  std::optional<Clock::time_point> start;  // the click track's clock zero
  double latency = 0.0;                    // the output latency then, seconds
  std::map<int, double> tapErrors;         // by click, seconds, as the game counted them
  std::vector<double> latencies;           // the output latency the game read, once a second, seconds
  std::vector<double> lags;                // the game's own lag of the click as it believed it heard, seconds
};

CalibrationTrace readTrace(const std::filesystem::path& path) {
  CalibrationTrace trace;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string word;
    double value = 0.0;
    if (!(words >> word >> value)) continue;
    if (word == "calibration" && !trace.start) {
      trace.start = Clock::time_point(std::chrono::duration_cast<Clock::duration>(Seconds(value)));
      words >> trace.latency;
    }
    double latency = 0.0;
    double lag = 0.0;
    if (word == "latency" && trace.start && words >> latency >> lag) {
      trace.latencies.push_back(latency);
      trace.lags.push_back(lag);
    }
    double error = 0.0;
    // The tap's time on the click's clock is within a frame of the one that counted it.
    if (word == "tap" && words >> error) {
      trace.tapErrors.emplace(static_cast<int>(std::lround((value - error - clickTrackLeadIn) / clickInterval)), error);
    }
  }
  return trace;
}

// The audio offset in a settings file's "audio_offset_ms = N" line; nothing if there is none.
std::optional<int> offsetInFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key;
    std::string equals;
    int value = 0;
    if (words >> key >> equals >> value && key == "audio_offset_ms" && equals == "=") return value;
  }
  return std::nullopt;
}

// ------------------------------------------------------------------ figures

std::string listed(const std::vector<double>& values, const char* format = " %.1f") {
  std::string text;
  for (const double value : values) {
    std::array<char, 24> one{};
    std::snprintf(one.data(), one.size(), format, value);
    text += one.data();
  }
  return text;
}

double worstOf(const std::vector<double>& values) {
  double worst = 0.0;
  for (const double value : values) worst = std::abs(value) > std::abs(worst) ? value : worst;
  return worst;
}

double medianOf(const std::vector<double>& values) { return percentileOf(values, 0.5); }

// ------------------------------------------------------------------ the test

struct Case {
  int delayMs;                    // how long after a click is heard it is tapped
  std::optional<int> fileOffset;  // the audio offset in a settings file written before; none: no file

  int startingOffsetMs() const { return fileOffset.value_or(0); }
};

// One calibration from a run of the game, as the test made and saw it.
struct Calibrated {
  std::vector<Clock::time_point> references;  // the reference clicks' played moments
  Clock::time_point chosen;                   // Calibrate chosen
  std::size_t chosenFrame = 0;                // the recording's frame then
  std::vector<Tap> taps;
  std::string suggested;  // the verdict's offset, "+80 ms"
  RgbImage keptPanel;     // the panel after keeping, its first entry highlighted
};

// What the recording and the trace show of it: each click as heard against
// the prediction and against the game's clock, each tap against its click
// heard and against the game's own time for it.
struct Heard {
  std::vector<double> listenedSeconds;  // the clicks listened to, after Calibrate was chosen
  std::vector<double> predictionMs;     // predicted less heard, for each tapped click heard
  std::vector<double> tapErrorsMs;      // key down less the click heard
  std::vector<double> latenessMs;       // key down less its aim
  std::vector<double> clickLagMs;       // heard less where the game meant it (below)
  std::vector<double> tapWayInMs;       // the game's time for the tap less its key down
  std::vector<double> unheard;          // tapped clicks not found in the recording, by number
  std::vector<double> uncounted;        // tapped clicks whose taps the game did not count, by number
  double latencyMs = 0.0;               // the output latency the game counted as the click started
  std::vector<double> latenciesMs;      // the output latency the game read, once a second
  std::vector<double> believedLagMs;    // the click's lag as the game believed it heard, once a second
};

class Calibration : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(servers->failure.empty()) << servers->failure;
    if (const auto offset = GetParam().fileOffset) {
      std::filesystem::create_directories(settingsFile_.parent_path());
      std::ofstream(settingsFile_) << "audio_offset_ms = " << *offset << "\n";
    }
  }

  GameRun::Options gameOptions(const std::string& run) const {
    return {servers->display.get(),
            servers->pulse.get(),
            checkoutRoot(),
            {{"XDG_CONFIG_HOME", config_.string()}, {clockTraceVariable, trace_.string()}},
            currentTestName() + "." + run};
  }

  void calibrate(Recorder& recorder, Calibrated& made);
  void tapAlong(Recorder& recorder, GameRun& run, Calibrated& made);
  void keep(Player& player, Calibrated& made);
  Heard measure(const Recorder& recorder, const Calibrated& made) const;

  TempDir dir_{"bramblebeat-calibration"};
  const std::filesystem::path config_ = dir_ / "config";
  const std::filesystem::path settingsFile_ = config_ / settingsFolderName / settingsFileName;
  const std::filesystem::path trace_ = dir_ / "clock.trace";
};

// From the title: Options, Calibrate, the taps, the verdict kept, the panel closed, the game closed.
void Calibration::calibrate(Recorder& recorder, Calibrated& made) {
  GameRun run(gameOptions("first"));
  Player& player = run.player();
  ASSERT_TRUE(titleShown(run.firstFrame("title"), 0)) << "the first frames do not show the title";
  made.references = playReferenceClicks(*servers->pulse, referenceClicks, referenceClickInterval);
  ASSERT_EQ(made.references.size(), static_cast<std::size_t>(referenceClicks)) << "the reference clicks did not play";
  ASSERT_TRUE(pressFor(player, "o", "options", optionsAt(audioOffsetEntry))) << "O did not open the Options panel";
  ASSERT_TRUE(pressFor(player, "Down", "calibrate", optionsAt(calibrateEntry)));
  tapAlong(recorder, run, made);
  if (HasFatalFailure()) return;
  keep(player, made);
  if (HasFatalFailure()) return;
  const auto status = run.closeWindow(exitTimeout);
  ASSERT_TRUE(status.has_value()) << "the game did not end when its window was closed";
  EXPECT_TRUE(status->cleanExit()) << status->describe();
  EXPECT_EQ(run.game().standardError(), "");
}

// Calibrate chosen, the clicks to listen to found as they are heard, each later one tapped.
void Calibration::tapAlong(Recorder& recorder, GameRun& run, Calibrated& made) {
  const int channels = servers->pulse->channels();
  const auto lead = recorderLead(recorder, mono(Sound{recorder.rate(), channels, recorder.samples()}), made.references);
  ASSERT_TRUE(lead.has_value()) << "the reference clicks were not found in the recording";
  made.chosen = Clock::now();
  made.chosenFrame = static_cast<std::size_t>(recorder.frameAt(made.chosen).value_or(0.0));
  run.player().press("Return");
  ClickListener clicks(recorder, channels, *lead, made.chosenFrame);
  const auto deadline = after(made.chosen, listenTimeoutSeconds);
  while (!clicks.heard().contains(calibrationListenClicks - 1) && Clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(5));
    clicks.listen();
  }
  ASSERT_TRUE(clicks.heard().contains(calibrationListenClicks - 1)) << "the clicks to listen to were not heard";
  made.taps = tapClicks(run.player(), clicks, GetParam().delayMs / millisecondsPerSecond);
}

// The verdict read and kept, the offset seen on the panel, the panel closed.
void Calibration::keep(Player& player, Calibrated& made) {
  const RgbImage verdict = player.waitForCanvas("verdict", verdictShown, screenTimeout);
  const auto verdictSeen = Clock::now();
  made.suggested = offsetText(verdict, verdictY);
  ASSERT_FALSE(made.suggested.empty()) << (unevenShown(verdict) ? "the taps were found too uneven"
                                                                : "no verdict shown");
  sleepUntil(after(verdictSeen, keepAfterVerdictSeconds));
  ASSERT_TRUE(pressFor(player, "Return", "kept", optionsAt(calibrateEntry)))
      << "keeping the suggestion did not go back to the panel";
  player.press("Up");
  made.keptPanel = player.waitForCanvas("kept-offset", optionsAt(audioOffsetEntry), screenTimeout);
  ASSERT_TRUE(pressFor(player, "Escape", "closed", [](const RgbImage& c) { return titleShown(c, 0); }))
      << "Escape did not close the Options panel";
}

// The game's own time for each tap it counted less the key's down, and the
// taps it did not count.
void pairCounted(const CalibrationTrace& trace, const std::vector<Tap>& taps, Heard& heard) {
  for (const Tap& tap : taps) {
    if (!trace.tapErrors.contains(tap.click)) {
      heard.uncounted.push_back(tap.click);
      continue;
    }
    const auto counted = after(*trace.start, clickTime(tap.click) + trace.tapErrors.at(tap.click));
    heard.tapWayInMs.push_back(secondsBetween(tap.pressed, counted) * millisecondsPerSecond);
  }
}

Heard Calibration::measure(const Recorder& recorder, const Calibrated& made) const {
  const int channels = servers->pulse->channels();
  const auto lead = recorderLead(recorder, mono(Sound{recorder.rate(), channels, recorder.samples()}), made.references);
  ClickListener clicks(recorder, channels, lead.value_or(0.0), made.chosenFrame);
  if (lead) clicks.listen();
  const CalibrationTrace trace = readTrace(trace_);
  // Where the game meant click k to be heard, as the null sink adds nothing
  // to the latency it reports: its time on the game's clock, less the offset
  // the game started with.
  const auto meant = [&](int k) {
    return after(*trace.start, clickTime(k) - GetParam().startingOffsetMs() / millisecondsPerSecond);
  };
  Heard heard;
  heard.latencyMs = trace.latency * millisecondsPerSecond;
  for (const double latency : trace.latencies) heard.latenciesMs.push_back(latency * millisecondsPerSecond);
  for (const double lag : trace.lags) heard.believedLagMs.push_back(lag * millisecondsPerSecond);
  for (const auto& [k, at] : clicks.heard()) {
    if (k < calibrationListenClicks) heard.listenedSeconds.push_back(secondsBetween(made.chosen, at));
    if (trace.start) heard.clickLagMs.push_back(secondsBetween(meant(k), at) * millisecondsPerSecond);
  }
  if (trace.start) pairCounted(trace, made.taps, heard);
  for (const Tap& tap : made.taps) {
    heard.latenessMs.push_back(secondsBetween(tap.aimed, tap.pressed) * millisecondsPerSecond);
    if (!clicks.heard().contains(tap.click)) {
      heard.unheard.push_back(tap.click);
      continue;
    }
    const auto click = clicks.heard().at(tap.click);
    heard.predictionMs.push_back(secondsBetween(click, tap.predicted) * millisecondsPerSecond);
    heard.tapErrorsMs.push_back(secondsBetween(click, tap.pressed) * millisecondsPerSecond);
  }
  return heard;
}

void printFigures(const Case& c, const Heard& heard, const std::string& suggested, std::optional<int> kept) {
  std::printf("clicks to listen to heard (s after Calibrate was chosen):%s\n",
              listed(heard.listenedSeconds, " %.4f").c_str());
  std::printf("clicks tapped, predicted less heard (ms):%s\n", listed(heard.predictionMs).c_str());
  std::printf("clicks heard less where the game meant them (ms):%s\n", listed(heard.clickLagMs).c_str());
  std::printf("the game's output latency and its own lag of the click, once a second (ms):%s /%s\n",
              listed(heard.latenciesMs).c_str(), listed(heard.believedLagMs).c_str());
  std::printf("taps, key down less the click heard (ms):%s\n", listed(heard.tapErrorsMs).c_str());
  std::printf("taps, the game's time for them less their key down (ms):%s\n", listed(heard.tapWayInMs).c_str());
  std::printf(
      "taps %d ms after the clicks, from an offset of %+d ms: the recording shows them %.1f ms after (%.1f to %.1f; "
      "clicks not found:%s; taps not counted:%s), predictions off by %.1f ms at most, keys down %.1f ms late on their "
      "aim at most; "
      "clicks heard %.1f ms after where the game meant them with an output latency of %.1f ms, taps counted %.1f ms "
      "after their key went down (medians); the game suggested %s and kept %s ms\n",
      c.delayMs, c.startingOffsetMs(), medianOf(heard.tapErrorsMs), percentileOf(heard.tapErrorsMs, 0.0),
      percentileOf(heard.tapErrorsMs, 1.0), listed(heard.unheard, " %.0f").c_str(),
      listed(heard.uncounted, " %.0f").c_str(), worstOf(heard.predictionMs), worstOf(heard.latenessMs),
      medianOf(heard.clickLagMs), heard.latencyMs, medianOf(heard.tapWayInMs), suggested.c_str(),
      kept ? std::to_string(*kept).c_str() : "nothing");
}

TEST_P(Calibration, TapsADelayAfterTheHeardClicksKeepThatDelayAsTheOffsetAcrossARestart) {
  const Case c = GetParam();
  Recorder recorder(*servers->pulse, dir_ / "recording.raw");
  ASSERT_TRUE(recorder.waitUntilRecording()) << "parec recorded nothing";
  Calibrated made;
  calibrate(recorder, made);
  recorder.stop();
  if (HasFatalFailure()) return;
  const auto kept = offsetInFile(settingsFile_);
  const Heard heard = measure(recorder, made);
  printFigures(c, heard, made.suggested, kept);
  if (!heard.unheard.empty()) {
    saveWav(Sound{recorder.rate(), servers->pulse->channels(), recorder.samples()},
            outputDirectory() / (currentTestName() + ".recording.wav"));
  }
  ASSERT_GE(heard.tapErrorsMs.size(), calibrationTapCount / 2) << "the tapped clicks were not found in the recording";
  EXPECT_NEAR(medianOf(heard.tapErrorsMs), c.delayMs, aimLimitMs)
      << "the taps did not come where they were aimed: the test's, not the game's, fault";

  // The offset moves the click as it moves the song, so the taps' delay as
  // heard is the whole offset, whatever it was before.
  ASSERT_TRUE(kept.has_value()) << "no audio_offset_ms line in " << settingsFile_ << ":\n" << readFile(settingsFile_);
  EXPECT_NEAR(*kept, c.delayMs, keptLimitMs) << "the kept offset is not the taps' delay";
  std::array<char, 16> keptText{};
  std::snprintf(keptText.data(), keptText.size(), "%+d ms", *kept);
  EXPECT_EQ(made.suggested, keptText.data()) << "the file does not hold the offset the verdict suggested";
  EXPECT_EQ(offsetText(made.keptPanel, optionsFirstRowY), keptText.data()) << "the panel after keeping";

  GameRun again(gameOptions("restart"));
  ASSERT_TRUE(titleShown(again.firstFrame("title"), 0)) << "the first frames after the restart do not show the title";
  again.player().press("o");
  const RgbImage shown = again.player().waitForCanvas("options", optionsAt(audioOffsetEntry), screenTimeout);
  EXPECT_EQ(offsetText(shown, optionsFirstRowY), keptText.data()) << "the panel after a restart";
  EXPECT_TRUE(shown == made.keptPanel) << "the panel after a restart differs from the one the offset was kept on";
  const auto status = again.closeWindow(exitTimeout);
  ASSERT_TRUE(status.has_value()) << "the restarted game did not end when its window was closed";
  EXPECT_TRUE(status->cleanExit()) << status->describe();
  EXPECT_EQ(again.game().standardError(), "");
}

void PrintTo(const Case& c, std::ostream* out) {
  *out << "taps " << c.delayMs << " ms late";
  if (c.fileOffset) *out << ", from an offset of " << *c.fileOffset << " ms";
}

std::string caseName(const ::testing::TestParamInfo<Case>& param) {
  const Case& c = param.param;
  return "TapsAfter" + std::to_string(c.delayMs) + "ms" +
         (c.fileOffset ? "FromOffset" + std::to_string(*c.fileOffset) + "ms" : "");
}

// On the click, from an offset set before (a calibration that keeps the offset
// it started from would change nothing, and write nothing); late as many
// sound systems leave it, and as Bluetooth headphones, from no settings at all.
INSTANTIATE_TEST_SUITE_P(TapDelay, Calibration,
                         ::testing::Values(Case{0, 40}, Case{80, std::nullopt}, Case{250, std::nullopt}), caseName);

}  // namespace
}  // namespace e2e
