// A chart's text form (docs/CHARTS.md): reading a player's chart file, with
// the one line and reason of the first rule it breaks, and writing a chart in
// that form again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "state/note.h"

inline constexpr std::size_t maxChartBytes = std::size_t{1024} * 1024;  // a chart file is not read past this
// The chart's file in a song's folder, as a refusal names it.
inline constexpr std::string_view chartFileName = "chart.txt";

struct ChartHeader {
  std::string title;          // required, not empty
  std::string artist;         // optional: empty when absent
  std::string audio;          // required: a file name in the chart's own folder
  std::int32_t offsetMs = 0;  // where song time 0 lies in the audio, positive when later
};

struct ChartText {
  ChartHeader header;
  std::vector<Note> notes;         // in rising time
  std::uint32_t lastNoteLine = 0;  // the line of the last note (1-based), for a refusal that needs the audio's length
};

struct ChartProblem {
  std::uint32_t line = 0;  // 1-based line that broke a rule; 0 when the file as a whole is refused
  std::string reason;      // a short reason: "lane 2 is not 0 or 1"
};

// Reads a chart file's whole text (the caller reads at most maxChartBytes + 1 bytes and refuses more itself).
std::variant<ChartText, ChartProblem> readChartText(std::string_view text);

// The reason as the song select's hint line and the warning show it: "chart.txt line 12: lane 2 is not 0 or 1", or
// "chart.txt: not UTF-8 text" for line 0.
std::string chartProblemText(const ChartProblem& problem);

// Writes a chart's text in the documented form (header, `notes`, one note a line, times with enough digits to read
// back to the same double): for the charts the game will make later. readChartText(chartTextOf(c)) gives c back
// exactly. The header's values are taken as the reader would accept them: one line each, no control characters.
std::string chartTextOf(const ChartHeader& header, std::span<const Note> notes);
