// The plays' text form, the one place its columns are named: a header line,
// then one line per play, the fields split by tabs, each line ending in '\n':
//
//   time  perfect  good  bad  miss  error_ms  mean_error_ms  audio_offset_ms  output_latency_ms
//
// The time is ISO 8601 UTC to the second; the four counts add up to the
// chart's notes; the error figure has two decimals as the results show it;
// the mean signed error (positive late) and the output latency have two
// decimals; the audio offset is whole milliseconds in the settings' range.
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
};
inline constexpr std::size_t playColumnCount = 9;
// Each column's name in the header, in the columns' order.
inline constexpr std::array<std::string_view, playColumnCount> playColumnNames{
    "time", "perfect", "good", "bad", "miss", "error_ms", "mean_error_ms", "audio_offset_ms", "output_latency_ms",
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

// True for the header, or for one that names more columns after it (a newer
// version's). `line` is without its '\n'; a '\r' before it is allowed.
bool isRecordsHeader(std::string_view line);

// A play's line, with its '\n': every field at its widest fits.
struct PlayLine {
  std::array<char, 160> text;
  std::size_t length;
  [[nodiscard]] std::string_view view() const { return {text.data(), length}; }
};
PlayLine playLine(const PlayRecord& play);

// The play a line holds (without its '\n'; a '\r' before it is allowed), or
// none when the line is damaged: too few columns, a field that is not of its
// column's form or range, or counts that do not add up to the chart's notes.
std::optional<PlayRecord> readPlayLine(std::string_view line);

// The error figure as the results show it, in hundredths of a millisecond:
// rounded from the shortest digits that read back as `ms`, a third decimal of
// 5 or more rounding up. Beyond any figure for what is not finite.
std::int64_t errorFigureHundredths(double ms);

// The time column's text for a count of seconds since 1970-01-01T00:00:00Z.
std::array<char, 21> utcTimeText(std::int64_t unixSeconds);
