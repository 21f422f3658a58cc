/*
 * Paints the whole sprite sheet on one canvas. Each picture is drawn on a raster of its own,
 * compared with the rectangle the layout gives it and blitted there; strips of poses pass through
 * placeStrip, which hands their frames to place one by one. A wrong size or frame count throws
 * std::logic_error and ends the build. Only the font is painted straight into its region, without
 * that check.
 */
#include "sheet.h"

#include <stdexcept>
#include <vector>

#include "character.h"
#include "font.h"
#include "pictures.h"
#include "sprites.h"
#include "state/sprite_sheet.h"

namespace sheet_art {

namespace {

// Checked at compile time, so a layout that outgrows the canvas fails to build.
static_assert(sheetWidth >= sheet::minimumWidth && sheetHeight >= sheet::minimumHeight);

void place(art::Raster& out, const art::Raster& picture, SpriteRect rect) {
  if (picture.width() != rect.width || picture.height() != rect.height) {
    throw std::logic_error("a picture does not match its rectangle");
  }
  out.blit(picture, rect.x, rect.y);
}

void placeStrip(art::Raster& out, const std::vector<character::Pose>& poses, SpriteStrip strip) {
  if (static_cast<int>(poses.size()) != strip.frames) {
    throw std::logic_error("a strip has the wrong number of poses");
  }
  for (int k = 0; k < strip.frames; ++k) {
    place(out, character::drawFrame(poses[static_cast<std::size_t>(k)]), strip.frame(k));
  }
}

}  // namespace

art::Raster buildSheet() {
  art::Raster out(sheetWidth, sheetHeight);
  // Kept in a variable because the title picture is made from it as well.
  const art::Raster idle = character::drawFrame(character::idle());
  place(out, idle, sheet::idle.frame(0));
  placeStrip(out, character::ready0(), sheet::ready0);
  placeStrip(out, character::ready1(), sheet::ready1);
  // The braces make a vector of one pose, so this strip and the next must have exactly one frame.
  placeStrip(out, {character::passed0()}, sheet::passed0);
  placeStrip(out, {character::passed1()}, sheet::passed1);
  placeStrip(out, character::hit0(), sheet::hit0);
  placeStrip(out, character::whiff0(), sheet::whiff0);
  placeStrip(out, character::cross0(), sheet::cross0);
  placeStrip(out, character::lane1Smash(), sheet::lane1Reaction);

  for (int k = 0; k < sheet::noteLane0.frames; ++k) {
    place(out, sprites::berry(k), sheet::noteLane0.frame(k));
  }
  for (int k = 0; k < sheet::noteLane1.frames; ++k) {
    place(out, sprites::burr(k), sheet::noteLane1.frame(k));
  }
  // One loop fills both burst strips and counts by burstLane0, so burstLane1 needs the same number
  // of frames.
  for (int k = 0; k < sheet::burstLane0.frames; ++k) {
    place(out, sprites::burst(sprites::BurstKind::Juice, k), sheet::burstLane0.frame(k));
    place(out, sprites::burst(sprites::BurstKind::Leaves, k), sheet::burstLane1.frame(k));
  }
  place(out, sprites::developmentIcon(), sheet::creditDevelopment);
  place(out, sprites::artIcon(), sheet::creditArt);
  place(out, sprites::audioIcon(), sheet::creditAudio);

  place(out, pictures::title(idle), sheet::titlePicture);
  place(out, pictures::panel(), sheet::panelPicture);
  font::paintFontRegion(out, sheet::fontRegion);
  return out;
}

}  // namespace sheet_art
