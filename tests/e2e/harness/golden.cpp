// Reference pictures: compared pixel for pixel, or rewritten on request.
#include "harness/golden.h"

#include <cstdlib>
#include <filesystem>

#include "harness/game_process.h"

namespace e2e {

// Only the exact value 1 turns rewriting on; an unset or empty variable, or a word such as "true",
// leaves the comparison in force.
bool updatingGoldens() {
  const char* value = std::getenv("BRAMBLEBEAT_E2E_UPDATE_GOLDEN");
  return value != nullptr && std::string(value) == "1";
}

std::optional<std::string> differenceFromGolden(const RgbImage& canvas, const std::string& name) {
  const std::filesystem::path golden = std::filesystem::path(BRAMBLEBEAT_E2E_GOLDEN_DIR) / (name + ".png");
  // Decided before the reference is loaded, so a picture that does not exist yet can be created. A
  // failed write is returned as a difference and so fails the test.
  if (updatingGoldens()) {
    std::filesystem::create_directories(golden.parent_path());
    if (!savePng(canvas, golden)) return "cannot write " + golden.string();
    return std::nullopt;
  }
  const auto expected = loadPng(golden);
  // A missing or unreadable reference counts as a difference, so a new screen cannot pass
  // unnoticed.
  if (!expected) return "no reference picture " + golden.string() + " (BRAMBLEBEAT_E2E_UPDATE_GOLDEN=1 writes one)";
  if (*expected == canvas) return std::nullopt;

  const auto seen = outputDirectory() / ("golden-mismatch." + name + ".png");
  savePng(canvas, seen);
  // Sizes are settled before the loop below, which reads both pictures at the canvas's coordinates
  // and would otherwise leave the smaller one.
  if (expected->width() != canvas.width() || expected->height() != canvas.height()) {
    return name + ": the canvas is " + std::to_string(canvas.width()) + " x " + std::to_string(canvas.height()) +
           ", the reference " + std::to_string(expected->width()) + " x " + std::to_string(expected->height()) +
           "; saved as " + seen.string();
  }
  // Starts as a copy, so pixels that agree keep their colours and show where the magenta ones lie.
  RgbImage marked = canvas;
  long count = 0;
  std::string first;
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      if (canvas.at(x, y) == expected->at(x, y)) continue;
      // True only for the first difference. Rows are scanned from the top and each from the left,
      // so that is the leftmost differing pixel of the topmost differing row.
      if (count++ == 0) {
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + describe(canvas.at(x, y)) +
                ", the reference has " + describe(expected->at(x, y));
      }
      marked.set(x, y, {255, 0, 255});
    }
  }
  const auto diff = outputDirectory() / ("golden-mismatch." + name + ".diff.png");
  savePng(marked, diff);
  return name + ": " + std::to_string(count) + " pixels differ from the reference, first " + first + "; saved as " +
         seen.string() + " and " + diff.string();
}

}  // namespace e2e
