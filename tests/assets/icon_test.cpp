// The committed icons: one per hicolor size the desktop asks for and the two
// the browser build's manifest names, each made of whole pixels of the
// hedgehog's idle frame in the committed sheet, enlarged by a whole factor
// (no blending, no smoothing, no half-transparent edge).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <raylib.h>

#include "icons.h"
#include "png_io.h"
#include "state/sprite_sheet.h"

namespace {

// Decoded once, on the first call, and shared by the cases of every size. The path is relative, so
// the tests must run from the directory that holds asset.
const art::Raster& committedSheet() {
  static const art::Raster sheet = png_io::read("asset/spritesheet.png");
  return sheet;
}

// Returns null when no entry has that size, which the test must rule out before it reads the
// entry's cut. The result points into icons::sizes itself.
const icons::IconSize* entryFor(int size) {
  const auto* found =
      std::find_if(icons::sizes.begin(), icons::sizes.end(), [&](const icons::IconSize& s) { return s.size == size; });
  return found == icons::sizes.end() ? nullptr : found;
}

class Icon : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { SetTraceLogLevel(LOG_WARNING); }
};

TEST_P(Icon, IsSquareAndMadeOfWholePixelsOfTheIdleFrame) {
  const int size = GetParam();
  const icons::IconSize* entry = entryFor(size);
  ASSERT_NE(entry, nullptr) << "no icon of " << size << " pixels is made";
  const std::filesystem::path path = std::filesystem::path("asset/icons") / icons::fileName(size);
  ASSERT_TRUE(std::filesystem::exists(path)) << path << " is not committed";
  const art::Raster icon = png_io::read(path.string());
  ASSERT_EQ(icon.width(), size);
  ASSERT_EQ(icon.height(), size);

  const SpriteRect cut = entry->cut;
  // Mismatches are counted, not asserted one by one: a wrong 256-pixel icon would otherwise print
  // up to 65536 failures.
  long differing = 0;
  long opaque = 0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Multiplying before dividing keeps the integer mapping exact: with a cut 32 wide and an
      // icon of 64, x 5 reads column 5 * 32 / 64 = 2. Rows are scaled by the width too, so the cut
      // is taken as square.
      const art::Rgba expected = committedSheet().at(cut.x + x * cut.width / size, cut.y + y * cut.width / size);
      differing += icon.at(x, y) == expected ? 0 : 1;
      opaque += icon.at(x, y).a == 255 ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0) << "pixels that are not the sheet's, scaled by nearest neighbour";
  // A transparent cut would match a transparent icon perfectly, so more than a quarter must be
  // opaque: over 64 pixels of a 16-pixel icon.
  EXPECT_GT(opaque, size * size / 4) << "too little of the hedgehog shows";
}

std::string sizeName(const ::testing::TestParamInfo<int>& size) { return std::to_string(size.param); }

INSTANTIATE_TEST_SUITE_P(HicolorSizes, Icon, ::testing::Values(16, 32, 48, 64, 128, 256), sizeName);
// The two a web app's manifest names.
INSTANTIATE_TEST_SUITE_P(WebAppSizes, Icon, ::testing::Values(192, 512), sizeName);

}  // namespace
