// The music heard on the play clock: the game plays on the private null sink
// while its monitor is recorded, and pieces of the song are found in the
// recording. A piece's heard lag is when the sink played it less when the
// game's clock had it due. The clock's start comes from the game's own clock
// trace (BRAMBLEBEAT_CLOCK_TRACE), on the same monotonic clock as the
// recording's; when the sink plays a recorded frame comes from reference
// clicks played, while the title is up and silent, by a client of the test's
// own. Once with the server's usual buffering and once with the larger
// buffer a slower device or a busier server would give (PULSE_LATENCY_MSEC=80).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/clock_trace.h"
#include "harness/audio.h"
#include "harness/game_run.h"
#include "harness/player.h"
#include "harness/pulse_reference.h"
#include "harness/shared_servers.h"

namespace e2e {
namespace {

SharedServers* const servers = addSharedServers();

// The span of the play that is measured, and how often.
constexpr double firstMoment = 1.0;
constexpr double lastMoment = 20.0;
constexpr double momentStep = 0.5;
constexpr double lagLimitMs = 5.0;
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

struct Figures {
  std::vector<double> lagsMs;  // sorted
  double median() const { return lagsMs[lagsMs.size() / 2]; }
};

class HeardLag : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { ASSERT_TRUE(servers->failure.empty()) << servers->failure; }
};

TEST_P(HeardLag, TheMusicIsHeardWhereTheClockIs) {
  const int serverLatencyMs = GetParam();
  TempDir dir{"bramblebeat-heard-lag"};
  const auto tracePath = dir / "clock.trace";
  Recorder recorder(*servers->pulse, dir / "recording.raw");
  ASSERT_TRUE(recorder.waitUntilRecording()) << "parec recorded nothing";
  std::vector<std::pair<std::string, std::string>> environment = {{clockTraceVariable, tracePath.string()}};
  if (serverLatencyMs > 0) environment.emplace_back("PULSE_LATENCY_MSEC", std::to_string(serverLatencyMs));
  GameRun run({servers->display.get(), servers->pulse.get(), checkoutRoot(), environment, currentTestName()});
  const auto clicks = playReferenceClicks(*servers->pulse, referenceClicks, referenceClickInterval);
  ASSERT_EQ(clicks.size(), static_cast<std::size_t>(referenceClicks)) << "the reference clicks did not play";
  ASSERT_TRUE(run.startPlayFromTitle().has_value());
  const auto trace = [&] { return readClockTrace(tracePath); };
  ASSERT_TRUE(pollUntil(milliseconds(5000), [&] { return trace().playStart.has_value(); }))
      << "the game wrote no play start to its clock trace";
  sleepUntil(after(*trace().playStart, lastMoment + 1.0));
  const auto status = run.closeWindow(milliseconds(5000));
  ASSERT_TRUE(status.has_value()) << "the game did not end when its window was closed";
  EXPECT_TRUE(status->cleanExit()) << status->describe();
  recorder.stop();

  const ClockTrace clock = trace();
  const auto song = decodeOggVorbis(checkoutRoot() / "asset/song.ogg");
  ASSERT_TRUE(song.has_value()) << "cannot decode asset/song.ogg";
  ASSERT_EQ(song->rate, servers->pulse->rate());
  const std::vector<float> songMono = mono(*song);
  const std::vector<float> heard = mono(Sound{recorder.rate(), servers->pulse->channels(), recorder.samples()});
  const auto lead = recorderLead(recorder, heard, clicks);
  ASSERT_TRUE(lead.has_value()) << "the reference clicks were not found in the recording";

  Figures figures;
  std::printf("heard lag (song time s: ms):");
  for (double moment = firstMoment; moment <= lastMoment; moment += momentStep) {
    const double due = recorder.frameAt(after(*clock.playStart, moment)).value_or(0.0);
    const auto match = findSongMoment(heard, songMono, song->rate, moment, due, 0.3, 0.5);
    if (!match || match->correlation < 0.9) continue;
    const double lagMs = ((static_cast<double>(match->position) - due) / song->rate + *lead) * 1000.0;
    figures.lagsMs.push_back(lagMs);
    std::printf(" %.1f: %.1f", moment, lagMs);
  }
  std::printf("\n");
  ASSERT_GE(figures.lagsMs.size(), 30U) << "too little of the song was found in the recording";
  std::sort(figures.lagsMs.begin(), figures.lagsMs.end());
  std::vector<double> believed = clock.latencies;
  std::sort(believed.begin(), believed.end());
  ASSERT_FALSE(believed.empty());
  std::printf(
      "server buffering %s: heard lag median %.1f ms (%.1f to %.1f ms over %zu moments); "
      "output latency the game believed: %.1f ms at the start, %.1f to %.1f ms during play; "
      "the recorder's clock led the sink's by %.1f ms\n",
      serverLatencyMs > 0 ? (std::to_string(serverLatencyMs) + " ms").c_str() : "usual", figures.median(),
      figures.lagsMs.front(), figures.lagsMs.back(), figures.lagsMs.size(), clock.latencies.front() * 1000.0,
      believed.front() * 1000.0, believed.back() * 1000.0, *lead * 1000.0);
  EXPECT_LE(std::abs(figures.median()), lagLimitMs) << "the music is not heard where the clock is";
}

std::string bufferingName(const ::testing::TestParamInfo<int>& param) {
  return param.param == 0 ? std::string("Usual") : "Ms" + std::to_string(param.param);
}

// 0: the server's usual buffering.
INSTANTIATE_TEST_SUITE_P(ServerBuffering, HeardLag, ::testing::Values(0, 80), bufferingName);

}  // namespace
}  // namespace e2e
