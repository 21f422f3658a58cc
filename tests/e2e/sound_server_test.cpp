// The sound server going away under a play, on the private PulseAudio. Ended
// mid-play (killed, as in a crash, or stopped, as by an update) and started
// again on the same socket 2 s later: the game draws on meanwhile, says once
// that its sound stopped and later that it is back, its song is heard again
// within 5 s of the new server and where its clock has it from its first
// sound on, and closing it ends it at once with status 0. Ended for good: it
// draws on and closes as quickly. Its stream moved to a second sink mid-play:
// the song goes on there on the clock, leaves the first sink, and the game
// takes no loss from it. The heard lag is measured as in the heard-lag test, each sink's
// recording placed on its clock by reference clicks played there while the
// game's stream is on it and silent: on the title for the first sink, in a
// pause (resumed before the window is closed) for the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/clock_trace.h"
#include "harness/audio.h"
#include "harness/game_run.h"
#include "harness/heard_lag.h"
#include "harness/play_trace.h"
#include "harness/player.h"
#include "harness/pulse_reference.h"
#include "harness/shared_servers.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

constexpr int referenceClicks = 8;
constexpr milliseconds referenceClickInterval{150};

// The song time the server is ended at, and how long until the new one starts.
constexpr double endAtSongTime = 8.0;
constexpr double restartAfterSeconds = 2.0;
// A new server's song must be heard within this long of its start.
constexpr double heardAgainWithinSeconds = 5.0;
// Over this long from when the song is heard again (or moved), its lag is measured.
constexpr double measuredSeconds = 4.0;
// Once back, the song is held to the clock at every moment from its first
// sound on. Each moment is measured as everywhere else, by the best match of
// three 0.3 s pieces of the song from it, 0.35 s and 0.7 s after it: the
// first, at the first sound, covers the first second heard, and a lag in its
// first tenth of a second would show only as far as it spoilt those pieces.
// The first second's worst is printed beside the rest's.
constexpr double firstSecond = 1.0;
// How often the canvas is looked at to see the game draw on.
constexpr double lookInterval = 0.25;
// A window closed must end the game within this long, whatever the server did.
constexpr double closeWithinSeconds = 1.0;

// What the game says on standard error as the device goes and comes back.
constexpr const char* lostWarning =
    "warning: the sound device stopped; the game plays on silently and tries again every 2 s";
constexpr const char* backNote = "note: a sound device opened again; the sound is back";

const char* signalName(int signal) { return signal == SIGKILL ? "SIGKILL" : "SIGTERM"; }

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The largest lag, either way, from song time `seconds` on; 0 if none was found there.
double worstFrom(const HeardLags& heard, double seconds) {
  double worst = 0.0;
  for (const auto& [moment, lag] : heard.lags) {
    if (moment >= seconds && std::abs(lag) > std::abs(worst)) worst = lag;
  }
  return worst;
}

// The canvas every `interval` until `done` says so (asked after each look):
// how many looks showed a picture other than the look before (a playfield
// whose notes fly on changes at each).
struct Drawing {
  int looks = 0;
  int changed = 0;
  int missing = 0;  // no picture of the window
};
Drawing watchDrawing(Player& player, double interval, const std::function<bool()>& done) {
  Drawing drawing;
  std::optional<RgbImage> before;
  for (auto next = Clock::now();; next = after(next, interval)) {
    sleepUntil(next);
    const auto canvas = player.canvas();
    ++drawing.looks;
    if (!canvas) {
      ++drawing.missing;
    } else {
      if (before && *canvas != *before) ++drawing.changed;
      before = canvas;
    }
    if (done()) return drawing;
  }
}
Drawing watchDrawingUntil(Player& player, Clock::time_point until) {
  return watchDrawing(player, lookInterval, [until] { return Clock::now() >= until; });
}

// The sink a play's stream is moved to, and when.
const std::string secondSink = "bramblebeat_e2e_second";
constexpr double moveAtSongTime = 8.0;

// The tab-separated fields of each line of pactl's short listing of `what`.
std::vector<std::vector<std::string>> shortListing(const PulseServer& server, const std::string& what) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(server.pactl({"list", "short", what}).value_or(""));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    if (!fields.empty()) rows.push_back(fields);
  }
  return rows;
}

