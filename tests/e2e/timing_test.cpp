// The timing view and the kept plays on the desktop, from one whole play
// pressed 15 ms late throughout, with a private XDG_CONFIG_HOME and
// XDG_DATA_HOME: the data folder holds an earlier play this one cannot beat,
// so the results show "Best:" with its counts; T opens the timing view, whose
// histogram, mean, spread and misses show the lateness and which offers the
// offset that makes up for it; Z keeps it in the settings file; and plays.tsv
// holds the earlier play untouched and this one as the results showed it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/clock_trace.h"
#include "harness/game_run.h"
#include "harness/play_trace.h"
#include "harness/player.h"
#include "platform/records_place.h"
#include "platform/settings_file.h"
#include "songs/built_in_chart.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds screenTimeout{5000};
constexpr double lateBy = 0.015;  // every key goes down this long after its note
constexpr double lateByMs = lateBy * 1000.0;
constexpr double offerToleranceMs = 2.0;

constexpr Rgb offerColour{145, 85, 85};  // the highlight colour

// An earlier play no play by the clock can beat: every note Perfect, a tiny error. It and its
// header are an earlier version's, with no song column: the built-in song's play, whose header
// gains the song's column when this play is kept.
constexpr const char* seededPlay = "2026-01-01T00:00:00Z\t150\t0\t0\t0\t0.50\t0.20\t0\t21.50";
constexpr const char* songlessHeader =
    "time\tperfect\tgood\tbad\tmiss\terror_ms\tmean_error_ms\taudio_offset_ms\toutput_latency_ms";
constexpr const char* playsHeader =
    "time\tperfect\tgood\tbad\tmiss\terror_ms\tmean_error_ms\taudio_offset_ms\toutput_latency_ms\tsong";

// The timing view's lines, their tops; the histogram's bins and bars.
constexpr int headingY = 16;
constexpr int meanY = 112;
constexpr int spreadY = 122;
constexpr int missY = 132;
constexpr int offerY = 144;
constexpr int binCount = 34;
constexpr double binMs = 4.0;
constexpr int binPixels = 5;
constexpr int histogramLeft = 120 - binPixels * binCount / 2;
constexpr int axisY = 96;
constexpr int tallestBar = 44;

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// The time now as the plays' time column writes it; such times compare as text.
std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text.data();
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

// The whole window as shown, at its scale, beside the canvases waitForCanvas saves.
void saveWindow(Player& player, const std::string& what) {
  if (const auto window = player.screenshot()) player.save(*window, what);
}

std::string shown(const std::optional<std::string>& text) { return text ? "\"" + *text + "\"" : "nothing"; }

std::optional<std::string> heading(const RgbImage& canvas) {
  return readLine(canvas, headingY, flatInk(textColour), "ResultsTiming");
}

bool resultsAtRest(const RgbImage& canvas) { return resultsShown(canvas) && heading(canvas) == "Results"; }
// The view shares the results' panel and the pointer at Return.
bool timingViewShown(const RgbImage& canvas) { return resultsShown(canvas) && heading(canvas) == "Timing"; }

// Each bin's bar height, early to late, measured up its second column from the axis.
std::array<int, binCount> barHeights(const RgbImage& canvas) {
  std::array<int, binCount> heights{};
  for (int bin = 0; bin < binCount; ++bin) {
    const int x = histogramLeft + bin * binPixels + 1;
    int& height = heights[static_cast<std::size_t>(bin)];
    while (height < tallestBar + 2 && isFlatInk(canvas.at(x, axisY - 1 - height), textColour)) ++height;
  }
  return heights;
}

// The whole number in "<prefix><number><suffix>"; nothing if the text is not of that form.
std::optional<long> numberIn(const std::optional<std::string>& text, const std::string& prefix,
                             const std::string& suffix) {
  if (!text || text->size() <= prefix.size() + suffix.size() || !text->starts_with(prefix) ||
      !text->ends_with(suffix)) {
    return std::nullopt;
  }
  const std::string number = text->substr(prefix.size(), text->size() - prefix.size() - suffix.size());
  const bool signedNumber = number[0] == '+' || number[0] == '-';
  const auto digits = countOf(signedNumber ? number.substr(1) : number);
  if (!digits) return std::nullopt;
  return number[0] == '-' ? -*digits : *digits;
}

