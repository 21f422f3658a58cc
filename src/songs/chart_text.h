// Placeholder until the chart reader lands: its interface only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "state/note.h"

inline constexpr std::size_t maxChartBytes = 1024 * 1024;
struct ChartHeader {
  std::string title;
  std::string artist;
  std::string audio;
  std::int32_t offsetMs = 0;
};
struct ChartText {
  ChartHeader header;
  std::vector<Note> notes;
  std::uint32_t lastNoteLine = 0;
};
struct ChartProblem {
  std::uint32_t line = 0;
  std::string reason;
};
std::variant<ChartText, ChartProblem> readChartText(std::string_view text);
std::string chartProblemText(const ChartProblem& problem);
std::string chartTextOf(const ChartHeader& header, std::span<const Note> notes);