// The index of the game's playback stream (of a client the game's binary
// names); nothing unless there is exactly one.
std::optional<std::string> gameStream(const PulseServer& server) {
  std::map<std::string, std::string> clientNames;
  for (const auto& client : shortListing(server, "clients")) {
    if (client.size() >= 3) clientNames[client[0]] = client[2];
  }
  std::vector<std::string> streams;
  for (const auto& input : shortListing(server, "sink-inputs")) {
    if (input.size() >= 3 && clientNames[input[2]] == "bramblebeat") streams.push_back(input[0]);
  }
  if (streams.size() != 1) return std::nullopt;
  return streams.front();
}

// A game with its clock trace on a private display and sound server, in play.
class SoundServer : public ::testing::Test {
 protected:
  // With `listen`, the sink is recorded from before the game starts and the
  // reference clicks are played on its silent title.
  void startPlay(bool listen = false) {
    if (listen) {
      recorder_ = std::make_unique<Recorder>(pulse_, dir_ / "recording.raw");
      ASSERT_TRUE(recorder_->waitUntilRecording()) << "parec recorded nothing";
    }
    run_ = std::make_unique<GameRun>(GameRun::Options{
        &display_, &pulse_, checkoutRoot(), {{clockTraceVariable, trace_.string()}}, currentTestName()});
    if (listen) {
      clicks_ = playReferenceClicks(pulse_, referenceClicks, referenceClickInterval);
      ASSERT_EQ(clicks_.size(), static_cast<std::size_t>(referenceClicks)) << "the reference clicks did not play";
    }
    ASSERT_TRUE(run_->startPlayFromTitle().has_value());
    ASSERT_TRUE(pollUntil(milliseconds(5000), [&] { return !tracedPlayStarts(trace_).empty(); }))
        << "the game wrote no play start to its clock trace";
    songStart_ = tracedPlayStarts(trace_).front();
  }

  // Closes the window as a window manager does, printing how long the game took to end.
  void closeAndExpectQuickCleanExit(const char* when) {
    const auto asked = Clock::now();
    const auto status = run_->closeWindow(milliseconds(5000));
    const double seconds = secondsBetween(asked, Clock::now());
    std::printf("closed %s: ended after %.0f ms, %s\n", when, seconds * 1000.0,
                status ? status->describe().c_str() : "still running after 5 s");
    ::testing::Test::RecordProperty("close_ms", std::to_string(seconds * 1000.0));
    ASSERT_TRUE(status.has_value()) << "the game did not end when its window was closed " << when;
    EXPECT_TRUE(status->cleanExit()) << status->describe();
    EXPECT_LT(seconds, closeWithinSeconds) << "closing the window " << when << " took too long";
  }

  // The reference clicks played on `sink` while the play is paused (the
  // game's stream there, silent), the play then resumed.
  std::vector<Clock::time_point> clicksWhilePaused(const std::string& sink = {}) {
    Player& player = run_->player();
    const std::size_t starts = tracedPlayStarts(trace_).size();
    player.press("Escape");
    const RgbImage paused = player.waitForCanvas(
        "paused", [](const RgbImage& c) { return pauseShown(c, 0); }, milliseconds(5000));
    EXPECT_TRUE(pauseShown(paused, 0)) << "Escape did not open the pause panel";
    // What the device was handed before the pause has played by then.
    std::this_thread::sleep_for(milliseconds(500));
    auto clicks = playReferenceClicks(pulse_, referenceClicks, referenceClickInterval, sink);
    EXPECT_EQ(clicks.size(), static_cast<std::size_t>(referenceClicks)) << "the reference clicks did not play";
    player.press("Escape");
    EXPECT_TRUE(pollUntil(milliseconds(5000), [&] { return tracedPlayStarts(trace_).size() > starts; }))
        << "the song did not go on after the pause";
    return clicks;
  }

  // The song's time on its clock at `moment`.
  double songTime(Clock::time_point moment) const { return secondsBetween(songStart_, moment); }

