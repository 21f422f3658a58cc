// The committed song, decoded as a player would hear it.
//
// The accents are found with a matched filter: the decoded signal is compared
// with each lane's accent sound at every lag around a note's time. The best
// lag gives where the accent starts; the filter's output says how much of that
// sound is there, which also shows that no accent sounds where no note is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "song.h"
#include "songs/built_in_chart.h"

namespace {

constexpr const char* songPath = "asset/song.ogg";
constexpr double songEndTime = 101.2425625;

struct Decoded {
  int channels = 0;
  long rate = 0;
  std::vector<float> left;
  std::vector<float> right;
  bool ok = false;
};

const Decoded& decoded() {
  static const Decoded song = [] {
    Decoded d;
    OggVorbis_File file;
    if (ov_fopen(songPath, &file) != 0) {
      return d;
    }
    const vorbis_info* info = ov_info(&file, -1);
    d.channels = info->channels;
    d.rate = info->rate;
    int section = 0;
    for (;;) {
      float** pcm = nullptr;
      const long n = ov_read_float(&file, &pcm, 4096, &section);
      if (n < 0) {
        ov_clear(&file);
        return d;
      }
      if (n == 0) {
        break;
      }
      d.left.insert(d.left.end(), pcm[0], pcm[0] + n);
      d.right.insert(d.right.end(), pcm[d.channels > 1 ? 1 : 0], pcm[d.channels > 1 ? 1 : 0] + n);
    }
    ov_clear(&file);
    d.ok = true;
    return d;
  }();
  return song;
}

// Low frequencies (bass, kick) carry most of the energy but tell nothing about
// the accents, so signal and templates are compared above about 300 Hz.
std::vector<double> highPassed(const std::vector<float>& x) {
  const double k = 1.0 - std::exp(-2.0 * 3.141592653589793 * 300.0 / 44100.0);
  std::vector<double> out(x.size());
  double low = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    low += k * (x[i] - low);
    out[i] = x[i] - low;
  }
  return out;
}

class Accents : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const Decoded& d = decoded();
    std::vector<float> mid(d.left.size());
    for (std::size_t i = 0; i < mid.size(); ++i) {
      mid[i] = 0.5F * (d.left[i] + d.right[i]);
    }
    signal = highPassed(mid);
    for (int lane = 0; lane < 2; ++lane) {
      std::vector<float> sound = song::accent(lane);
      sound.resize(templateLength);  // the attack is what identifies it
      templates[lane] = highPassed(sound);
    }
  }

  void SetUp() override { ASSERT_TRUE(decoded().ok) << "could not decode " << songPath; }

  struct Match {
    std::int64_t lag;    // samples from the expected start
    double correlation;  // how alike signal and accent are there, -1 to 1
    double amount;       // how much of the accent sound is there (its gain) at that lag
  };

  static Match bestMatch(int lane, std::int64_t expected) {
    const std::vector<double>& t = templates[lane];
    double energy = 0;
    for (const double v : t) {
      energy += v * v;
    }
    Match best{0, -2.0, 0.0};
    for (std::int64_t lag = -searchRadius; lag <= searchRadius; ++lag) {
      const std::int64_t start = expected + lag;
      if (start < 0 || start + static_cast<std::int64_t>(t.size()) > static_cast<std::int64_t>(signal.size())) {
        continue;
      }
      double dot = 0;
      double local = 0;
      for (std::size_t i = 0; i < t.size(); ++i) {
        const double s = signal[static_cast<std::size_t>(start) + i];
        dot += s * t[i];
        local += s * s;
      }
      const double correlation = dot / std::sqrt(local * energy + 1e-30);
      if (correlation > best.correlation) {
        best = Match{lag, correlation, dot / energy};
      }
    }
    return best;
  }

  // An accent is there when the sound both stands out of the mix and is loud.
  static bool soundsLikeAccent(const Match& m, double weakestNote) {
    return m.correlation > minimumCorrelation && m.amount > weakestNote / 3.0;
  }

  static constexpr double minimumCorrelation = 0.45;
  static constexpr std::size_t templateLength = 1764;  // 40 ms
  static constexpr std::int64_t searchRadius = 441;    // 10 ms either side
  static inline std::vector<double> signal;
  static inline std::vector<double> templates[2];
};

TEST(Song, DecodesAsStereoOggVorbis) {
  const Decoded& d = decoded();
  ASSERT_TRUE(d.ok) << "could not decode " << songPath;
  EXPECT_EQ(d.channels, 2);
  EXPECT_TRUE(d.rate == 44100 || d.rate == 48000) << d.rate;
}

