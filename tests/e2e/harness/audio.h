// Sound as the audio tests compare it: the song decoded from its Ogg Vorbis
// file, recordings turned to mono, loudness, and where a piece of the song
// lies in a recording (normalised cross-correlation through an FFT).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace e2e {

// Interleaved signed 16-bit sound.
struct Sound {
  int rate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;

  std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  double seconds() const { return rate > 0 ? static_cast<double>(frames()) / rate : 0.0; }
};

// The whole file decoded with libvorbisfile; nothing if it cannot be read.
std::optional<Sound> decodeOggVorbis(const std::filesystem::path& path);

// Frames [from, to) of `sound`.
Sound excerpt(const Sound& sound, std::size_t from, std::size_t to);

// As a 16-bit PCM WAV file, for people to listen to; false if it cannot be written.
bool saveWav(const Sound& sound, const std::filesystem::path& path);
// The same as FLAC, each block's samples stored verbatim (no compression):
// the smallest writer that makes a file any FLAC decoder reads.
bool saveFlac(const Sound& sound, const std::filesystem::path& path);

// The channels averaged, one float per frame, full scale 1.
std::vector<float> mono(const Sound& sound);

// Root mean square of samples [from, to) of a mono signal, full scale 1; 0 for an empty range.
double rms(std::span<const float> signal, std::size_t from, std::size_t to);

// The largest magnitude in [from, to), full scale 1.
double peak(std::span<const float> signal, std::size_t from, std::size_t to);

struct Match {
  std::size_t position = 0;  // the sample of `signal` where `piece` starts
  double correlation = 0;    // normalised, 1 for an exact copy at any level
};

// Where `piece` fits best in `signal` when its start lies in [from, to): the
// highest normalised cross-correlation, the earliest position of it when a
// repeated passage matches as well. Nothing if the range holds no position
// or `piece` is silent.
std::optional<Match> findPiece(std::span<const float> signal, std::span<const float> piece, std::size_t from,
                               std::size_t to);

// The first sample in [from, to) whose magnitude exceeds `threshold`.
std::optional<std::size_t> firstSound(std::span<const float> signal, std::size_t from, std::size_t to,
                                      double threshold = 1e-4);

struct SongOpening {
  std::size_t songStart = 0;  // the recording's frame where the song's sample 0 lies (or would, had it been played)
  double correlation = 0;     // of the piece of the song it was found by with what was heard there
  double peakBefore = 0;      // the loudest sample between `from` and the song's sample 0
  std::size_t cutIn = 0;      // frames from the song's sample 0 to the first sound heard: how far in the play began
};

// How far into the song the piece that finds its opening lies.
inline constexpr double openingProbeSeconds = 1.0;

// The song's opening as heard in `recording` (both mono, same rate), after
// `from`, its first sound before `to`: a piece of the song a second in is
// looked for from the first sound heard on, so that a play that starts a
// little way into the song (as far as the output latency is long) is found
// as well as one that starts at its beginning. Nothing if there is no sound.
std::optional<SongOpening> findSongOpening(std::span<const float> recording, std::span<const float> song, int rate,
                                           std::size_t from, std::size_t to);

// Where the moment `songSeconds` of `song` is heard in `recording` (both mono,
// same rate), looked for from `before` seconds before the frame
// `expectedFrame` to `after` seconds after it. Three short pieces from that
// moment on are matched and the best one counts (its position taken back to
// the moment), so that a gap in the sound spoils at most one of them.
std::optional<Match> findSongMoment(std::span<const float> recording, std::span<const float> song, int rate,
                                    double songSeconds, double expectedFrame, double before, double after);

}  // namespace e2e