  TempDir dir_{"bramblebeat-sound-server"};
  std::filesystem::path trace_ = dir_ / "clock.trace";
  VirtualDisplay display_;
  PulseServer pulse_;
  std::unique_ptr<Recorder> recorder_;
  std::vector<Clock::time_point> clicks_;
  std::unique_ptr<GameRun> run_;
  Clock::time_point songStart_;
};

struct Ending {
  const char* name;
  int signal;
  bool startedAgain;
};

class ServerEnded : public SoundServer, public ::testing::WithParamInterface<Ending> {};

TEST_P(ServerEnded, TheGameDrawsOnClosesAtOnceAndHearsTheNewServerOnTheClock) {
  const Ending ending = GetParam();
  ASSERT_NO_FATAL_FAILURE(startPlay(true));
  Player& player = run_->player();
  GameProcess& game = run_->game();

  sleepUntil(after(songStart_, endAtSongTime));
  const auto ended = Clock::now();
  const ExitStatus serverStatus = pulse_.end(ending.signal);
  std::printf("server ended by %s at song time %.2f s (%s)\n", signalName(ending.signal), songTime(ended),
              serverStatus.describe().c_str());
  ASSERT_FALSE(pulse_.running());
  const auto warned = [&] { return game.standardError().find(lostWarning) != std::string::npos; };
  ASSERT_TRUE(pollUntil(milliseconds(1000), warned, milliseconds(1)))
      << "no warning that the sound stopped; standard error:\n"
      << game.standardError();
  std::printf("the warning came %.0f ms after the server ended\n", secondsBetween(ended, Clock::now()) * 1000.0);

  // Through the gap; for good, over the game's first two tries to open a device again.
  const Drawing gap = watchDrawingUntil(player, after(ended, ending.startedAgain ? restartAfterSeconds - 0.2 : 5.0));
  std::printf("without a server: %d of %d looks showed a new picture, %d no picture\n", gap.changed, gap.looks,
              gap.missing);
  EXPECT_EQ(gap.missing, 0) << run_->whyNoPicture();
  EXPECT_EQ(gap.changed, gap.looks - 1) << "the game stopped drawing without its sound server";

  if (!ending.startedAgain) {
    ASSERT_TRUE(game.running()) << "the game ended without its sound server: " << game.standardError();
    ASSERT_NO_FATAL_FAILURE(closeAndExpectQuickCleanExit("with no sound server"));
    EXPECT_EQ(linesOf(game.standardError()), std::vector<std::string>{lostWarning});
    return;
  }

  sleepUntil(after(ended, restartAfterSeconds));
  const auto restarted = Clock::now();
  pulse_.restart();
  const auto answered = Clock::now();
  // At once: a null sink just started renders ahead by its longest latency
  // until a client asks for a short one, which parec does.
  Recorder recorder(pulse_, dir_ / "new-server.raw");
  ASSERT_TRUE(recorder.waitUntilRecording()) << "parec recorded nothing from the new server";
  std::printf("new server started at song time %.2f s, answering after %.0f ms, recorded from %.0f ms\n",
              songTime(restarted), secondsBetween(restarted, answered) * 1000.0,
              secondsBetween(restarted, Clock::now()) * 1000.0);

  // Until the song has been back for a while, looking for the note as well.
  std::optional<Clock::time_point> noted;
  const Drawing back = watchDrawing(player, lookInterval, [&] {
    if (!noted && game.standardError().find(backNote) != std::string::npos) noted = Clock::now();
    const auto until = noted ? after(*noted, measuredSeconds + 0.5) : after(restarted, heardAgainWithinSeconds);
    return Clock::now() >= until;
  });
  std::printf("with the new server: %d of %d looks showed a new picture, %d no picture\n", back.changed, back.looks,
              back.missing);
  EXPECT_EQ(back.missing, 0) << run_->whyNoPicture();
  EXPECT_EQ(back.changed, back.looks - 1) << "the game stopped drawing when its sound server came back";
  ASSERT_TRUE(noted.has_value()) << "no note that the sound is back within " << heardAgainWithinSeconds
                                 << " s of the new server; standard error:\n"
                                 << game.standardError();
  std::printf("the note that the sound is back came within %.2f s of the new server's start\n",
              secondsBetween(restarted, *noted));
  const auto clicks = clicksWhilePaused();
  ASSERT_NO_FATAL_FAILURE(closeAndExpectQuickCleanExit("after the server came back"));
  EXPECT_EQ(linesOf(game.standardError()), (std::vector<std::string>{lostWarning, backNote}));
  recorder.stop();
  recorder_->stop();
  ASSERT_EQ(clicks.size(), static_cast<std::size_t>(referenceClicks));

  // The song heard again: its first sound on the new server's sink.
  std::string why;
  const std::vector<float> heard = mono(Sound{recorder.rate(), pulse_.channels(), recorder.samples()});
  const auto lead = recorderLead(recorder, heard, clicks);
  ASSERT_TRUE(lead.has_value()) << "the reference clicks were not found in the recording";
  const auto first = firstSound(heard, 0, heard.size());
  ASSERT_TRUE(first.has_value()) << "nothing was heard from the new server";
  const auto firstAt = recorder.timeOfFrame(static_cast<double>(*first));
  ASSERT_TRUE(firstAt.has_value()) << "the recording's clock is not known";
  const auto heardAt = after(*firstAt, *lead);
  const double heardAfter = secondsBetween(restarted, heardAt);
  const double songTimeBack = songTime(heardAt);
  std::printf(
      "the song was heard again %.2f s after the new server started (%.0f ms into its recording), at song "
      "time %.2f s\n",
      heardAfter, static_cast<double>(*first) * 1000.0 / recorder.rate(), songTimeBack);
  ::testing::Test::RecordProperty("heard_again_after_new_server_ms", std::to_string(heardAfter * 1000.0));
  EXPECT_LT(heardAfter, heardAgainWithinSeconds) << "the song was not heard again soon enough";

  // Its lag from then on, beside the old server's before it ended.
  const auto before = measureHeardLags(pulse_, *recorder_, clicks_, songStart_, {1.0, endAtSongTime - 0.5, 0.5}, why);
  ASSERT_TRUE(before.has_value()) << why;
  const HeardLagSpan span{songTimeBack, songTimeBack + measuredSeconds, 0.25};
  const auto lags = measureHeardLags(pulse_, recorder, clicks, songStart_, span, why);
  ASSERT_TRUE(lags.has_value()) << why;
  const double firstWorst = lags->worstUntil(songTimeBack + firstSecond);
  const double laterWorst = worstFrom(*lags, songTimeBack + firstSecond);
  const double worst = worstFrom(*lags, span.first);
  std::printf("heard lag on the old server: median %.1f ms over %zu moments\n", before->percentile(0.5),
              before->lags.size());
  std::printf(
      "heard lag once back (song time s: ms):%s; median %.1f ms, worst %.1f ms in its first %.0f s, %.1f ms "
      "after\n",
      lags->listed().c_str(), lags->percentile(0.5), firstWorst, firstSecond, laterWorst);
  ::testing::Test::RecordProperty("heard_lag_once_back_median_ms", std::to_string(lags->percentile(0.5)));
  ::testing::Test::RecordProperty("heard_lag_once_back_first_second_worst_ms", std::to_string(firstWorst));
  ::testing::Test::RecordProperty("heard_lag_once_back_later_worst_ms", std::to_string(laterWorst));
  EXPECT_GE(lags->lags.size(), 12U) << "too little of the song was found once it was back";
  ASSERT_FALSE(lags->lags.empty());
  EXPECT_EQ(lags->lags.front().first, span.first) << "the song's first sound once back was not found in it";
  EXPECT_LE(std::abs(lags->percentile(0.5)), heardLagLimitMs) << "the song did not come back where the clock is";
  EXPECT_LE(std::abs(worst), heardLagLimitMs) << "the song was not heard where the clock is from its first sound back";
}