TEST(Song, LastsPastTheEndOfPlayButNotLong) {
  const Decoded& d = decoded();
  ASSERT_TRUE(d.ok);
  const double seconds = static_cast<double>(d.left.size()) / static_cast<double>(d.rate);
  EXPECT_GE(seconds, 101.25);
  EXPECT_LT(seconds, 110.0);
}

TEST(Song, FileIsSmallerThanThreeMegabytes) { EXPECT_LT(std::filesystem::file_size(songPath), 3U * 1024U * 1024U); }

TEST(Song, PeakStaysAtOrBelowMinusOneDbfs) {
  const Decoded& d = decoded();
  ASSERT_TRUE(d.ok);
  float peak = 0;
  for (std::size_t i = 0; i < d.left.size(); ++i) {
    peak = std::max({peak, std::abs(d.left[i]), std::abs(d.right[i])});
  }
  EXPECT_LE(peak, std::pow(10.0, -1.0 / 20.0));
  EXPECT_GT(peak, 0.25) << "far too quiet";
}

TEST(Song, MusicPlaysInEveryBarAndEndsInSilence) {
  const Decoded& d = decoded();
  ASSERT_TRUE(d.ok);
  const auto rms = [&](double from, double to) {
    const auto a = static_cast<std::size_t>(from * static_cast<double>(d.rate));
    const auto b = std::min(d.left.size(), static_cast<std::size_t>(to * static_cast<double>(d.rate)));
    double sum = 0;
    for (std::size_t i = a; i < b; ++i) {
      sum += 0.5 * (d.left[i] * d.left[i] + d.right[i] * d.right[i]);
    }
    return std::sqrt(sum / static_cast<double>(b - a));
  };
  for (int bar = 0; bar <= 58; ++bar) {
    EXPECT_GT(rms(noteTime(bar, 0), noteTime(bar + 1, 0)), 0.01) << "bar " << bar;
  }
  // The final chord sounds when play ends, and the file fades out after it.
  EXPECT_GT(rms(noteTime(59, 0), songEndTime), 0.05);
  const double end = static_cast<double>(d.left.size()) / static_cast<double>(d.rate);
  EXPECT_LT(rms(end - 0.05, end), 0.002);
}

TEST_F(Accents, EveryChartNoteHasItsLanesAccentWithinAMillisecond) {
  const std::int64_t oneMillisecond = decoded().rate / 1000;
  for (std::size_t i = 0; i < chartNotes.size(); ++i) {
    const Note& note = chartNotes[i];
    const int lane = note.lane & 1U;
    const std::int64_t expected = static_cast<std::int64_t>(std::ceil(note.time * static_cast<double>(decoded().rate)));
    const Match own = bestMatch(lane, expected);
    const Match other = bestMatch(1 - lane, expected);
    EXPECT_LE(std::abs(own.lag), oneMillisecond) << "note " << i << " at " << note.time << " s";
    // The accent stands out of the mix there, and it is this lane's sound, not the other's.
    EXPECT_GT(own.correlation, minimumCorrelation) << "note " << i;
    EXPECT_GT(own.correlation, other.correlation + 0.2) << "note " << i;
  }
}

TEST_F(Accents, NoAccentSoundsWhereTheChartHasNoNote) {
  double weakestNote[2] = {1e9, 1e9};
  for (const Note& note : chartNotes) {
    const int lane = note.lane & 1U;
    const std::int64_t expected = static_cast<std::int64_t>(std::ceil(note.time * static_cast<double>(decoded().rate)));
    weakestNote[lane] = std::min(weakestNote[lane], bestMatch(lane, expected).amount);
  }
  ASSERT_GT(weakestNote[0], 0.0);
  ASSERT_GT(weakestNote[1], 0.0);
  // Every other step of the grid, from the first bar to the last note's bar.
  for (int bar = 0; bar <= 58; ++bar) {
    for (int step = 0; step < stepsPerBar; ++step) {
      const double t = noteTime(bar, step);
      const bool isNote =
          std::any_of(chartNotes.begin(), chartNotes.end(), [&](const Note& n) { return std::abs(n.time - t) < 0.05; });
      if (isNote) {
        continue;
      }
      const auto expected = static_cast<std::int64_t>(std::ceil(t * static_cast<double>(decoded().rate)));
      for (int lane = 0; lane < 2; ++lane) {
        EXPECT_FALSE(soundsLikeAccent(bestMatch(lane, expected), weakestNote[lane]))
            << "bar " << bar << " step " << step << " sounds like a lane-" << lane << " accent";
      }
    }
  }
}

}  // namespace
