// The music heard on the play clock: the game plays on the private null sink
// while its monitor is recorded, and pieces of the song are found in the
// recording. A piece's heard lag is when the sink played it less when the
// game's clock had it due. The clock's start comes from the game's own clock
// trace (BRAMBLEBEAT_CLOCK_TRACE), on the same monotonic clock as the
// recording's; when the sink plays a recorded frame comes from reference
// clicks played, while the title is up and silent, by a client of the test's
// own. With the server's usual buffering, with the larger buffer a slower
// device or a busier server would give (PULSE_LATENCY_MSEC=80), and through
// ALSA, as on a system without PulseAudio: the game finds no server, and
// ALSA's default device is its PulseAudio plugin sending to the null sink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/clock_trace.h"
#include "harness/audio.h"
#include "harness/game_run.h"
#include "harness/heard_lag.h"
#include "harness/player.h"
#include "harness/pulse_reference.h"
#include "harness/shared_servers.h"

namespace e2e {
namespace {

SharedServers* const servers = addSharedServers();

constexpr int referenceClicks = 8;
constexpr milliseconds referenceClickInterval{150};

struct ClockTrace {
  std::optional<Clock::time_point> playStart;
  std::vector<double> latencies;  // seconds, as the game read them during the play
};

ClockTrace readClockTrace(const std::filesystem::path& path) {
  ClockTrace trace;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string word;
    double first = 0;
    double second = 0;
    if (!(words >> word >> first >> second)) continue;
    if (word == "play" && !trace.playStart) {
      trace.playStart = Clock::time_point(std::chrono::duration_cast<Clock::duration>(Seconds(first)));
    }
    if (word == "play" || word == "latency") trace.latencies.push_back(second);
  }
  return trace;
}

struct Variant {
  const char* name;
  int serverLatencyMs;  // PULSE_LATENCY_MSEC for the game, 0 for the server's usual buffering
  bool throughAlsa;
};

// The game's environment for its sound to go through ALSA: no PulseAudio
// server where it looks, and a home whose ALSA configuration makes the
// default device the PulseAudio plugin, sending to the private server.
std::vector<std::pair<std::string, std::string>> alsaEnvironment(const TempDir& dir, const PulseServer& server) {
  std::ofstream(dir / ".asoundrc") << "pcm.!default { type pulse server \"" << server.serverString() << "\" }\n"
                                   << "ctl.!default { type pulse server \"" << server.serverString() << "\" }\n";
  return {{"HOME", dir.path().string()}, {"PULSE_SERVER", "unix:" + (dir / "no-server").string()}};
}

// ALSA's PulseAudio plugin names its client "ALSA plug-in [program]".
bool alsaPluginConnected(const PulseServer& server) {
  return server.pactl({"list", "clients"}).value_or("").find("\"ALSA plug-in [bramblebeat]\"") != std::string::npos;
}

class HeardLag : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override { ASSERT_TRUE(servers->failure.empty()) << servers->failure; }
};

TEST_P(HeardLag, TheMusicIsHeardWhereTheClockIs) {
  const Variant variant = GetParam();
  TempDir dir{"bramblebeat-heard-lag"};
  const auto tracePath = dir / "clock.trace";
  Recorder recorder(*servers->pulse, dir / "recording.raw");
  ASSERT_TRUE(recorder.waitUntilRecording()) << "parec recorded nothing";
  std::vector<std::pair<std::string, std::string>> environment = {{clockTraceVariable, tracePath.string()}};
  if (variant.serverLatencyMs > 0) {
    environment.emplace_back("PULSE_LATENCY_MSEC", std::to_string(variant.serverLatencyMs));
  }
  if (variant.throughAlsa) {
    const auto alsa = alsaEnvironment(dir, *servers->pulse);
    environment.insert(environment.end(), alsa.begin(), alsa.end());
  }
  GameRun run({servers->display.get(), servers->pulse.get(), checkoutRoot(), environment, currentTestName()});
  const auto clicks = playReferenceClicks(*servers->pulse, referenceClicks, referenceClickInterval);
  ASSERT_EQ(clicks.size(), static_cast<std::size_t>(referenceClicks)) << "the reference clicks did not play";
  ASSERT_TRUE(run.startPlayFromTitle().has_value());
  if (variant.throughAlsa) {
    ASSERT_TRUE(alsaPluginConnected(*servers->pulse)) << "the game's sound did not come through ALSA";
  }
  const auto trace = [&] { return readClockTrace(tracePath); };
  ASSERT_TRUE(pollUntil(milliseconds(5000), [&] { return trace().playStart.has_value(); }))
      << "the game wrote no play start to its clock trace";
  sleepUntil(after(*trace().playStart, HeardLagSpan{}.last + 1.0));
  const auto status = run.closeWindow(milliseconds(5000));
  ASSERT_TRUE(status.has_value()) << "the game did not end when its window was closed";
  EXPECT_TRUE(status->cleanExit()) << status->describe();
  recorder.stop();

  const ClockTrace clock = trace();
  std::string why;
  const auto heard = measureHeardLags(*servers->pulse, recorder, clicks, *clock.playStart, HeardLagSpan{}, why);
  ASSERT_TRUE(heard.has_value()) << why;
  std::printf("heard lag (song time s: ms):%s\n", heard->listed().c_str());
  ASSERT_GE(heard->lags.size(), 30U) << "too little of the song was found in the recording";
  std::vector<double> believed = clock.latencies;
  std::sort(believed.begin(), believed.end());
  ASSERT_FALSE(believed.empty());
  std::printf(
      "%s: heard lag median %.1f ms (%.1f to %.1f ms over %zu moments); "
      "output latency the game believed: %.1f ms at the start, %.1f to %.1f ms during play; "
      "the recorder's clock led the sink's by %.1f ms\n",
      variant.name, heard->percentile(0.5), heard->percentile(0.0), heard->percentile(1.0), heard->lags.size(),
      clock.latencies.front() * 1000.0, believed.front() * 1000.0, believed.back() * 1000.0, heard->recorderLeadMs);
  EXPECT_LE(std::abs(heard->percentile(0.5)), heardLagLimitMs) << "the music is not heard where the clock is";
  EXPECT_LE(std::abs(heard->worstUntil(heardLagOpeningSeconds)), heardLagLimitMs)
      << "the play did not start on the clock";
}

std::string variantName(const ::testing::TestParamInfo<Variant>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Output, HeardLag,
                         ::testing::Values(Variant{"Usual", 0, false}, Variant{"Ms80", 80, false},
                                           Variant{"Alsa", 0, true}),
                         variantName);

}  // namespace
}  // namespace e2e
