// Reading the clock trace's "play" lines: see play_trace.h.
#include "harness/play_trace.h"

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace e2e {

std::vector<Clock::time_point> tracedPlayStarts(const std::filesystem::path& trace) {
  std::vector<Clock::time_point> starts;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string word;
    double start = 0;
    double latency = 0;
    // A line still being written has no latency yet.
    if (words >> word >> start >> latency && word == "play") {
      starts.push_back(Clock::time_point(std::chrono::duration_cast<Clock::duration>(Seconds(start))));
    }
  }
  return starts;
}

std::function<std::optional<Clock::time_point>()> newestPlayStart(std::filesystem::path trace) {
  return [trace = std::move(trace)]() -> std::optional<Clock::time_point> {
    const auto starts = tracedPlayStarts(trace);
    if (starts.empty()) return std::nullopt;
    return starts.back();
  };
}

}  // namespace e2e
