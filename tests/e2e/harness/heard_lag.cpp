// The music's heard lag through a play: see heard_lag.h.
#include "harness/heard_lag.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "harness/audio.h"
#include "harness/game_process.h"
#include "harness/pulse_reference.h"

namespace e2e {
namespace {

// How far from where it is due a moment is looked for: wide enough for a
// play that is well off the clock to be measured rather than missed.
constexpr double searchBefore = 0.4;
constexpr double searchAfter = 0.5;
// Below this a moment is taken as not found.
constexpr double foundCorrelation = 0.9;

}  // namespace

std::vector<double> HeardLags::lagsMs() const {
  std::vector<double> values;
  values.reserve(lags.size());
  for (const auto& [moment, lag] : lags) values.push_back(lag);
  return values;
}

// `values` is taken by copy, so the sort leaves the caller's order alone. The index is the nearest
// rank: four values at fraction 0.5 give 0.5 * 3 + 0.5 = 2, the upper of the two middle ones.
// `fraction` must lie in 0 to 1, since nothing here clamps the index.
double percentileOf(std::vector<double> values, double fraction) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

double HeardLags::percentile(double fraction) const { return percentileOf(lagsMs(), fraction); }

// The sign is kept, so an early sound comes back negative. With lags 3, -4 and 4 the result is -4:
// the comparison is strict, and the earlier of two equal magnitudes stays.
double HeardLags::worstUntil(double seconds) const {
  double worst = 0.0;
  for (const auto& [moment, lag] : lags) {
    if (moment <= seconds && std::abs(lag) > std::abs(worst)) worst = lag;
  }
  return worst;
}

std::string HeardLags::listed() const {
  std::string text;
  std::array<char, 32> one{};
  for (const auto& [moment, lag] : lags) {
    std::snprintf(one.data(), one.size(), " %.1f: %.1f", moment, lag);
    text += one.data();
  }
  return text;
}

std::optional<HeardLags> measureHeardLags(const PulseServer& server, const Recorder& recorder,
                                          const std::vector<Clock::time_point>& clicks, Clock::time_point songStart,
                                          const HeardSong& song, const std::vector<double>& moments, std::string& why) {
  const int rate = song.sound.rate;
  // Positions in the song and in the recording are both counted in frames of this one rate, so a
  // song at another rate could not be matched or timed.
  if (rate != server.rate()) {
    why = "the song is not at the sink's rate";
    return std::nullopt;
  }
  const std::vector<float> songMono = mono(song.sound);
  const std::vector<float> heard = mono(Sound{recorder.rate(), server.channels(), recorder.samples()});
  const auto lead = recorderLead(recorder, heard, clicks);
  if (!lead) {
    why = "the reference clicks were not found in the recording";
    return std::nullopt;
  }
  HeardLags result;
  result.recorderLeadMs = *lead * 1000.0;
  for (const double moment : moments) {
    const double due = recorder.frameAt(after(songStart, moment)).value_or(0.0);
    // `audioStart` shifts only where the piece is cut from the sound, not when it is due: with
    // 0.25, song time 2 is cut at 2.25 s.
    const auto match = findSongMoment(heard, songMono, rate, moment + song.audioStart, due, searchBefore, searchAfter);
    if (!match || match->correlation < foundCorrelation) {
      result.missing.push_back(moment);
      continue;
    }
    // Frames past the due frame become seconds, then the recorder's lead is added to get onto the
    // sink's clock. At 48000 Hz, 480 frames late with a lead of 0.002 s is 0.012 s, stored as 12
    // ms.
    const double lagSeconds = (static_cast<double>(match->position) - due) / rate + *lead;
    result.lags.emplace_back(moment, lagSeconds * 1000.0);
  }
  return result;
}

std::optional<HeardLags> measureHeardLags(const PulseServer& server, const Recorder& recorder,
                                          const std::vector<Clock::time_point>& clicks, Clock::time_point songStart,
                                          const HeardLagSpan& span, std::string& why) {
  auto song = decodeOggVorbis(checkoutRoot() / "asset/song.ogg");
  if (!song || song->rate != server.rate()) {
    why = "cannot decode asset/song.ogg at the sink's rate";
    return std::nullopt;
  }
  std::vector<double> moments;
  // The small allowance keeps the last moment in when repeated adding has rounded slightly past
  // it. The default span gives 39 moments; `step` must be above 0 for the loop to end.
  for (double moment = span.first; moment <= span.last + 1e-9; moment += span.step) moments.push_back(moment);
  return measureHeardLags(server, recorder, clicks, songStart, HeardSong{std::move(*song), 0.0}, moments, why);
}

}  // namespace e2e
