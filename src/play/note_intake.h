// Note intake: the chart notes that fall due come into activeNotes, each with
// its two random spin values.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr double lookAhead = 0.94;  // a note flies this long to the hit point
// The most notes taken in one frame: more fall due only after a stall of some
// 16 seconds with this chart, and the rest come in the next frames.
inline constexpr std::size_t noteBatchSize = 31;

struct SpinValues {
  float spinPhase;
  float spinRand;
};

// xoshiro256++ state.
struct NoteGenerator {
  std::uint64_t s0;
  std::uint64_t s1;
  std::uint64_t s2;
  std::uint64_t s3;
};

// Appends the chart notes due by t + lookAhead, at most noteBatchSize of them and
// never more than activeNotes has room for; the rest wait for the next frames.
void takeDueNotes(double t);

std::uint64_t splitMix64(std::uint64_t& x);
std::uint64_t nextOutput(NoteGenerator& generator);
float uniformFloat(NoteGenerator& generator);
SpinValues noteRandom(std::uint16_t index);
