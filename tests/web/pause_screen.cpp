// The pause read off the canvas: see pause_screen.h.
#include "pause_screen.h"

#include "harness/player.h"
#include "harness/sheet.h"

namespace web {

namespace {

using e2e::GamePictures;
using e2e::Rgb;

bool textInk(Rgb pixel) { return e2e::isFlatInk(pixel, e2e::textColour); }

// Where the pointer stands by each entry: left of the highlighted entry
// (which leans 2 pixels toward it) and 4 pixels higher.
constexpr int pointerX[3] = {78, 84, 89};
constexpr int pointerY[3] = {76, 88, 100};

}  // namespace

bool pausePanelShown(const e2e::RgbImage& canvas, int selection) {
  const GamePictures& p = GamePictures::get();
  // The picture hangs 8 rows above the canvas; text and the pointer cover parts of it.
  return e2e::coverage(canvas, p.panelPicture, 0, -8).fraction() > 0.85 &&
         p.font.read(canvas, 100, 52, 40, textInk, "Pasued") == "Paused" &&
         e2e::coverage(canvas, p.menuCursor, pointerX[selection], pointerY[selection]).complete();
}

std::string pauseCountShown(const e2e::RgbImage& canvas) {
  return GamePictures::get().font.read(canvas, 117, 40, 8, textInk, "123").value_or("");
}

bool pauseMarkShown(const e2e::RgbImage& canvas) {
  return GamePictures::get().font.read(canvas, 223, 8, 17, textInk, "|") == "||";
}

std::string characterShown(const e2e::RgbImage& canvas) {
  for (const GamePictures::CharacterFrame& frame : GamePictures::get().characterFrames) {
    if (e2e::coverage(canvas, frame.picture, 90, 90).complete()) return frame.strip;
  }
  return "";
}

}  // namespace web
