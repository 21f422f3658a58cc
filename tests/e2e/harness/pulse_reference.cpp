// The reference clicks: a libpulse stream written from its write callback, as
// a game's audio backend writes, each write's first frame played after the
// stream's latency as libpulse reports it just before the write.
#include "harness/pulse_reference.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "harness/audio.h"

namespace e2e {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int clickFrames = 20;
constexpr std::int16_t clickLevel = 20000;
// A click's level of 20000 is about 0.61 of full scale (20000 / 32768), so it still crosses this
// threshold at half its strength.
constexpr double clickThreshold = 0.3;  // full scale 1; the game is silent meanwhile

// Shared by playReferenceClicks() and the write callback. The callback runs only inside
// pa_mainloop_iterate(), on the same thread, so no lock is needed.
struct Player {
  int rate = 0;
  std::int64_t written = 0;          // frames written so far
  std::int64_t firstClickFrame = 0;  // the stream's frame of the first click
  std::int64_t clickSpacing = 0;     // frames between clicks
  int count = 0;
  std::vector<SteadyClock::time_point> played;
  std::vector<std::int16_t> buffer;
  bool failed = false;
};

// Fills the requested block with silence and any click frames that fall in it, noting when each
// click's first frame should be heard. The latency and the clock are read before the write, so
// both refer to the block's first frame.
void write(pa_stream* stream, std::size_t bytes, void* user) {
  auto& p = *static_cast<Player*>(user);
  pa_usec_t latency = 0;
  int negative = 0;
  const bool known = pa_stream_get_latency(stream, &latency, &negative) == 0;
  const SteadyClock::time_point now = SteadyClock::now();
  // Four bytes a frame: two channels of 16-bit samples.
  const std::size_t frames = bytes / 4;
  p.buffer.assign(frames * 2, 0);
  for (std::size_t i = 0; i < frames; ++i) {
    const std::int64_t frame = p.written + static_cast<std::int64_t>(i);
    const std::int64_t sinceFirst = frame - p.firstClickFrame;
    // The negative test must come first: division truncates towards zero, so frames just before
    // the first click would otherwise count as click 0.
    if (sinceFirst < 0 || sinceFirst / p.clickSpacing >= p.count) continue;
    // With a spacing of 24000 and the first click at 24000, frame 48005 is 24005 past the first:
    // click 1, 5 frames in, so an odd frame with the negative level.
    const std::int64_t intoClick = sinceFirst % p.clickSpacing;
    if (intoClick >= clickFrames) continue;
    const auto level = static_cast<std::int16_t>(intoClick % 2 == 0 ? clickLevel : -clickLevel);
    p.buffer[2 * i] = level;
    p.buffer[2 * i + 1] = level;
    if (intoClick == 0) {
      // An unknown latency matters only in a block where a click starts; it then voids the whole
      // run.
      if (!known) p.failed = true;
      // A negative latency counts as zero. The frame's place in the block is added: at 48000 Hz, i
      // = 480 is 10 ms later.
      const double seconds =
          (negative != 0 ? 0.0 : static_cast<double>(latency) / 1e6) + static_cast<double>(i) / p.rate;
      p.played.push_back(now +
                         std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds)));
    }
  }
  // Without a free callback libpulse copies the data, so the buffer can be reused by the next
  // call.
  pa_stream_write(stream, p.buffer.data(), frames * 4, nullptr, 0, PA_SEEK_RELATIVE);
  p.written += static_cast<std::int64_t>(frames);
}

}  // namespace

std::vector<SteadyClock::time_point> playReferenceClicks(const PulseServer& server, int count,
                                                         std::chrono::milliseconds interval, const std::string& sink) {
  Player player;
  player.rate = server.rate();
  player.count = count;
  // Must come to at least one frame, as write() divides by it, and to more than clickFrames for
  // silence between clicks.
  player.clickSpacing = static_cast<std::int64_t>(std::chrono::duration<double>(interval).count() * player.rate);
  player.firstClickFrame = player.clickSpacing;  // after the stream has settled
  pa_mainloop* loop = pa_mainloop_new();
  pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "bramblebeat-e2e-reference");
  const std::string address = server.serverString();
  // One limit for both connecting and playing: 10 clicks at 500 ms give 6.5 s + 3 s = 9.5 s.
  const auto deadline = SteadyClock::now() + interval * (count + 3) + std::chrono::seconds(3);
  pa_stream* stream = nullptr;
  if (pa_context_connect(context, address.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    while (SteadyClock::now() < deadline && pa_context_get_state(context) != PA_CONTEXT_READY &&
           PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
      pa_mainloop_iterate(loop, 1, nullptr);
    }
  }
  if (pa_context_get_state(context) == PA_CONTEXT_READY) {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(player.rate), 2};
    stream = pa_stream_new(context, "reference clicks", &spec, nullptr);
    pa_stream_set_write_callback(stream, write, &player);
    // The timing flags keep latency figures updated and interpolated, so the callback can ask for
    // one without waiting on the server.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                      PA_STREAM_AUTO_TIMING_UPDATE);
    pa_stream_connect_playback(stream, sink.empty() ? nullptr : sink.c_str(), nullptr, flags, nullptr, nullptr);
    // One spacing past the start of the last click, since the clicks start at 1 to `count`
    // spacings.
    const std::int64_t lastFrame = player.firstClickFrame + player.clickSpacing * count;
    while (SteadyClock::now() < deadline && player.written < lastFrame &&
           PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
      pa_mainloop_iterate(loop, 1, nullptr);
    }
    // Played out before the stream goes.
    const auto drained = SteadyClock::now() + std::chrono::milliseconds(500);
    while (SteadyClock::now() < drained) pa_mainloop_iterate(loop, 0, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
  }
  pa_context_disconnect(context);
  pa_context_unref(context);
  pa_mainloop_free(loop);
  // All or nothing, so that entry i is always click i.
  if (player.failed || static_cast<int>(player.played.size()) != count) return {};
  return player.played;
}

// The median of how many seconds earlier than expected the clicks appear in the recording;
// negative if they appear late. Expected at frame 48000 and found at 47520, at 48000 Hz, is a lead
// of 0.01 s.
std::optional<double> recorderLead(const Recorder& recorder, const std::vector<float>& recordingMono,
                                   const std::vector<SteadyClock::time_point>& clicks) {
  std::vector<double> leads;
  for (const auto played : clicks) {
    const auto expected = recorder.frameAt(played);
    if (!expected) continue;
    const double before = 0.1 * recorder.rate();
    // Clamped before the cast, because a negative double has no defined unsigned value.
    const auto from = static_cast<std::size_t>(std::max(0.0, *expected - before));
    const auto to = static_cast<std::size_t>(std::max(0.0, *expected + before));
    const auto found = firstSound(recordingMono, from, std::min(to, recordingMono.size()), clickThreshold);
    if (!found) continue;
    leads.push_back((*expected - static_cast<double>(*found)) / recorder.rate());
  }
  // At least half the clicks must be found: 5 of 10 will do, 4 will not. The second test covers an
  // empty `clicks`, where 0 < 0 is false.
  if (leads.size() * 2 < clicks.size() || leads.empty()) return std::nullopt;
  std::sort(leads.begin(), leads.end());
  return leads[leads.size() / 2];
}

}  // namespace e2e