TEST(TimingView, APlayPressedLateIsShownOfferedItsOffsetKeptAndRecordedBehindTheBest) {
  VirtualDisplay display;
  PulseServer pulse;
  TempDir dir{"bramblebeat-timing"};
  const auto config = dir / "config";
  const auto data = dir / "data";
  const auto trace = dir / "clock.trace";
  const auto settingsFile = config / settingsFolderName / settingsFileName;
  const auto playsFile = data / recordsFolderName / recordsFileName;
  std::filesystem::create_directories(playsFile.parent_path());
  std::ofstream(playsFile) << songlessHeader << "\n" << seededPlay << "\n";
  const std::string startedAt = utcNow();

  GameRun run(
      {&display,
       &pulse,
       checkoutRoot(),
       {{"XDG_CONFIG_HOME", config.string()}, {"XDG_DATA_HOME", data.string()}, {clockTraceVariable, trace.string()}},
       "TimingView"});
  Player& player = run.player();

  // --- A whole play, every key 15 ms after its note on the game's own clock.
  ASSERT_TRUE(run.startPlayFromTitle().has_value());
  ASSERT_TRUE(pollUntil(milliseconds(5000), [&] { return !tracedPlayStarts(trace).empty(); }))
      << "the game wrote no play start to its clock trace";
  const Clock::time_point songStart = tracedPlayStarts(trace).front();
  const Player::BotReport report = player.playChart(after(songStart, lateBy));
  const double botLatenessMs = report.medianLateness() * 1000.0;
  const double expectedMeanMs = lateByMs + botLatenessMs;
  std::printf("bot: %zu presses %.0f ms late, its keys a further %.2f ms late (median), %.2f ms at the latest%s\n",
              report.presses, lateByMs, botLatenessMs, report.worstLateness() * 1000.0,
              report.priorityRaised ? "" : " (its priority could not be raised)");

  // --- The results, with the best earlier play under the figures.
  sleepUntil(after(songStart, songEndSeconds));
  const RgbImage results = player.waitForCanvas("results", resultsAtRest, screenTimeout + milliseconds(2000));
  ASSERT_TRUE(resultsAtRest(results)) << "no results screen after the song";
  saveWindow(player, "results-window");
  const ResultFigures figures = readResults(results);
  std::printf("results: %s\n", figures.describe().c_str());
  const auto perfect = countOf(figures.perfect);
  const auto good = countOf(figures.good);
  const auto bad = countOf(figures.bad);
  const auto miss = countOf(figures.miss);
  const auto error = millisecondsOf(figures.error);
  ASSERT_TRUE(perfect && good && bad && miss && error) << "unreadable figures: " << figures.describe();
  // 15 ms late is inside the Perfect window only with most of a frame's slack: a few may be Good.
  EXPECT_EQ(*perfect + *good, 150) << figures.describe();
  EXPECT_EQ(*bad, 0) << figures.describe();
  EXPECT_EQ(*miss, 0) << figures.describe();

  const BitmapFont& font = GamePictures::get().font;
  const auto bestCaption = font.read(results, 50, 84, 40, flatInk(textColour), "Best:");
  const auto bestCounts = font.read(results, 150, 84, 85, flatInk(textColour), "0123456789 ");
  std::printf("best row: %s %s\n", shown(bestCaption).c_str(), shown(bestCounts).c_str());
  EXPECT_EQ(bestCaption, "Best:") << "the results do not show the best earlier play";
  EXPECT_EQ(bestCounts, "150 0 0 0") << "the best earlier play's counts";
  const auto label = font.read(results, 228 - font.measure("T: Timing"), 148, 60, flatInk(textColour), "T: imng");
  EXPECT_EQ(label, "T: Timing") << "the timing view's label at the bottom right";

  // --- The timing view. The panel's last frames of settling are drawn at
  // rest (in whole pixels: its last 9 ms) before the results take keys, and
  // a key that goes down then does not count: the picture seen at rest may be
  // one of those.
  std::this_thread::sleep_for(milliseconds(50));
  player.press("t");
  const RgbImage view = player.waitForCanvas("timing", timingViewShown, screenTimeout);
  ASSERT_TRUE(timingViewShown(view)) << "T did not open the timing view; its heading reads " << shown(heading(view));
  saveWindow(player, "timing-window");
  const auto meanLine = readLine(view, meanY, flatInk(textColour), "0123456789 mslateryonipgd");
  const auto spreadLine = readLine(view, spreadY, flatInk(textColour), "Spread: 0123456789.ms");
  const auto missLine = readLine(view, missY, flatInk(textColour), "Misses: 0123456789");
  const auto offerLine = readLine(view, offerY, flatInk(offerColour), "Z: ofset+-0123456789m");
  const auto offer = numberIn(offerLine, "Z: offset ", " ms");
  std::printf("timing view: %s, %s, %s, %s\n", shown(meanLine).c_str(), shown(spreadLine).c_str(),
              shown(missLine).c_str(), shown(offerLine).c_str());
  std::printf("offer %s ms; 15 ms + the bot's %.2f ms rounds to %+ld ms\n",
              offer ? std::to_string(*offer).c_str() : "none", botLatenessMs, std::lround(expectedMeanMs));
  ASSERT_TRUE(offer.has_value()) << "no offer of an offset read at row " << offerY << ": " << shown(offerLine);
  EXPECT_TRUE(offerLine->starts_with("Z: offset +")) << "a lateness is made up by a positive offset";
  EXPECT_NEAR(static_cast<double>(*offer), lateByMs, offerToleranceMs);
  EXPECT_EQ(meanLine, std::to_string(*offer) + " ms late") << "the mean in words, against the offer";
  EXPECT_EQ(missLine, "Misses: 0");
  EXPECT_TRUE(spreadLine && spreadLine->starts_with("Spread: ") && spreadLine->ends_with(" ms")) << shown(spreadLine);

  // Every press on the late side of the histogram, the fullest bin near the mean.
  const auto bars = barHeights(view);
  std::string barText;
  for (const int h : bars) barText += " " + std::to_string(h);
  std::printf("bars, 4 ms each from 68 ms early to 68 ms late:%s\n", barText.c_str());
  for (int bin = 0; bin < binCount / 2; ++bin) {
    EXPECT_EQ(bars[static_cast<std::size_t>(bin)], 0) << "a bar on the early side, bin " << bin;
  }
  const auto fullest = static_cast<int>(std::max_element(bars.begin(), bars.end()) - bars.begin());
  EXPECT_EQ(bars[static_cast<std::size_t>(fullest)], tallestBar) << "the fullest bin's bar is not full height";
  const double fullestCentreMs = (fullest - binCount / 2 + 0.5) * binMs;
  EXPECT_NEAR(fullestCentreMs, static_cast<double>(*offer), binMs) << "the fullest bin is away from the mean";

  // --- Z keeps the offer: the view closes onto the results as they were, the file has it at once.
  player.press("z");
  const RgbImage back = player.waitForCanvas("results-after-keeping", resultsAtRest, screenTimeout);
  ASSERT_TRUE(resultsAtRest(back)) << "Z did not close the timing view";
  EXPECT_EQ(back, results) << "the results after the view differ from before it";
  EXPECT_TRUE(pollUntil(milliseconds(1000), [&] { return offsetInFile(settingsFile) == *offer; }))
      << "the settings file " << settingsFile << " does not hold audio_offset_ms = " << *offer << ":\n"
      << readFile(settingsFile);

  // The view opened again: the play's presses were made before the offset
  // was kept, so the offset that puts them on time is the one kept now, and
  // nothing more is offered.
  player.press("t");
  const RgbImage reopened = player.waitForCanvas("timing-after-keeping", timingViewShown, screenTimeout);
  ASSERT_TRUE(timingViewShown(reopened)) << "T did not open the timing view again";
  EXPECT_EQ(readLine(reopened, meanY, flatInk(textColour), "0123456789 mslateryonipgd"), meanLine);
  EXPECT_EQ(readLine(reopened, offerY, flatInk(offerColour), "Z: ofset+-0123456789m"), std::nullopt)
      << "an offset is offered again after " << *offer << " ms was kept for this play";
  player.press("Escape");
  EXPECT_TRUE(resultsAtRest(player.waitForCanvas("results-after-escape", resultsAtRest, screenTimeout)))
      << "Escape did not close the timing view";

  // --- plays.tsv: the earlier play as it was, and this one as the results showed it.
  const auto lines = split(readFile(playsFile), '\n');
  ASSERT_EQ(lines.size(), 3U) << "plays.tsv:\n" << readFile(playsFile);
  EXPECT_EQ(lines[0], playsHeader);
  EXPECT_EQ(lines[1], seededPlay) << "the earlier play was changed";
  std::printf("kept: %s\n", lines[2].c_str());
  EXPECT_TRUE(lines[2].ends_with("\t")) << "the built-in song's play names no song: " << lines[2];
  const auto kept = split(lines[2], '\t');  // the empty song's field left off
  ASSERT_EQ(kept.size(), 9U) << lines[2];
  EXPECT_GE(kept[0], startedAt) << "the play's time is before the test began";
  EXPECT_LE(kept[0], utcNow()) << "the play's time is after now";
  EXPECT_EQ(kept[1], figures.perfect);
  EXPECT_EQ(kept[2], figures.good);
  EXPECT_EQ(kept[3], figures.bad);
  EXPECT_EQ(kept[4], figures.miss);
  EXPECT_EQ(kept[5] + " ms", figures.error) << "the error figure kept is not the one shown";
  const double keptMeanMs = std::stod(kept[6]);
  EXPECT_NEAR(keptMeanMs, expectedMeanMs, offerToleranceMs) << "the kept mean against the bot's lateness";
  // The offer is that mean rounded (the kept one has two decimals).
  EXPECT_LE(std::abs(keptMeanMs - static_cast<double>(*offer)), 0.51) << "the offer is not the kept mean";
  EXPECT_EQ(kept[7], "0") << "the play's audio offset, before the offer was kept";

  // --- Back to the title, and the window closed: a clean exit, nothing said.
  player.press("Return");
  EXPECT_TRUE(titleShown(player.waitForCanvas(
                             "title-after-results", [](const RgbImage& c) { return titleShown(c, 0); }, screenTimeout),
                         0));
  const auto status = run.closeWindow(milliseconds(5000));
  ASSERT_TRUE(status.has_value()) << "the game did not end when its window was closed";
  EXPECT_TRUE(status->cleanExit()) << status->describe();
  EXPECT_EQ(run.game().standardError(), "");
}

}  // namespace
}  // namespace e2e