TEST_F(SoundServer, TheStreamMovedToASecondSinkStaysOnTheClockAndLeavesTheFirst) {
  ASSERT_NO_FATAL_FAILURE(startPlay(true));
  const auto module =
      pulse_.pactl({"load-module", "module-null-sink", "sink_name=" + secondSink, "format=s16le",
                    "rate=" + std::to_string(pulse_.rate()), "channels=" + std::to_string(pulse_.channels())});
  ASSERT_TRUE(module.has_value()) << "the second sink could not be loaded";
  Recorder recorder(pulse_, dir_ / "second-sink.raw", secondSink + ".monitor");
  ASSERT_TRUE(recorder.waitUntilRecording()) << "parec recorded nothing from the second sink";
  const auto stream = gameStream(pulse_);
  ASSERT_TRUE(stream.has_value()) << "the game's stream was not found";

  sleepUntil(after(songStart_, moveAtSongTime));
  const auto moved = Clock::now();
  ASSERT_TRUE(pulse_.pactl({"move-sink-input", *stream, secondSink}).has_value()) << "the stream could not be moved";
  std::printf("the game's stream moved to the second sink at song time %.2f s, in %.0f ms\n", songTime(moved),
              secondsBetween(moved, Clock::now()) * 1000.0);
  const Drawing drawing = watchDrawingUntil(run_->player(), after(moved, measuredSeconds + 0.5));
  EXPECT_EQ(drawing.missing, 0) << run_->whyNoPicture();
  EXPECT_EQ(drawing.changed, drawing.looks - 1) << "the game stopped drawing when its stream moved";
  const auto clicks = clicksWhilePaused(secondSink);
  ASSERT_NO_FATAL_FAILURE(closeAndExpectQuickCleanExit("after the move"));
  const auto closed = Clock::now();
  EXPECT_EQ(run_->game().standardError(), "") << "a moved stream is no lost device";
  recorder.stop();
  recorder_->stop();
  ASSERT_EQ(clicks.size(), static_cast<std::size_t>(referenceClicks));

  // Before the move on the first sink, after it on the second.
  std::string why;
  const double songTimeMoved = songTime(moved);
  const auto before = measureHeardLags(pulse_, *recorder_, clicks_, songStart_, {1.0, songTimeMoved - 0.5, 0.5}, why);
  ASSERT_TRUE(before.has_value()) << why;
  const HeardLagSpan span{songTimeMoved + 0.2, songTimeMoved + measuredSeconds, 0.25};
  const auto lags = measureHeardLags(pulse_, recorder, clicks, songStart_, span, why);
  ASSERT_TRUE(lags.has_value()) << why;
  const double worst = lags->worstUntil(span.last);
  std::printf("heard lag on the first sink before the move: median %.1f ms over %zu moments\n", before->percentile(0.5),
              before->lags.size());
  std::printf(
      "heard lag on the second sink (song time s: ms):%s; median %.1f ms (%+.1f ms from the first sink's), "
      "worst %.1f ms\n",
      lags->listed().c_str(), lags->percentile(0.5), lags->percentile(0.5) - before->percentile(0.5), worst);
  ::testing::Test::RecordProperty("heard_lag_after_move_worst_ms", std::to_string(worst));
  EXPECT_GE(before->lags.size(), 10U) << "too little of the song was heard before the move";
  EXPECT_GE(lags->lags.size(), 12U) << "too little of the song was heard on the second sink";
  EXPECT_LE(std::abs(worst), heardLagLimitMs) << "the moved stream is not heard where the clock is";

  // The song left the first sink with its stream: from when what it had
  // been handed has played, exact silence there.
  const std::vector<float> first = mono(Sound{recorder_->rate(), pulse_.channels(), recorder_->samples()});
  const auto frameAt = [&](Clock::time_point moment) {
    return std::min(first.size(), static_cast<std::size_t>(std::max(0.0, recorder_->frameAt(moment).value_or(0.0))));
  };
  const double left = peak(first, frameAt(after(moved, 0.3)), frameAt(closed));
  std::printf("the first sink's peak from 0.3 s after the move until the game closed: %g\n", left);
  EXPECT_LT(left, 1e-5) << "the song was still heard on the first sink after the move";
}

std::string endingName(const ::testing::TestParamInfo<Ending>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Server, ServerEnded,
                         ::testing::Values(Ending{"KilledAndStartedAgain", SIGKILL, true},
                                           Ending{"StoppedAndStartedAgain", SIGTERM, true},
                                           Ending{"KilledForGood", SIGKILL, false},
                                           Ending{"StoppedForGood", SIGTERM, false}),
                         endingName);

}  // namespace
}  // namespace e2e
