/*
 * Synthesises drums and pitched instruments as mono sample vectors, and mixes them into a stereo
 * bus. Each instrument runs one loop over its samples, deriving the time from the index and
 * carrying oscillator phase, filter memory and noise state from one sample to the next, so samples
 * must be made in order. These states are local to the call, so equal arguments give equal sounds.
 * Bus::add then places a finished sound at a start sample with gain and pan.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace synth {

namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;

std::size_t samples(double seconds) { return static_cast<std::size_t>(std::ceil(seconds * rate)); }

// One-pole low-pass, cutoff in Hz.
class LowPass {
 public:
  explicit LowPass(double cutoff) { setCutoff(cutoff); }
  // The share of the remaining distance covered per sample. For a positive cutoff it lies between
  // 0 and 1, so the output approaches the input without overshooting. y_ is left alone, which lets
  // the cutoff move during a sound without a jump.
  void setCutoff(double cutoff) { k_ = 1.0 - std::exp(-twoPi * cutoff / rate); }
  double operator()(double x) {
    y_ += k_ * (x - y_);
    return y_;
  }

 private:
  double k_ = 0;
  double y_ = 0;
};

// One-pole high-pass, cutoff in Hz.
class HighPass {
 public:
  explicit HighPass(double cutoff) : low_(cutoff) {}
  // What the low-pass keeps is taken away, leaving the fast changes. Each call advances the
  // filter, so it must be called once per sample.
  double operator()(double x) { return x - low_(x); }

 private:
  LowPass low_;
};

// Attack, then exponential decay toward a sustain level, then release after `hold`.
double envelope(double t, double attack, double decay, double sustain, double hold, double release) {
  if (t < attack) {
    return t / attack;
  }
  // The level is 1 when the attack ends and sinks toward sustain. With sustain 0.55 and decay
  // 0.25, it is 0.55 + 0.45 * 0.368 = 0.72 a quarter second later.
  const double level = sustain + (1.0 - sustain) * std::exp(-(t - attack) / decay);
  if (t < hold) {
    return level;
  }
  // The release starts from the level reached at hold, so there is no step. If hold falls within
  // the attack, max keeps the exponent from going positive, which would lift the level above 1.
  const double atHold = sustain + (1.0 - sustain) * std::exp(-(std::max(hold, attack) - attack) / decay);
  return atHold * std::max(0.0, 1.0 - (t - hold) / release);
}

}  // namespace

void Bus::add(const std::vector<float>& sound, std::int64_t start, double gain, double pan) {
  // Pan from -1 to 1 becomes an angle from 0 to 90 degrees, which keeps the summed power of both
  // sides constant. The factor sqrt2 makes the centre neutral: 0.7071 * 1.4142 = 1, so both sides
  // get exactly gain.
  const double angle = (pan + 1.0) * std::numbers::pi / 4.0;
  const double gl = gain * std::cos(angle) * std::numbers::sqrt2;
  const double gr = gain * std::sin(angle) * std::numbers::sqrt2;
  for (std::size_t i = 0; i < sound.size(); ++i) {
    const std::int64_t at = start + static_cast<std::int64_t>(i);
    // Samples outside the bus are dropped one by one, so a sound may begin before the start or
    // ring past the end.
    if (at < 0 || at >= static_cast<std::int64_t>(frames())) {
      continue;
    }
    const auto index = static_cast<std::size_t>(at);
    left[index] += static_cast<float>(sound[i] * gl);
    right[index] += static_cast<float>(sound[i] * gr);
  }
}

double Noise::next() {
  // SplitMix64: the state moves by a fixed odd step and the mixing works on a copy. It relies on
  // unsigned arithmetic wrapping around.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
  z ^= z >> 31U;
  // The top 53 bits fit a double exactly. Scaled by 2^-52 they span 0 up to but not including 2,
  // so the result lies in [-1, 1).
  return static_cast<double>(z >> 11U) * 0x1.0p-52 - 1.0;
}

// Note 69 is 440 Hz and 12 steps double the pitch, so note 57 gives 220 Hz. Fractional notes work
// too.
double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

std::vector<float> kick() {
  std::vector<float> out(samples(0.4));
  double phase = 0;
  Noise noise(1);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double freq = 48.0 + 95.0 * std::exp(-t * 28.0);
    // Phase is summed step by step because the pitch falls from 143 toward 48 Hz; the sine of
    // frequency times time would bend the pitch wrongly.
    phase += twoPi * freq / rate;
    const double body = std::sin(phase) * std::exp(-t * 9.0);
    const double click = t < 0.004 ? noise.next() * (1.0 - t / 0.004) * 0.5 : 0.0;
    out[i] = static_cast<float>(std::tanh(1.6 * body) + click);
  }
  return out;
}

std::vector<float> snare(std::uint64_t seed) {
  std::vector<float> out(samples(0.25));
  Noise noise(seed);
  HighPass hp(1200);
  LowPass lp(7000);
  double phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    phase += twoPi * (185.0 + 40.0 * std::exp(-t * 40.0)) / rate;
    const double tone = std::sin(phase) * std::exp(-t * 30.0) * 0.6;
    const double rattle = lp(hp(noise.next())) * std::exp(-t * 18.0);
    out[i] = static_cast<float>(tone + rattle * 0.9);
  }
  return out;
}

std::vector<float> hat(std::uint64_t seed, bool open) {
  std::vector<float> out(samples(open ? 0.3 : 0.06));
  Noise noise(seed);
  // Two equal filters in a row cut the lows more steeply than one.
  HighPass hp1(6500);
  HighPass hp2(6500);
  const double decay = open ? 9.0 : 70.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    out[i] = static_cast<float>(hp2(hp1(noise.next())) * std::exp(-t * decay));
  }
  return out;
}

std::vector<float> crash() {
  std::vector<float> out(samples(2.2));
  Noise noise(77);
  HighPass hp(3500);
  LowPass lp(11000);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double attack = std::min(1.0, t / 0.002);
    out[i] = static_cast<float>(lp(hp(noise.next())) * attack * std::exp(-t * 2.2));
  }
  return out;
}

std::vector<float> shaker(std::uint64_t seed) {
  std::vector<float> out(samples(0.08));
  Noise noise(seed);
  HighPass hp(4000);
  LowPass lp(9000);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // The decay already runs during the 12 ms rise, so the envelope peaks at exp(-0.54), about
    // 0.58, and not at 1.
    const double env = std::min(1.0, t / 0.012) * std::exp(-t * 45.0);
    out[i] = static_cast<float>(lp(hp(noise.next())) * env);
  }
  return out;
}

std::vector<float> bass(double note, double seconds) {
  const double freq = midiToHz(note);
  // The extra 0.08 s leaves room for the 0.06 s release, so the sound reaches silence before the
  // vector ends.
  std::vector<float> out(samples(seconds + 0.08));
  LowPass lp1(900);
  LowPass lp2(900);
  double phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    phase += freq / rate;
    // Phase counts cycles and is kept in [0, 1), because the saw and the square are read straight
    // from it.
    phase -= std::floor(phase);
    const double saw = 2.0 * phase - 1.0;
    const double square = phase < 0.5 ? 0.7 : -0.7;
    // The cutoff falls from 1660 toward 260 Hz, so a note starts bright and darkens. It replaces
    // the constructor's 900 before the first sample is filtered.
    const double cutoff = 260.0 + 1400.0 * std::exp(-t * 14.0);
    lp1.setCutoff(cutoff);
    lp2.setCutoff(cutoff);
    const double filtered = lp2(lp1(0.6 * saw + 0.4 * square));
    const double sub = std::sin(twoPi * phase) * 0.5;
    const double env = envelope(t, 0.004, 0.25, 0.55, seconds, 0.06);
    out[i] = static_cast<float>((filtered + sub) * env);
  }
  return out;
}

std::vector<float> pluck(double note, double seconds, std::uint64_t seed) {
  // Karplus-Strong: a burst of noise circulating in a delay as long as one period.
  const double freq = midiToHz(note);
  // The delay is a whole number of samples, so the pitch is rounded, more noticeably on high
  // notes. It must be at least 1, since the index wraps by it.
  const auto period = static_cast<std::size_t>(std::lround(rate / freq));
  std::vector<double> line(period);
  Noise noise(seed);
  LowPass soften(3500);
  for (double& v : line) {
    v = soften(noise.next());
  }
  std::vector<float> out(samples(seconds + 0.05));
  std::size_t index = 0;
  const double damping = 0.996;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const std::size_t next = (index + 1) % period;
    const double v = line[index];
    // Averaging two neighbours wears down high frequencies faster than low ones, as on a real
    // string, and damping takes a little more each round.
    line[index] = 0.5 * (v + line[next]) * damping;
    index = next;
    const double release = t < seconds ? 1.0 : std::max(0.0, 1.0 - (t - seconds) / 0.05);
    out[i] = static_cast<float>(v * release);
  }
  return out;
}

std::vector<float> pad(double note, double seconds) {
  const double freq = midiToHz(note);
  std::vector<float> out(samples(seconds + 0.5));
  LowPass lp1(1400);
  LowPass lp2(1400);
  double p1 = 0;
  // The oscillators start at different phases so that their waves do not line up at the onset.
  double p2 = 0.37;
  double p3 = 0.71;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // The two saws sit 0.4 percent below and above the note, so they drift against each other: at
    // 220 Hz they beat about 1.8 times a second.
    p1 += freq * 0.996 / rate;
    p2 += freq * 1.004 / rate;
    p3 += freq * 0.5 / rate;
    p1 -= std::floor(p1);
    p2 -= std::floor(p2);
    p3 -= std::floor(p3);
    const double saws = (2 * p1 - 1) + (2 * p2 - 1) + 0.5 * std::sin(twoPi * p3);
    const double env = envelope(t, 0.25, 1.0, 0.8, seconds, 0.45);
    out[i] = static_cast<float>(lp2(lp1(saws)) * env * 0.5);
  }
  return out;
}

std::vector<float> lead(double note, double seconds) {
  // A soft pulse wave with a little delayed vibrato, like a chip flute.
  const double freq = midiToHz(note);
  std::vector<float> out(samples(seconds + 0.12));
  LowPass lp1(3200);
  LowPass lp2(5000);
  double phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // Vibrato is absent until 0.15 s and grows to its full 0.4 percent at 0.35 s.
    const double vibrato = 1.0 + 0.004 * std::sin(twoPi * 5.5 * t) * std::min(1.0, std::max(0.0, (t - 0.15) / 0.2));
    phase += freq * vibrato / rate;
    phase -= std::floor(phase);
    // The low level balances the short high part: 0.3 * 1 - 0.7 * 0.43 is about 0, so the pulse
    // adds almost no constant offset.
    const double pulse = phase < 0.3 ? 1.0 : -0.43;
    const double tri = 4.0 * std::abs(phase - 0.5) - 1.0;
    const double env = envelope(t, 0.012, 0.18, 0.7, seconds, 0.1);
    out[i] = static_cast<float>(lp2(lp1(0.55 * pulse + 0.45 * tri)) * env);
  }
  return out;
}

std::vector<float> tick() {
  std::vector<float> out(samples(0.07));
  Noise noise(1717);
  HighPass hp(2200);
  LowPass lp(6500);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // Inharmonic partials that fall fast, like a struck block of hard wood,
    // off the song's own pitches, and a short bright scrape on top.
    const double a = std::sin(twoPi * 1830.0 * t) * std::exp(-t * 60.0);
    const double b = std::sin(twoPi * 3170.0 * t) * std::exp(-t * 90.0) * 0.5;
    const double scrape = lp(hp(noise.next())) * std::exp(-t * 110.0) * 1.2;
    // A rise over 0.7 ms starts the sound at zero; the noise would otherwise begin with a jump.
    const double attack = std::min(1.0, t / 0.0007);
    out[i] = static_cast<float>((a + b + scrape) * attack);
  }
  return out;
}

std::vector<float> thwack() {
  std::vector<float> out(samples(0.22));
  Noise noise(4242);
  HighPass hp(1500);
  LowPass lp(5200);
  double phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    phase += twoPi * (95.0 + 150.0 * std::exp(-t * 22.0)) / rate;
    const double drum = std::sin(phase) * std::exp(-t * 14.0);
    const double snap = lp(hp(noise.next())) * std::exp(-t * 35.0) * 1.4;
    const double attack = std::min(1.0, t / 0.0007);
    // Only the drum passes through tanh, which rounds its peaks; the snap is added afterwards and
    // stays undistorted.
    out[i] = static_cast<float>((std::tanh(1.4 * drum) * 0.8 + snap) * attack);
  }
  return out;
}

}  // namespace synth
