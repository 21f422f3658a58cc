// The music's heard lag through a play, from a recording of the null sink:
// pieces of the song are found in the recording every so often, and each
// one's lag is when the sink played it (the recording placed on the sink's
// clock by reference clicks) less when the game's clock had it due. Shared
// by the desktop and the browser tests, which differ only in where the
// song's start on the test's clock comes from; the song is the built-in one
// or any other the test has the sound of.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/audio.h"
#include "harness/player.h"
#include "harness/pulse_server.h"

namespace e2e {

// How near the clock a play's music must be heard: in median over the span,
// and at every moment of its first seconds (a play starts on target).
inline constexpr double heardLagLimitMs = 5.0;
inline constexpr double heardLagOpeningSeconds = 3.0;

// The value `fraction` of the way up `values` once sorted (0.5: the median); 0 for none.
double percentileOf(std::vector<double> values, double fraction);

// The song times looked for.
struct HeardLagSpan {
  double first = 1.0;
  double last = 20.0;
  double step = 0.5;
};

struct HeardLags {
  std::vector<std::pair<double, double>> lags;  // song time (s) and its heard lag (ms), in song order
  std::vector<double> missing;                  // song times not found (a gap in the sound, a quiet bar)
  double recorderLeadMs = 0.0;                  // how far the recorder's clock led the sink's

  [[nodiscard]] std::vector<double> lagsMs() const;
  // The value `fraction` of the way up the sorted lags (0.5: the median).
  [[nodiscard]] double percentile(double fraction) const;
  // The largest lag, either way, up to song time `seconds`; 0 if none was found there.
  [[nodiscard]] double worstUntil(double seconds) const;
  // " 1.0: 0.3 1.5: 0.2 ..." for a test's output.
  [[nodiscard]] std::string listed() const;
};

// The music looked for: its sound, and how far into it song time 0 lies (a
// chart's offset_ms; the built-in song's is 0).
struct HeardSong {
  Sound sound;
  double audioStart = 0.0;
};

// The lags at song times `moments` of `song` started at `songStart` (the
// test's clock), heard in `recorder`'s recording of `server`'s sink, on which
// `clicks` were played by playReferenceClicks. Nothing, with the reason in
// `why`, when the song is not at the sink's rate or the clicks are not found.
std::optional<HeardLags> measureHeardLags(const PulseServer& server, const Recorder& recorder,
                                          const std::vector<Clock::time_point>& clicks, Clock::time_point songStart,
                                          const HeardSong& song, const std::vector<double>& moments, std::string& why);

// The same for the built-in song (asset/song.ogg) over `span`; nothing, with
// the reason, also when it cannot be decoded.
std::optional<HeardLags> measureHeardLags(const PulseServer& server, const Recorder& recorder,
                                          const std::vector<Clock::time_point>& clicks, Clock::time_point songStart,
                                          const HeardLagSpan& span, std::string& why);

}  // namespace e2e
