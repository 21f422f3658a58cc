// The chart reader on any bytes: no crash or sanitizer report; a refusal has
// a reason and a line of the text; an accepted chart keeps every rule, and
// written by chartTextOf reads back exactly, written the same again.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_check.h"
#include "songs/chart_text.h"
#include "state/limits.h"
#include "state/timing_windows.h"

namespace {

// The text has one line more than it has '\n' characters: empty text has 1 line and "a\n" has 2,
// so a problem on the empty last line still passes. A line of 0 passes too.
void checkRefusal(const ChartProblem& problem, std::string_view text) {
  fuzzCheck(!problem.reason.empty(), "a refusal gives a reason");
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  fuzzCheck(problem.line <= lines, "a refusal's line is in the text");
  fuzzCheck(chartProblemText(problem).starts_with(chartFileName), "a refusal is shown with the file's name");
}

void checkRules(const ChartText& chart) {
  const ChartHeader& header = chart.header;
  fuzzCheck(!header.title.empty(), "a chart has a title");
  fuzzCheck(!header.audio.empty() && header.audio != "." && header.audio != ".." &&
                header.audio.find_first_of("/\\:") == std::string::npos,
            "a chart's audio is a file name in its folder");
  // Both ends are allowed: -10000 and 10000 pass, 10001 does not.
  fuzzCheck(header.offsetMs >= -10000 && header.offsetMs <= 10000, "the offset is within 10 s");
  fuzzCheck(!chart.notes.empty() && chart.notes.size() <= maxChartNotes, "a chart has 1 to 10,000 notes");
  fuzzCheck(chart.lastNoteLine > 0, "the last note has a line");
  for (std::size_t i = 0; i < chart.notes.size(); ++i) {
    const Note& note = chart.notes[i];
    fuzzCheck(note.lane <= 1, "a lane is 0 or 1");
    // A NaN fails the first comparison, since every ordered comparison with it is false, and the
    // upper bound shuts out infinity.
    fuzzCheck(note.time >= 0.0 && note.time <= std::numeric_limits<double>::max(), "a time is finite and not negative");
    // The test for i == 0 must come first, as the first note has no neighbour to look back at. The
    // gap is measured between neighbours whatever their lanes, so two notes at one time in
    // different lanes must also meet it.
    fuzzCheck(i == 0 || note.time - chart.notes[i - 1].time >= repressGuard, "notes are the re-press guard apart");
  }
}

// Times are compared by their bits, so 0.0 and -0.0 differ here though == would call them equal.
// The std::equal with four iterators also returns false when the counts of notes differ. The last
// note's line is not compared, because it depends on how the text is laid out.
bool sameChart(const ChartText& a, const ChartText& b) {
  return a.header.title == b.header.title && a.header.artist == b.header.artist && a.header.audio == b.header.audio &&
         a.header.offsetMs == b.header.offsetMs &&
         std::equal(a.notes.begin(), a.notes.end(), b.notes.begin(), b.notes.end(), [](const Note& x, const Note& y) {
           return std::bit_cast<std::uint64_t>(x.time) == std::bit_cast<std::uint64_t>(y.time) && x.lane == y.lane;
         });
}

void checkRoundTrip(const ChartText& chart) {
  const std::string written = chartTextOf(chart.header, chart.notes);
  if (written.size() > maxChartBytes) {
    return;  // a chart at the size limit may not fit once its header is written out in full
  }
  const auto again = readChartText(written);
  // This check has to stand before the std::get calls below: it aborts on a refusal with its own
  // message, where std::get would throw.
  fuzzCheck(std::holds_alternative<ChartText>(again), "a written chart is read back");
  fuzzCheck(sameChart(std::get<ChartText>(again), chart), "a written chart reads back exactly");
  const ChartText& read = std::get<ChartText>(again);
  // Equal charts are not enough here: the second writing must match the first byte for byte.
  fuzzCheck(chartTextOf(read.header, read.notes) == written, "a chart read back is written the same");
}

}  // namespace

// The view takes its length from size, so a zero byte inside the input is read as part of the text
// and does not end it. The rules are checked before the round trip, so a chart that breaks one is
// reported by that rule.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = readChartText(text);
  if (const auto* problem = std::get_if<ChartProblem>(&read)) {
    checkRefusal(*problem, text);
    return 0;
  }
  const ChartText& chart = std::get<ChartText>(read);
  checkRules(chart);
  checkRoundTrip(chart);
  return 0;
}
