// Ogg Vorbis encoding of the song with a fixed stream serial number, so that the
// same samples always give the same file.
#pragma once

#include <string>
#include <vector>

#include "song.h"

namespace ogg_writer {

inline constexpr int streamSerial = 0x4272616D;  // fixed, so two runs write the same bytes
inline constexpr float quality = 0.35F;          // VBR, roughly 110 kbit/s for stereo
inline constexpr double peakLimit = 0.88;        // a little under -1 dBFS (0.891) after decoding

std::vector<unsigned char> encode(const song::Stereo& audio);
song::Stereo decode(const std::vector<unsigned char>& bytes);

// Encodes, checks the decoded peak and, should the codec's ripple reach past
// the limit, lowers the level and encodes again. Writes the result to `path`.
void write(const song::Stereo& audio, const std::string& path);

}  // namespace ogg_writer
