// The instruments of the song. Each one renders a single note into a stereo
// buffer at a sample position; all noise comes from seeded generators, so a
// note always sounds the same.
#pragma once

#include <cstdint>
#include <vector>

namespace synth {

inline constexpr int rate = 44100;

struct Bus {
  std::vector<float> left;
  std::vector<float> right;

  explicit Bus(std::size_t frames) : left(frames, 0.0F), right(frames, 0.0F) {}
  [[nodiscard]] std::size_t frames() const { return left.size(); }
  // Adds a mono sound starting at `start`, panned from -1 (left) to 1 (right).
  void add(const std::vector<float>& sound, std::int64_t start, double gain, double pan);
};

class Noise {
 public:
  explicit Noise(std::uint64_t seed) : state_(seed) {}
  double next();  // uniform in [-1, 1)

 private:
  std::uint64_t state_;
};

double midiToHz(double note);

// Drums.
std::vector<float> kick();
std::vector<float> snare(std::uint64_t seed);
std::vector<float> hat(std::uint64_t seed, bool open);
std::vector<float> crash();
std::vector<float> shaker(std::uint64_t seed);

// Pitched parts; `seconds` is how long the note is held.
std::vector<float> bass(double note, double seconds);
std::vector<float> pluck(double note, double seconds, std::uint64_t seed);
std::vector<float> pad(double note, double seconds);
std::vector<float> lead(double note, double seconds);

// The two accents that mark the chart's notes: a bright wooden tick for lane 0
// and a deep thwack with a snap for lane 1.
std::vector<float> tick();
std::vector<float> thwack();

}  // namespace synth
