// The song clock's companions: reading the frame's press from the two buttons,
// taking due chart notes into activeNotes, and each note's two random spin values.
#pragma once

#include <cstddef>
#include <cstdint>

enum class Press : std::uint8_t { None = 0, Lane0 = 1, Lane1 = 2 };

inline constexpr double lookAhead = 0.94;          // a note flies this long to the hit point
inline constexpr double repressGuard = 1.0 / 6.0;  // no press is accepted this soon after one
inline constexpr double pressCutoff = 100.2425625;
inline constexpr std::size_t noteBatchSize = 31;  // most notes taken in one frame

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

// The press of the frame at song time t; polls nothing while the guard or the
// cutoff holds, so a press made then is lost rather than delayed.
Press readPress(double t);

// Appends the chart notes due by t + lookAhead, at most noteBatchSize of them and
// never more than activeNotes has room for; the rest wait for the next frames.
void takeDueNotes(double t);

std::uint64_t splitMix64(std::uint64_t& x);
std::uint64_t nextOutput(NoteGenerator& generator);
float uniformFloat(NoteGenerator& generator);
SpinValues noteRandom(std::uint16_t index);
