// Decoding through libvorbisfile, and a plain radix-2 FFT for the correlation.
#include "harness/audio.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <string_view>

namespace e2e {

// Decodes the whole file into interleaved 16-bit samples held in memory. The result is either
// complete or nothing: an error partway through discards what was already decoded.
std::optional<Sound> decodeOggVorbis(const std::filesystem::path& path) {
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0) return std::nullopt;
  const vorbis_info* info = ov_info(&file, -1);
  Sound sound;
  sound.rate = static_cast<int>(info->rate);
  sound.channels = info->channels;
  std::vector<char> buffer(16384);
  int section = 0;
  for (;;) {
    // Little-endian, 16-bit, signed.
    const long got = ov_read(&file, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1, &section);
    if (got == 0) break;
    // A negative count is libvorbisfile's report of a gap or damaged data. It ends the decoding,
    // since skipping the gap would shift every later sample in time.
    if (got < 0) {
      ov_clear(&file);
      return std::nullopt;
    }
    for (long i = 0; i + 1 < got; i += 2) {
      const auto lo = static_cast<unsigned char>(buffer[static_cast<std::size_t>(i)]);
      const auto hi = static_cast<unsigned char>(buffer[static_cast<std::size_t>(i + 1)]);
      // The two bytes are joined unsigned and only then read as signed: 0xFE, 0xFF gives 0xFFFE,
      // which is -2.
      sound.samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8))));
    }
  }
  ov_clear(&file);
  return sound;
}

// `from` and `to` count frames, not samples, and `to` is exclusive. Frames 10 to 20 of a stereo
// sound copy samples 20 to 39. An end past the sound is cut back, and an empty or reversed range
// gives a sound with no samples but the same rate and channels.
Sound excerpt(const Sound& sound, std::size_t from, std::size_t to) {
  const auto channels = static_cast<std::size_t>(sound.channels);
  to = std::min(to, sound.frames());
  Sound out{sound.rate, sound.channels, {}};
  if (from < to) {
    out.samples.assign(sound.samples.begin() + static_cast<std::ptrdiff_t>(from * channels),
                       sound.samples.begin() + static_cast<std::ptrdiff_t>(to * channels));
  }
  return out;
}

bool saveWav(const Sound& sound, const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  // Writes the lowest byte first whatever the host's byte order, as WAV wants its numbers.
  const auto le = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xff), file);
  };
  const auto dataBytes = static_cast<std::uint32_t>(sound.samples.size() * 2);
  const auto channels = static_cast<std::uint32_t>(sound.channels);
  const auto rate = static_cast<std::uint32_t>(sound.rate);
  std::fputs("RIFF", file);
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for
  // the data chunk's header make 36.
  le(36 + dataBytes, 4);
  std::fputs("WAVEfmt ", file);
  le(16, 4);
  le(1, 2);  // PCM
  le(channels, 2);
  le(rate, 4);
  le(rate * channels * 2, 4);
  le(channels * 2, 2);
  le(16, 2);
  std::fputs("data", file);
  le(dataBytes, 4);
  for (const std::int16_t sample : sound.samples) le(static_cast<std::uint16_t>(sample), 2);
  return std::fclose(file) == 0;
}

namespace {

// Bits written most significant first, as FLAC's frames are read.
class BitWriter {
 public:
  // Only full bytes reach `bytes`; up to 7 bits wait in `byte_`. Whoever reads `bytes`, as the
  // checksums do, must first have put a multiple of 8 bits.
  void put(std::uint64_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      byte_ = static_cast<std::uint8_t>(byte_ << 1U | ((value >> i) & 1U));
      if (++filled_ == 8) {
        bytes.push_back(byte_);
        byte_ = 0;
        filled_ = 0;
      }
    }
  }
  std::vector<std::uint8_t> bytes;

 private:
  std::uint8_t byte_ = 0;
  int filled_ = 0;
};

// The checksum of a FLAC frame header: polynomial 0x07, starting from 0, highest bit first.
std::uint8_t crc8(const std::vector<std::uint8_t>& bytes) {
  std::uint8_t crc = 0;
  for (const std::uint8_t b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = static_cast<std::uint8_t>((crc & 0x80U) != 0 ? (crc << 1U) ^ 0x07U : crc << 1U);
  }
  return crc;
}

