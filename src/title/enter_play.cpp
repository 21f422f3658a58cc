// The slide of the title screen into play: a short sink, then an ever faster
// rise out through the top of the canvas, then the song starts.
#include "title/enter_play.h"

#include "drawing/draw_sprite.h"
#include "flow/screen_flow.h"
#include "state/game_state.h"

namespace {

constexpr double sinkDuration = 0.15;
constexpr double sinkDepth = 9.0;  // truncation keeps the lowest point at 8
constexpr double riseDuration = 0.4;
constexpr double riseHeight = 189.0;
constexpr std::int16_t riseStart = 8;
constexpr std::int16_t endOffset = -180;  // the picture's bottom edge at the canvas' top

// An ease-out from 0 to 8.
std::int16_t sinkOffset(double elapsed) {
  return static_cast<std::int16_t>(easeOutPixels(elapsed, sinkDuration, sinkDepth));
}

// An ease-in from 8 to -180.
std::int16_t riseOffset(double elapsed) {
  return static_cast<std::int16_t>(riseStart - easeInPixels(elapsed - sinkDuration, riseDuration, riseHeight));
}

}  // namespace

std::int16_t titleOffsetAt(double elapsed) {
  if (elapsed < sinkDuration) {
    return sinkOffset(elapsed);
  }
  if (elapsed < enterPlayDuration) {
    return riseOffset(elapsed);
  }
  return endOffset;
}

std::int16_t enterPlayStep(double now) {
  const double elapsed = now - game.enterPlayStartTime;
  // The song starts at this frame's time, however far past the end it is.
  if (elapsed >= enterPlayDuration) {
    switchScreen(now, ScreenId::Play, true);
  }
  return titleOffsetAt(elapsed);
}
