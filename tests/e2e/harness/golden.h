// Reviewed reference pictures of the canvas, kept under tests/e2e/golden/.
// Mesa's software rendering gives the same pixels on every run, so a screen
// that does not move must equal its picture exactly.
//
// To make new ones, run the tests with BRAMBLEBEAT_E2E_UPDATE_GOLDEN=1: each
// comparison then writes what it saw in place of the reference (and passes).
// Look at every changed picture before committing it.
#pragma once

#include <optional>
#include <string>

#include "harness/image.h"

namespace e2e {

// True when the tests are to write new reference pictures.
bool updatingGoldens();

// Compares `canvas` with the reference picture `name` (.png under
// tests/e2e/golden/). Nothing when they are equal; otherwise what differs,
// with the canvas and a picture of the differing pixels (magenta) saved to
// the output directory.
std::optional<std::string> differenceFromGolden(const RgbImage& canvas, const std::string& name);

}  // namespace e2e
