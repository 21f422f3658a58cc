// Taking due notes into activeNotes, and the notes' random spin values
// (SplitMix64-seeded xoshiro256++, one generator per note).
#include "play/note_intake.h"

#include <algorithm>
#include <array>
#include <bit>

#include "platform/std_compat.h"
#include "state/game_state.h"

namespace {

constexpr std::uint64_t splitMixIncrement = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t splitMixMultiplier1 = 0xBF58476D1CE4E5B9ULL;
constexpr std::uint64_t splitMixMultiplier2 = 0x94D049BB133111EBULL;

// A first output with this many leading zeros carries too few bits: the count
// goes on in the next outputs.
constexpr int shortMantissaZeros = 41;
constexpr int twoOutputZeros = shortMantissaZeros + 64;
constexpr std::uint32_t lastOutputFloor = 0x7FFU;  // caps the count in the third output
constexpr std::uint32_t exponentOfHalf = 126;
constexpr int mantissaBits = 23;
constexpr std::uint64_t mantissaMask = (1ULL << mantissaBits) - 1;

}  // namespace

void takeDueNotes(double t) {
  std::array<std::uint16_t, noteBatchSize> batch{};
  const std::size_t room = std::min(noteBatchSize, activeNoteCapacity - game.activeCount);
  std::size_t collected = 0;
  for (std::size_t i = game.nextNote; i < game.chartLength && collected < room && game.chart[i].time <= lookAhead + t;
       ++i) {
    batch[collected++] = static_cast<std::uint16_t>(i);
  }
  game.nextNote = static_cast<std::uint16_t>(game.nextNote + collected);
  for (std::size_t b = 0; b < collected; ++b) {
    const std::uint16_t k = batch[b];
    const SpinValues spin = noteRandom(k);
    // A note taken late keeps the phase time of its chart time: it appears part-way along.
    game.activeNotes[game.activeCount] =
        ActiveNote{game.chart[k].time - lookAhead, spin.spinPhase, spin.spinRand, k, ActiveNoteState::Incoming};
    ++game.activeCount;
  }
}

std::uint64_t splitMix64(std::uint64_t& x) {
  x += splitMixIncrement;
  std::uint64_t z = x;
  z = (z ^ (z >> 30U)) * splitMixMultiplier1;
  z = (z ^ (z >> 27U)) * splitMixMultiplier2;
  return z ^ (z >> 31U);
}

std::uint64_t nextOutput(NoteGenerator& generator) {
  auto& [s0, s1, s2, s3] = generator;
  const std::uint64_t result = std::rotl(s0 + s3, 23) + s0;
  const std::uint64_t u = s1 << 17U;
  s2 ^= s0;
  s3 ^= s1;
  s1 ^= s2;
  s0 ^= s3;
  s2 ^= u;
  s3 = std::rotl(s3, 45);
  return result;
}

float uniformFloat(NoteGenerator& generator) {
  const std::uint64_t x = nextOutput(generator);
  int zeros = std::countl_zero(x);
  if (zeros >= shortMantissaZeros) {
    zeros = shortMantissaZeros + std::countl_zero(nextOutput(generator));
    if (zeros == twoOutputZeros) {
      zeros += std::countl_zero(static_cast<std::uint32_t>(nextOutput(generator)) | lastOutputFloor);
    }
  }
  const std::uint32_t exponent = exponentOfHalf - static_cast<std::uint32_t>(zeros);
  return std::bit_cast<float>((exponent << mantissaBits) | static_cast<std::uint32_t>(x & mantissaMask));
}

SpinValues noteRandom(std::uint16_t index) {
  std::uint64_t seed = index;
  NoteGenerator generator{};
  generator.s0 = splitMix64(seed);
  generator.s1 = splitMix64(seed);
  generator.s2 = splitMix64(seed);
  generator.s3 = splitMix64(seed);
  SpinValues values{};
  values.spinPhase = uniformFloat(generator);
  values.spinRand = uniformFloat(generator);
  return values;
}
