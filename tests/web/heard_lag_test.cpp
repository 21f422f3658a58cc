// The browser build's music where the game's clock is, as the player hears
// it. A play is started and left unplayed while the page's sound goes to a
// private PulseAudio null sink, recorded; the heard lags of the song's first
// 20 s are measured as in the desktop heard-lag test, against the page's own
// song clock. Every lag is printed with their median and spread, beside what
// the page believed: the output latency the game read
// (GetAudioDeviceLatency), the lag that makes, and the audio context's
// baseLatency, outputLatency and output timestamp, as the page last read
// them (which it must do about once a second, not as the sound starts nor
// for every chunk it mixes: that froze Firefox). In Chromium and in
// Firefox, with the browser's own PulseAudio latency and with the 80 ms that
// PULSE_LATENCY_MSEC asks of libpulse, the median and the first seconds
// (unless the browser's sound glitched there) must be within 5 ms of 0 and
// the spread small. In Chromium, after those 20 s the page is hidden for a
// second behind another tab, which pauses the play, and resumed (by Escape,
// or Enter on Resume), the next 10 s of the song after the count are held to
// the same. A page without audio worklets (its sound then goes through a
// ScriptProcessorNode) must play the song; its figures are printed. A page
// served by a host whose content security policy refuses the worklet's
// module must play through a ScriptProcessorNode instead, saying so once on
// its console, and its first seconds are held to the same. Each browser's
// cases are skipped, saying why, when it cannot start.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "browser.h"
#include "harness/audio.h"
#include "harness/game_process.h"
#include "harness/heard_lag.h"
#include "harness/player.h"
#include "harness/pulse_reference.h"
#include "page.h"
#include "pause_screen.h"