// The same scheme with 16 bits and polynomial 0x8005, for the whole frame.
std::uint16_t crc16(const std::vector<std::uint8_t>& bytes) {
  std::uint16_t crc = 0;
  for (const std::uint8_t b : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ (b << 8U));
    for (int i = 0; i < 8; ++i) {
      crc = static_cast<std::uint16_t>((crc & 0x8000U) != 0 ? (crc << 1U) ^ 0x8005U : crc << 1U);
    }
  }
  return crc;
}

// A frame number as FLAC codes it, in UTF-8's form.
void putFrameNumber(BitWriter& out, std::uint32_t n) {
  if (n < 0x80) {
    out.put(n, 8);
  } else if (n < 0x800) {
    // From here the first byte's leading ones tell how many bytes follow, each carrying 6 bits:
    // 300 becomes 0xC4, 0xAC.
    out.put(0xC0U | (n >> 6U), 8);
    out.put(0x80U | (n & 0x3FU), 8);
  } else {
    out.put(0xE0U | (n >> 12U), 8);
    out.put(0x80U | ((n >> 6U) & 0x3FU), 8);
    out.put(0x80U | (n & 0x3FU), 8);
  }
}

}  // namespace

bool saveFlac(const Sound& sound, const std::filesystem::path& path) {
  constexpr std::uint32_t blockFrames = 4096;
  const auto channels = static_cast<std::uint32_t>(sound.channels);
  // The limit is 2^36 frames, the first count that no longer fits the 36-bit total in STREAMINFO.
  if (channels < 1 || channels > 2 || sound.frames() >= (std::size_t{1} << 24U) * blockFrames) return false;
  BitWriter out;
  for (const char c : std::string_view("fLaC")) out.put(static_cast<std::uint8_t>(c), 8);
  out.put(1, 1);  // the last metadata block: STREAMINFO, 34 bytes
  out.put(0, 7);
  out.put(34, 24);
  // Smallest and largest block size are equal, which declares a fixed block size; only the last
  // frame may be shorter.
  out.put(blockFrames, 16);
  out.put(blockFrames, 16);
  out.put(0, 24);  // frame sizes unknown
  out.put(0, 24);
  out.put(static_cast<std::uint32_t>(sound.rate), 20);
  // Channels and bits per sample are stored less one, so stereo is written as 1 and 16 bits as 15.
  out.put(channels - 1, 3);
  out.put(16 - 1, 5);
  out.put(sound.frames(), 36);
  for (int i = 0; i < 4; ++i) out.put(0, 32);  // no MD5 of the samples
  for (std::size_t first = 0, n = 0; first < sound.frames(); first += blockFrames, ++n) {
    const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(blockFrames, sound.frames() - first));
    BitWriter frame;
    frame.put(0x3FFE, 14);  // sync
    frame.put(0, 2);        // reserved, fixed block size
    frame.put(0x7, 4);      // block size: 16 bits at the header's end
    frame.put(0x0, 4);      // rate: STREAMINFO's
    frame.put(channels - 1, 4);
    frame.put(0x4, 3);  // 16 bits a sample
    frame.put(0, 1);
    putFrameNumber(frame, static_cast<std::uint32_t>(n));
    frame.put(frames - 1, 16);
    // The header fields before this add up to whole bytes, so the checksum covers all of them.
    frame.put(crc8(frame.bytes), 8);
    for (std::uint32_t c = 0; c < channels; ++c) {
      frame.put(0x02, 8);  // a verbatim subframe, no wasted bits
      for (std::uint32_t f = 0; f < frames; ++f) {
        // The samples are interleaved in `sound`, but each subframe holds one channel, hence the
        // stride of `channels`.
        frame.put(static_cast<std::uint16_t>(sound.samples[(first + f) * channels + c]), 16);
      }
    }
    // Taken over everything in the frame so far, the header's own checksum included.
    frame.put(crc16(frame.bytes), 16);
    out.bytes.insert(out.bytes.end(), frame.bytes.begin(), frame.bytes.end());
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(out.bytes.data(), 1, out.bytes.size(), file) == out.bytes.size();
  // Closing comes first in the condition so that the file is closed even after a short write.
  return std::fclose(file) == 0 && written;
}

