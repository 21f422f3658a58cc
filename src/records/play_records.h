// The player's plays, kept: every play that reaches the results is kept with
// the ones before it, the newest maxKeptPlays of them, as text
// (records/records_text.h) in the place platform/records_place.h gives: a
// file on the desktop, the page's localStorage in a browser. Each play names
// its song; the best is each song's own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// A song's name is its folder's under the songs folder: at most this many
// bytes, none below 0x20 nor 0x7F (the game takes no folder with such a name).
// The built-in song's name is empty.
inline constexpr std::size_t maxSongNameLength = 255;

// A play as it is kept.
struct PlayRecord {
  std::array<char, 21> time;  // ISO 8601 UTC, "2027-01-02T20:18:39Z", zero-terminated
  std::uint16_t perfect, good, bad, miss;
  double errorMs;      // the results' error figure as shown (two decimals)
  double meanErrorMs;  // the mean signed timing error: positive late
  std::int16_t audioOffsetMs;
  double outputLatencyMs;
  std::array<char, maxSongNameLength + 1> song;  // the song's name, zero-terminated; empty: the built-in song
};

// The song's name as its bytes, up to its zero (all of the array when it has none).
std::string_view songOf(const PlayRecord& play);
// True for a byte a song's name may hold: none below 0x20, nor 0x7F.
bool isSongNameByte(char c);
// True when `name` can be a song's: at most maxSongNameLength bytes, each one a name may hold.
bool isSongName(std::string_view name);

inline constexpr std::size_t maxKeptPlays = 10000;

// True when `a` beats `b`: more Perfect, then more Good, then more Bad, then the smaller error figure
// (as shown: rounded to hundredths as the results round it).
bool beats(const PlayRecord& a, const PlayRecord& b);
// The time now as ISO 8601 UTC, the civil date worked out from std::chrono's count of seconds (the
// browser's C++ library has no calendar).
std::array<char, 21> timeNowUtc();
// Keeps `play` after the plays kept before (the newest 10,000 in all), and returns the best of
// those kept before it of the same song (none when there was none, or none could be read). A damaged
// line is skipped with one warning line on standard error naming the place and the line; a place that
// cannot be read or written, or a song whose name is no song's (isSongName), gives one warning line,
// and the play is not kept. Never throws, never stops the game.
std::optional<PlayRecord> keepPlay(const PlayRecord& play);

// A song's best play; the song's name is the play's.
struct SongBest {
  PlayRecord play;
  [[nodiscard]] std::string_view song() const { return songOf(play); }
};
// The best play of every song that has plays kept, sorted by the songs' names (as bytes; the
// built-in song's, empty, first). It reads the plays whole, so it is for a screen's opening, not
// for every frame. It warns as keepPlay does and writes nothing: empty when there are no plays or
// they cannot be read. Never throws.
std::vector<SongBest> bestOfEachSong();
// The best play of `song` in `bests` (bestOfEachSong's, in its order), or nullptr when it has none.
const SongBest* findSongBest(std::span<const SongBest> bests, std::string_view song);