namespace web {
namespace {

using e2e::Clock;
using e2e::RgbImage;

constexpr int pageWidth = 720;
constexpr int pageHeight = 568;
// The clicks that place the recording on the sink's clock.
constexpr int referenceClicks = 8;
constexpr milliseconds referenceClickInterval{150};
// What the game must hold besides the lags' median and its first seconds:
// the middle 80 % of them within this much of each other. A glitch of the
// browser's sound (a busy machine) can leave the latency it reports a few
// milliseconds off for a few seconds, which the game then takes back; music
// that wanders about the clock spreads wider.
constexpr double spreadToleranceMs = 10.0;

struct Variant {
  const char* name;
  std::vector<std::pair<std::string, std::string>> environment;  // Chromium's
  // Run in the page before its own scripts ("" for none).
  const char* pageScript = "";
  // Held to the game's tolerances, or, where the page cannot know when its
  // sound is heard as well (a ScriptProcessorNode, which on a busy machine
  // plays moments of silence and all after them later, unseen), only
  // measured and printed, and the song must be heard.
  bool judged = true;
  // The key that resumes the play after the page was hidden behind another
  // tab once the span was heard ("" for no pause): the music after the count
  // is judged as the play's start is.
  const char* resumeKey = "";
  // The Content-Security-Policy the page is served with ("" for none).
  const char* contentSecurityPolicy = "";
  // How the page must play ("an audio worklet" or "a script processor").
  const char* playsThrough = "an audio worklet";
  // The song times heard, and how many of them must be found.
  e2e::HeardLagSpan span{};
  std::size_t fewest = 30;
  Engine engine = Engine::Chromium;
};

// A page that browsers give no audio worklets (one not served securely).
constexpr const char* withoutAudioWorklets = "delete window.AudioWorkletNode;";
// A host's policy that lets the page, its script file and its WebAssembly run
// but no script from a blob: URL, which the audio worklet's module is.
constexpr const char* refusingBlobScripts =
    "default-src 'self'; script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; style-src 'unsafe-inline'";
// What the page writes on its console, kept for the test to read.
constexpr const char* keepingConsoleLines =
    "window.consoleLines = []; { const log = console.log;"
    " console.log = (...parts) => { window.consoleLines.push(parts.join(' ')); log(...parts); }; }";

// The page's readings of its audio context's output latency (outputLatency,
// and getOutputTimestamp, which reads it in Firefox), counted, with the
// context's time at the first: reading it while the audio graph renders, as
// the sound starts or for every chunk mixed, froze Firefox.
constexpr const char* countingLatencyReadings =
    "window.latencyReadings = {count: 0, firstAt: -1}; { const P = AudioContext.prototype;"
    " const counted = (context) => {"
    " if (latencyReadings.count++ === 0) latencyReadings.firstAt = context.currentTime; };"
    " const stamp = P.getOutputTimestamp;"
    " P.getOutputTimestamp = function() { counted(this); return stamp.call(this); };"
    " const latency = Object.getOwnPropertyDescriptor(P, 'outputLatency');"
    " if (latency) Object.defineProperty(P, 'outputLatency',"
    " {get() { counted(this); return latency.get.call(this); }}); }";

// Names the variant in gtest's messages.
void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }

// What the page said at one moment of the play.
struct PageReading {
  double songTime;   // s
  double musicTime;  // GetMusicTimePlayed, s
  double latency;    // GetAudioDeviceLatency, s
  double baseLatency;
  double outputLatency;
  // The output timestamp: how far its frame stands behind the context's
  // time, and its moment behind the page's clock, s.
  double stampFrameBehind;
  double stampTimeBehind;
};

std::string joined(const std::vector<double>& values, const char* format) {
  std::string text;
  std::array<char, 32> one{};
  for (const double value : values) {
    std::snprintf(one.data(), one.size(), format, value);
    text += ' ';
    text += one.data();
  }
  return text;
}

void printLags(const char* variant, const char* part, const e2e::HeardLags& heard) {
  std::printf("[%s] heard lags%s (song time s: ms; the recorder's clock led the sink's by %.1f ms):%s\n", variant, part,
              heard.recorderLeadMs, heard.listed().c_str());
  if (!heard.missing.empty()) {
    std::printf("[%s] not found%s at (s):%s\n", variant, part, joined(heard.missing, "%.1f").c_str());
  }
}

// The lags of a play from song time `from` (its start, or where a paused one
// went on) judged: at least `fewest` moments found, the median within the
// limit of 0, the first seconds too unless the browser's sound glitched
// there, and the spread small.
void judge(const char* variant, const char* part, const e2e::HeardLags& heard, double from, std::size_t fewest) {
  printLags(variant, part, heard);
  ASSERT_GE(heard.lags.size(), fewest) << "too few moments of the song were found in the recording";
  const double median = heard.percentile(0.5);
  const double spread = heard.percentile(0.9) - heard.percentile(0.1);
  std::printf("[%s] heard lag%s median %.1f ms, spread %.1f ms (10th to 90th percentile), %.1f to %.1f ms\n", variant,
              part, median, spread, heard.percentile(0.0), heard.percentile(1.0));
  std::string property = std::string("heard_lag_median_ms_") + variant + part;
  std::replace(property.begin(), property.end(), ' ', '_');
  ::testing::Test::RecordProperty(property, std::to_string(median));

  EXPECT_NEAR(median, 0.0, e2e::heardLagLimitMs) << "the music is not heard where the clock is";
  // The browser's own sound can glitch as the page starts it (a moment not
  // heard at all), which leaves the music a few milliseconds late until the
  // game plays that back: the start is judged where the sound ran clean.
  const double openingEnd = from + e2e::heardLagOpeningSeconds;
  const bool openingGlitched =
      std::any_of(heard.missing.begin(), heard.missing.end(), [&](double moment) { return moment <= openingEnd; });
  if (openingGlitched) {
    std::printf("[%s] the sound glitched in the first %.0f s%s: the start is not judged\n", variant,
                e2e::heardLagOpeningSeconds, part);
  } else {
    EXPECT_LE(std::abs(heard.worstUntil(openingEnd)), e2e::heardLagLimitMs) << "the play did not start on the clock";
  }
  EXPECT_LE(spread, spreadToleranceMs) << "the music wanders about the clock";
}

class HeardLag : public ::testing::TestWithParam<Variant> {};

TEST_P(HeardLag, TheMusicIsHeardWhereTheClockIs) {
  const Variant& variant = GetParam();
  e2e::PulseServer audio;
  e2e::TempDir dir{"bramblebeat-heard-lag"};
  e2e::Recorder recorder(audio, dir / "recording.raw");
  ASSERT_TRUE(recorder.waitUntilRecording()) << "parec recorded nothing";

  std::string why;
  auto browser = startBrowser(variant.engine, pageWidth, pageHeight, audio, why, variant.environment);
  if (!browser) {
    GTEST_SKIP() << engineName(variant.engine) << " cannot start, so the browser build is not tested in it: " << why;
  }
  std::vector<std::pair<std::string, std::string>> headers;
  if (*variant.contentSecurityPolicy != '\0')
    headers.emplace_back("Content-Security-Policy", variant.contentSecurityPolicy);
  const PageServer server(BRAMBLEBEAT_WEB_PAGE_DIR, headers);
  browser->runBeforeEachPage(std::string(keepingConsoleLines) + countingLatencyReadings + variant.pageScript);
  browser->open(server.url() + "index.html");
  const RgbImage title = waitForCanvas(
      *browser, std::string("heard-lag-title-") + variant.name, [](const RgbImage& c) { return e2e::titleShown(c, 0); },
      milliseconds(30000));
  ASSERT_TRUE(e2e::titleShown(title, 0)) << "the title did not come up";
  // When the sink plays a recorded frame: clicks of the test's own, while the
  // page is silent (no sound before the first key).
  const auto clicks = e2e::playReferenceClicks(audio, referenceClicks, referenceClickInterval);
  ASSERT_EQ(clicks.size(), static_cast<std::size_t>(referenceClicks)) << "the reference clicks did not play";

  // Enter, the first key, starts the slide into play and the sound.
  press(*browser, "Enter");
  ASSERT_TRUE(waitForSongStart(*browser)) << "no song started after Enter";
  const auto start = songStartOnOurClock(*browser);
  ASSERT_TRUE(start.has_value());

  // What the page believes, read through the play; not in step with the
  // mixer's periods, whose readings would all see one phase. The context's
  // latencies and timestamp are the page's own last reading of them: a
  // reading of the test's own could freeze Firefox (its first one, with the
  // graph rendering), as the page's did.
  std::vector<PageReading> readings;
  while (e2e::secondsBetween(*start, Clock::now()) < variant.span.last + 0.6) {
    const json values = browser->evaluate(
        "(() => { const w = miniaudio.devices.filter(Boolean)[0].outputReading ?? {baseLatency: 0, outputLatency: 0,"
        " currentTime: 0, contextTime: 0, readAt: 0, performanceTime: 0};"
        " return [Module._bramblebeatSongTime(), Module._bramblebeatMusicTime(), Module._bramblebeatAudioLatency(),"
        " w.baseLatency, w.outputLatency, w.currentTime - w.contextTime, (w.readAt - w.performanceTime) / 1000]; })()");
    readings.push_back({values[0].get<double>(), values[1].get<double>(), values[2].get<double>(),
                        values[3].get<double>(), values[4].get<double>(), values[5].get<double>(),
                        values[6].get<double>()});
    std::this_thread::sleep_for(milliseconds(97));
  }
  // How the page plays: through an audio worklet, with the frames it keeps
  // queued and the silence it had to play for want of them, or a script
  // processor's buffer; and what it said on its console about the worklet.
  const json output = browser->evaluate(
      "(() => { const d = miniaudio.devices.filter(Boolean)[0];"
      " return d.feedNode ? ['an audio worklet', d.queueFrames, d.starvedFrames]"
      " : d.scriptNode ? ['a script processor', d.scriptNode.bufferSize, 0] : ['nothing', 0, 0]; })()");
  const json workletLines = browser->evaluate("window.consoleLines.filter((line) => /worklet/i.test(line))");
  // The page reads its context's latency now and then, away from the sound's
  // start: never for each chunk it mixes.
  const json latencyReadings = browser->evaluate(
      "[latencyReadings.count, latencyReadings.firstAt, miniaudio.devices.filter(Boolean)[0].webaudio.currentTime]");
  const double playedSeconds = latencyReadings[2].get<double>();
  std::printf(
      "[%s] the page read its context's latency (timestamp and latencies) %d times in %.1f s of sound,"
      " first at %.2f s\n",
      variant.name, latencyReadings[0].get<int>(), playedSeconds, latencyReadings[1].get<double>());
  EXPECT_GE(latencyReadings[0].get<int>(), 1) << "the page never read its context's latency";
  EXPECT_LE(latencyReadings[0].get<double>(), 2 * (playedSeconds + 2))
      << "more than about one reading of each a second";
  if (latencyReadings[0].get<int>() > 0) {
    EXPECT_GE(latencyReadings[1].get<double>(), 0.2) << "a reading of the latency as the sound started";
  }
  // Another tab brought to the front for a second: the play pauses; the
  // resume key, and after the count the song goes on from where it stood,
  // heard on the clock again for resumedSpan.
  std::optional<Clock::time_point> resumedStart;
  double stood = 0;  // the song time the pause stood at
  e2e::HeardLagSpan resumedSpan;
  if (*variant.resumeKey != '\0') {
    browser->putInBackground();
    std::this_thread::sleep_for(milliseconds(1000));
    browser->bringToFront();
    const RgbImage paused = waitForCanvas(
        *browser, std::string("heard-lag-paused-") + variant.name,
        [](const RgbImage& c) { return pausePanelShown(c, 0); }, milliseconds(5000));
    ASSERT_TRUE(pausePanelShown(paused, 0)) << "the page came back from behind another tab without the pause panel";
    stood = songTime(*browser);
    press(*browser, variant.resumeKey);
    const auto goneOnAt = waitForSongToGoOn(*browser, stood, milliseconds(5000));
    ASSERT_TRUE(goneOnAt.has_value()) << "the song did not go on after " << variant.resumeKey;
    EXPECT_LT(*goneOnAt - stood, 0.1) << "the song did not go on from where it stood";
    resumedStart = songStartOnOurClock(*browser);
    ASSERT_TRUE(resumedStart.has_value());
    resumedSpan = {stood + 0.5, stood + 10.5, 0.5};
    e2e::sleepUntil(e2e::after(*resumedStart, resumedSpan.last + 0.6));
  }
  browser->drain();
  for (const std::string& error : browser->errors()) {
    // The policy's refusal of the worklet's module, as Chromium reports it:
    // the policy's breach, or the module's failed load, or both.
    const bool refusedModule =
        error.find("blob:") != std::string::npos && (error.find("Content Security Policy") != std::string::npos ||
                                                     error.find("Failed to load worklet module") != std::string::npos);
    if (*variant.contentSecurityPolicy != '\0' && refusedModule) continue;
    ADD_FAILURE() << "the page reported: " << error;
  }
  browser.reset();
  recorder.stop();

  std::string measureWhy;
  const auto heard = e2e::measureHeardLags(audio, recorder, clicks, *start, variant.span, measureWhy);
  ASSERT_TRUE(heard.has_value()) << measureWhy;
  std::optional<e2e::HeardLags> heardResumed;
  if (resumedStart) {
    heardResumed = e2e::measureHeardLags(audio, recorder, clicks, *resumedStart, resumedSpan, measureWhy);
    ASSERT_TRUE(heardResumed.has_value()) << measureWhy;
  }

  std::vector<double> believedLagsMs;
  std::vector<double> latenciesMs;
  std::vector<double> outputLatenciesMs;
  std::vector<double> stampFramesBehindMs;
  std::vector<double> stampTimesBehindMs;
  for (const PageReading& reading : readings) {
    if (reading.songTime < variant.span.first || reading.musicTime < 0) continue;
    believedLagsMs.push_back((reading.songTime - (reading.musicTime - reading.latency)) * 1000.0);
    latenciesMs.push_back(reading.latency * 1000.0);
    outputLatenciesMs.push_back(reading.outputLatency * 1000.0);
    stampFramesBehindMs.push_back(reading.stampFrameBehind * 1000.0);
    stampTimesBehindMs.push_back(reading.stampTimeBehind * 1000.0);
  }
  ASSERT_FALSE(believedLagsMs.empty()) << "the page was never read during the play";

  std::printf(
      "[%s] the page: through %s of %d frames, %d frames of silence for want of sound; baseLatency %.1f ms,"
      " outputLatency %.0f to %.0f ms (median %.0f)\n",
      variant.name, output[0].get<std::string>().c_str(), output[1].get<int>(), output[2].get<int>(),
      readings.back().baseLatency * 1000.0, e2e::percentileOf(outputLatenciesMs, 0.0),
      e2e::percentileOf(outputLatenciesMs, 1.0), e2e::percentileOf(outputLatenciesMs, 0.5));
  std::printf(
      "[%s] the page's output timestamp: its frame %.1f ms behind the context's time, its moment %.1f ms behind"
      " the page's clock (medians)\n",
      variant.name, e2e::percentileOf(stampFramesBehindMs, 0.5), e2e::percentileOf(stampTimesBehindMs, 0.5));
  std::printf("[%s] the game believed: output latency median %.1f ms (%.1f to %.1f), heard lag median %.1f ms\n",
              variant.name, e2e::percentileOf(latenciesMs, 0.5), e2e::percentileOf(latenciesMs, 0.0),
              e2e::percentileOf(latenciesMs, 1.0), e2e::percentileOf(believedLagsMs, 0.5));
  for (const auto& line : workletLines)
    std::printf("[%s] the page said: %s\n", variant.name, line.get<std::string>().c_str());
  EXPECT_EQ(output[0].get<std::string>(), variant.playsThrough);
  // A refused worklet is said once; one that plays, or is never tried, is not.
  EXPECT_EQ(workletLines.size(), *variant.contentSecurityPolicy != '\0' ? 1U : 0U) << workletLines.dump();
  if (!variant.judged) {
    printLags(variant.name, "", *heard);
    EXPECT_FALSE(heard->lags.empty()) << "the song was not heard";
    if (!heard->lags.empty()) {
      std::printf("[%s] heard lag median %.1f ms, measured only\n", variant.name, heard->percentile(0.5));
    }
    return;
  }
  {
    SCOPED_TRACE("the play's first seconds");
    judge(variant.name, "", *heard, 0.0, variant.fewest);
  }
  if (heardResumed) {
    SCOPED_TRACE(std::string("after the pause, resumed by ") + variant.resumeKey);
    judge(variant.name, " after the pause", *heardResumed, stood, 15U);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Chromium, HeardLag,
    ::testing::Values(
        Variant{"default", {}, "", true, "Escape"},
        Variant{"pulse80", {{"PULSE_LATENCY_MSEC", "80"}}, "", true, "Enter"},
        Variant{"script_processor", {}, withoutAudioWorklets, false, "", "", "a script processor"},
        Variant{"worklet_refused", {}, "", true, "", refusingBlobScripts, "a script processor", {1.0, 6.0, 0.5}, 8U}),
    [](const ::testing::TestParamInfo<Variant>& param) { return std::string(param.param.name); });
// Firefox: the play's first 20 s only, with its own buffering and with 80 ms.
INSTANTIATE_TEST_SUITE_P(
    Firefox, HeardLag,
    ::testing::Values(Variant{"firefox", {}, "", true, "", "", "an audio worklet", {}, 30U, Engine::Firefox},
                      Variant{"firefox_pulse80",
                              {{"PULSE_LATENCY_MSEC", "80"}},
                              "",
                              true,
                              "",
                              "",
                              "an audio worklet",
                              {},
                              30U,
                              Engine::Firefox}),
    [](const ::testing::TestParamInfo<Variant>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace web