// Averages the channels and scales to -1..1: a stereo frame of 16384 and 0 becomes 0.25.
std::vector<float> mono(const Sound& sound) {
  std::vector<float> out(sound.frames());
  const auto channels = static_cast<std::size_t>(sound.channels);
  for (std::size_t f = 0; f < out.size(); ++f) {
    float sum = 0;
    for (std::size_t c = 0; c < channels; ++c) sum += sound.samples[f * channels + c];
    out[f] = sum / (32768.0F * static_cast<float>(channels));
  }
  return out;
}

double rms(std::span<const float> signal, std::size_t from, std::size_t to) {
  to = std::min(to, signal.size());
  if (from >= to) return 0.0;
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(signal[i]) * signal[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

double peak(std::span<const float> signal, std::size_t from, std::size_t to) {
  to = std::min(to, signal.size());
  double most = 0;
  for (std::size_t i = from; i < to; ++i) most = std::max(most, static_cast<double>(std::abs(signal[i])));
  return most;
}

namespace {

using Complex = std::complex<double>;

// In place; `inverse` without the 1/n scaling. data.size() is a power of two.
void fft(std::vector<Complex>& data, bool inverse) {
  const std::size_t n = data.size();
  // Reorders the data by bit-reversed index; `j` counts along with `i`, but from the top bit down.
  // With 8 entries, 1 swaps with 4 and 3 with 6. Testing i < j keeps a pair from being swapped
  // back.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(data[i], data[j]);
  }
  // Each pass joins neighbouring transforms of half the length into one of `length`, until one
  // spans all the data.
  for (std::size_t length = 2; length <= n; length <<= 1) {
    const double angle = 2 * std::numbers::pi / static_cast<double>(length) * (inverse ? 1 : -1);
    const Complex step(std::cos(angle), std::sin(angle));
    for (std::size_t start = 0; start < n; start += length) {
      Complex w(1);
      for (std::size_t k = 0; k < length / 2; ++k) {
        const Complex even = data[start + k];
        const Complex odd = data[start + k + length / 2] * w;
        data[start + k] = even + odd;
        data[start + k + length / 2] = even - odd;
        w *= step;
      }
    }
  }
}

}  // namespace

// Slides `piece` over the starts from `from` up to but not including `to` and returns the start
// where the normalized correlation is best, as an index into `signal`. Nothing is returned if the
// piece is empty, silent or fits nowhere in the range.
std::optional<Match> findPiece(std::span<const float> signal, std::span<const float> piece, std::size_t from,
                               std::size_t to) {
  const std::size_t n = piece.size();
  if (n == 0 || signal.size() < n) return std::nullopt;
  // The last start at which the whole piece still fits: 1000 samples and a piece of 100 allow
  // starts 0 to 900.
  to = std::min(to, signal.size() - n + 1);
  if (from >= to) return std::nullopt;
  const std::size_t windowLength = to - from + n - 1;
  double pieceEnergy = 0;
  for (const float s : piece) pieceEnergy += static_cast<double>(s) * s;
  if (pieceEnergy <= 0) return std::nullopt;

  // The product of two transforms correlates in a circle. Padding with zeros to at least both
  // lengths together keeps the end of the window from wrapping round into the first starts.
  std::size_t size = 1;
  while (size < windowLength + n) size <<= 1;
  std::vector<Complex> a(size);
  std::vector<Complex> b(size);
  for (std::size_t i = 0; i < windowLength; ++i) a[i] = signal[from + i];
  for (std::size_t i = 0; i < n; ++i) b[i] = piece[i];
  fft(a, false);
  fft(b, false);
  // Multiplying by the conjugate gives correlation rather than convolution: after the inverse
  // transform, a[k] is the sum of signal[from + k + i] * piece[i], times `size`.
  for (std::size_t i = 0; i < size; ++i) a[i] *= std::conj(b[i]);
  fft(a, true);

  // Energy of each window of n samples, from running sums.
  std::vector<double> energy(windowLength + 1, 0.0);
  for (std::size_t i = 0; i < windowLength; ++i) {
    energy[i + 1] = energy[i] + static_cast<double>(signal[from + i]) * signal[from + i];
  }
  // -2 lies below any real correlation, so it marks the starts that were skipped.
  std::vector<double> values(to - from, -2.0);
  double most = -2.0;
  for (std::size_t k = 0; k < to - from; ++k) {
    // Near-silent windows are skipped: rounding alone would make them "match".
    const double windowEnergy = energy[k + n] - energy[k];
    if (windowEnergy <= pieceEnergy * 1e-6) continue;
    // Dividing by `size` makes up for the unscaled inverse, and dividing by both energies makes
    // the value independent of loudness: 1 is the same shape at any volume, -1 the same inverted.
    values[k] = a[k].real() / static_cast<double>(size) / std::sqrt(windowEnergy * pieceEnergy);
    most = std::max(most, values[k]);
  }
  // Every window was near silence. This is still a match, with correlation 0, so callers have to
  // look at the correlation and not only at whether there is a value.
  if (most < -1.0) return Match{from, 0.0};
  // A passage repeated note for note matches as well as the first: the
  // earliest of the best (within rounding) is taken.
  for (std::size_t k = 0; k < to - from; ++k) {
    if (values[k] >= most - 1e-3) return Match{from + k, values[k]};
  }
  return Match{from, 0.0};
}

std::optional<std::size_t> firstSound(std::span<const float> signal, std::size_t from, std::size_t to,
                                      double threshold) {
  to = std::min(to, signal.size());
  for (std::size_t i = from; i < to; ++i) {
    if (std::abs(signal[i]) > threshold) return i;
  }
  return std::nullopt;
}

std::optional<SongOpening> findSongOpening(std::span<const float> recording, std::span<const float> song, int rate,
                                           std::size_t from, std::size_t to) {
  const auto heardSound = firstSound(recording, from, to);
  const auto probe = static_cast<std::size_t>(openingProbeSeconds * rate);
  const auto length = static_cast<std::size_t>(rate / 4);
  if (!heardSound || probe + length > song.size()) return std::nullopt;
  // The piece lies `probe` after the song's sample 0, which lies at most
  // `probe` before the first sound heard (a play may start a little way in).
  const auto match = findPiece(recording, song.subspan(probe, length), *heardSound, *heardSound + probe + 1);
  // A match earlier than `probe` would put the song's start before the recording, and the unsigned
  // subtraction below would wrap.
  if (!match || match->position < probe) return std::nullopt;
  const std::size_t songStart = match->position - probe;
  // With a probe of 48000, first sound at 10000 and the piece found at 57600, the song starts at
  // 9600 and is first heard 400 samples into it. The peak is that of whatever came before the
  // start.
  return SongOpening{songStart, match->correlation, peak(recording, from, songStart),
                     *heardSound > songStart ? *heardSound - songStart : 0};
}

// Tries up to three short pieces of the song, each looked for around its own expected place, and
// keeps the best correlated. One piece that is silent or hard to place thus does not decide the
// result.
std::optional<Match> findSongMoment(std::span<const float> recording, std::span<const float> song, int rate,
                                    double songSeconds, double expectedFrame, double before, double after) {
  constexpr double pieceSeconds = 0.3;
  constexpr double pieceStep = 0.35;
  const auto length = static_cast<std::size_t>(std::lround(pieceSeconds * rate));
  std::optional<Match> best;
  for (int k = 0; k < 3; ++k) {
    const double shift = k * pieceStep * rate;
    const auto first = static_cast<std::size_t>(std::lround(songSeconds * rate + shift));
    // Later pieces start further on, so none of them would fit either.
    if (first + length > song.size()) break;
    // Clamped at 0 because converting a negative double to std::size_t is undefined.
    const double from = std::max(0.0, expectedFrame + shift - before * rate);
    const double to = std::max(0.0, expectedFrame + shift + after * rate);
    auto match =
        findPiece(recording, song.subspan(first, length), static_cast<std::size_t>(from), static_cast<std::size_t>(to));
    if (!match || match->position < static_cast<std::size_t>(shift)) continue;
    // Moved back by the piece's shift, so that each piece's answer names the frame where
    // `songSeconds` itself is heard. At a rate of 1000, the second piece found at 5350 gives 5000.
    match->position -= static_cast<std::size_t>(shift);
    if (!best || match->correlation > best->correlation) best = match;
  }
  return best;
}

}  // namespace e2e
