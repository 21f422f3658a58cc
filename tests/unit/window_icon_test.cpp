// The window's icon (its place in start-up is checked with the whole start-up
// sequence): cut from the sheet where the installed icons are cut, handed over
// in a pixel format that raylib's SDL back end passes on with its colours
// intact, and left out when the sheet cannot hold the cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window_icon.h"
#include "state/game_state.h"
#include "state/sprite_sheet.h"
#include "support/raylib_stub.h"

namespace {

TEST(WindowIcon, IsTheWholeHedgehogCutFromTheSheetIn16BitPixelsThenReleased) {
  resetStub();
  game = GameState{};
  game.spriteSheetImage = Image{nullptr, 756, 583, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
  showWindowIcon();

  ASSERT_EQ(stub.names(), (std::vector<std::string>{"ImageFromImage", "ImageFormat", "SetWindowIcon", "UnloadImage"}));
  const SpriteRect cut = sheet::iconWhole;
  EXPECT_EQ(stub.calls[0].args, (std::vector<double>{756, 583, double(cut.x), double(cut.y), 64, 64}));
  EXPECT_EQ(stub.calls[1].args[3], PIXELFORMAT_UNCOMPRESSED_R5G5B5A1);
  EXPECT_EQ(stub.calls[2].args, (std::vector<double>{64, 64, PIXELFORMAT_UNCOMPRESSED_R5G5B5A1}));
  EXPECT_EQ(stub.calls[3].args, (std::vector<double>{64, 64})) << "the cut is released, not the sheet";
}

// A missing or unreadable sheet loads as an empty image, and a wrong file may
// be smaller than the cut: cutting would read past its pixels.
TEST(WindowIcon, NoneWhenTheSheetDoesNotHoldTheCut) {
  const SpriteRect cut = sheet::iconWhole;
  for (const Image sheetImage :
       {Image{}, Image{nullptr, cut.x + cut.width - 1, 583, 1, 7}, Image{nullptr, 756, cut.y + cut.height - 1, 1, 7}}) {
    resetStub();
    game = GameState{};
    game.spriteSheetImage = sheetImage;
    showWindowIcon();
    EXPECT_TRUE(stub.calls.empty()) << sheetImage.width << " x " << sheetImage.height;
  }
}

}  // namespace
