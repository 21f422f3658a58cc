/*
 * Gives constant or pass-through results: no press, no notes taken, both spin values zero, seed
 * and generator state left unchanged.
 */
#include "play/song_clock.h"

Press readPress(double /*t*/) { return Press::None; }
void takeDueNotes(double /*t*/) {}
std::uint64_t splitMix64(std::uint64_t& x) { return x; }
std::uint64_t nextOutput(NoteGenerator& generator) { return generator.s0; }
float uniformFloat(NoteGenerator& /*generator*/) { return 0.0F; }
SpinValues noteRandom(std::uint16_t /*index*/) { return SpinValues{0.0F, 0.0F}; }
