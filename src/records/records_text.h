// The plays' text form, the one place its columns are named: a header line,
// then one line per play, the fields split by tabs, each line ending in '\n':
//
//   time  perfect  good  bad  miss  error_ms  mean_error_ms  audio_offset_ms  output_latency_ms  song
//
// The time is ISO 8601 UTC to the second; the error figure has two decimals
// as the results show it; the mean signed error (positive late) and the
// output latency have two decimals; the audio offset is whole milliseconds in
// the settings' range. The song is its folder's name, empty for the built-in
// song: no song's name holds a tab or a control byte, so nothing is escaped.
// The four counts add up to the built-in chart's notes, or for another song
// to between 1 and the most a chart may hold.
// The versions before the song column wrote none: their lines are plays of
// the built-in song, and their header is the header still, until the next
// play kept names the song's column in it (their lines stay as they are).
// A line with more columns (from a newer version of the game) is read by its
// first ones; a header with more names after these is the header still.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "records/play_records.h"

// The columns in the order they are written.
enum class PlayColumn : std::uint8_t {
  Time,
  Perfect,
  Good,
  Bad,
  Miss,
  ErrorMs,
  MeanErrorMs,
  AudioOffsetMs,
  OutputLatencyMs,
  Song,
};
inline constexpr std::size_t playColumnCount = 10;
// The columns the versions before the song's wrote: all but the last.
inline constexpr std::size_t songlessColumnCount = static_cast<std::size_t>(PlayColumn::Song);
static_assert(songlessColumnCount + 1 == playColumnCount, "the song's column is the last");
// Each column's name in the header, in the columns' order.
inline constexpr std::array<std::string_view, playColumnCount> playColumnNames{
    "time", "perfect", "good", "bad", "miss", "error_ms", "mean_error_ms", "audio_offset_ms", "output_latency_ms",
    "song",
};

// The header line without its line end: the names with a tab between each two.
inline constexpr auto recordsHeaderText = [] {
  constexpr std::size_t length = [] {
    std::size_t sum = playColumnCount - 1;
    for (const std::string_view name : playColumnNames) {
      sum += name.size();
    }
    return sum;
  }();
  std::array<char, length> text{};
  std::size_t at = 0;
  for (const std::string_view name : playColumnNames) {
    if (at != 0) {
      text[at++] = '\t';
    }
    for (const char c : name) {
      text[at++] = c;
    }
  }
  return text;
}();
inline constexpr std::string_view recordsHeader{recordsHeaderText.data(), recordsHeaderText.size()};
// The header of the versions before the song column.
inline constexpr std::string_view songlessRecordsHeader =
    recordsHeader.substr(0, recordsHeader.size() - 1 - playColumnNames.back().size());

// What a first line is: no header, the header of the versions before the song
// column (keepPlay rewrites it as the header), or the header, perhaps with
// more names after it (a newer version's).
enum class RecordsHeaderKind : std::uint8_t { None, Songless, Current };
// `line` is without its '\n'; a '\r' before it is allowed.
RecordsHeaderKind recordsHeaderKind(std::string_view line);
// True for either header.
bool isRecordsHeader(std::string_view line);

// A play's line, with its '\n': every field at its widest fits (the song's
// name, and the others in well under 160 bytes).
struct PlayLine {
  std::array<char, 160 + maxSongNameLength + 1> text;
  std::size_t length;
  [[nodiscard]] std::string_view view() const { return {text.data(), length}; }
};
// A song that is no song's name (isSongName) is written only up to its first
// byte no name may hold: keepPlay keeps no such play.
PlayLine playLine(const PlayRecord& play);

// The play a line holds (without its '\n'; a '\r' before it is allowed), or
// none when the line is damaged: too few columns, a field that is not of its
// column's form or range (a song's name holding a control byte), or counts
// that do not add up as its song's must.
std::optional<PlayRecord> readPlayLine(std::string_view line);

// The error figure as the results show it, in hundredths of a millisecond:
// rounded from the shortest digits that read back as `ms`, a third decimal of
// 5 or more rounding up. Beyond any figure for what is not finite.
std::int64_t errorFigureHundredths(double ms);

// The time column's text for a count of seconds since 1970-01-01T00:00:00Z.
std::array<char, 21> utcTimeText(std::int64_t unixSeconds);
