// The results side of a frame: the panel dropping in after the song (LeavePlay),
// the screen at rest with the five figures (Results), and the return to the title.
#include "results/results_screen.h"

#include <raylib.h>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>

#include "drawing/draw_sprite.h"
#include "drawing/menu_list.h"
#include "drawing/text.h"
#include "flow/screen_flow.h"
#include "input/menu_actions.h"
#include "records/play_records.h"
#include "results/figures.h"
#include "results/timing_view.h"
#include "songs/song_library.h"
#include "state/game_state.h"
#include "state/sprite_sheet.h"

namespace {

// The drop eases out from above the canvas to 8 pixels past rest, then the
// settle eases back in to rest.
constexpr double dropDuration = 0.4;
constexpr double settleDuration = 0.15;
static_assert(dropDuration + settleDuration == leavePlayDuration);
constexpr int dropStartOffset = -180;
constexpr double dropDistance = 189.0;
constexpr int overshootOffset = 8;
constexpr double settleDistance = 9.0;

constexpr double millisecondsPerSecond = 1000.0;

// Every y below is relative to the offset. The panel hangs 8 rows above the canvas.
constexpr int panelX = 0;
constexpr int panelY = -8;
constexpr int cursorX = 81;
constexpr int cursorY = 156;

constexpr std::array<PlacedText, 6> captions{{
    {"Results", 99, 16},
    {"Perfect:", 50, 34},
    {"Good:", 50, 44},
    {"Bad:", 50, 54},
    {"Miss:", 50, 64},
    {"Avg Max Error:", 50, 74},
}};

// The figures sit beside their captions: the four counts, in the order of
// gradeColors, then the error.
constexpr int figureX = 150;
constexpr std::array<int, 4> countRows{34, 44, 54, 64};
constexpr int errorRow = 74;
// Under the error figure: the best earlier play's counts, or word that this
// one beats them all; nothing on a first play.
constexpr PlacedText bestCaption{"Best:", 50, 84};
constexpr int bestRow = 84;
constexpr const char* newBestText = "New best";

constexpr PlacedText returnText{"Return", 99, 160};
// The rows below the figures, down to the bottom edge.
constexpr int returnRowHeight = 16;
// The timing view's label ends 12 pixels from the right edge, as the title's
// Options hint does, but above the panel's vine, which grows over the paper's
// corner at Return's line; a finger opens the view anywhere in that corner
// (there, not Return).
constexpr const char* timingLabel = "T: Timing";
constexpr int timingLabelRight = 228;
constexpr int timingLabelRow = 148;
constexpr Rectangle timingLabelArea{160.0F, 140.0F, 80.0F, 40.0F};

Vector2 place(std::int16_t offset, int x, int row) { return Vector2{static_cast<float>(x), slideY(row, offset)}; }

// Every note that was not graded is a miss. The counts add as 32-bit numbers.
std::uint64_t missCount() {
  const std::uint32_t graded = game.perfectCount + game.goodCount + game.badCount;
  return std::uint64_t{game.chartLength} - graded;
}

// Each figure shares textBuffer with the next, so it is drawn as soon as it is formatted.
void drawFigures(std::int16_t offset) {
  const std::array<std::uint64_t, countRows.size()> counts{game.perfectCount, game.goodCount, game.badCount,
                                                           missCount()};
  for (std::size_t i = 0; i < counts.size(); ++i) {
    drawTwoToneText(formatCount(counts[i]), place(offset, figureX, countRows[i]), gradeColors[i], shadowColor);
  }
  drawShadowedText(formatMilliseconds(game.errorStats * millisecondsPerSecond), place(offset, figureX, errorRow),
                   textColor);
}

void drawBest(std::int16_t offset) {
  if (!game.bestKnown) {
    return;
  }
  if (game.newBest) {
    drawTwoToneText(newBestText, place(offset, figureX, bestRow), perfectColor, shadowColor);
    return;
  }
  drawShadowedText(bestCaption.text, place(offset, bestCaption.x, bestCaption.y), textColor);
  const auto& c = game.bestCounts;
  std::snprintf(game.textBuffer.data(), game.textBuffer.size(), "%u %u %u %u", unsigned{c[0]}, unsigned{c[1]},
                unsigned{c[2]}, unsigned{c[3]});
  drawShadowedText(game.textBuffer.data(), place(offset, figureX, bestRow), textColor);
}

// The play's record, kept with the earlier ones; the best of those, for the
// row under the figures.
void keepThisPlay() {
  game.playKept = true;
  const std::span<const double> errors(game.pressErrors.data(), game.pressErrorCount);
  PlayRecord play{};
  play.time = timeNowUtc();
  play.perfect = static_cast<std::uint16_t>(game.perfectCount);
  play.good = static_cast<std::uint16_t>(game.goodCount);
  play.bad = static_cast<std::uint16_t>(game.badCount);
  play.miss = static_cast<std::uint16_t>(missCount());
  play.errorMs = game.errorStats * millisecondsPerSecond;
  play.meanErrorMs = timingFigures(errors).meanMs;
  play.audioOffsetMs = game.playAudioOffsetMs;
  play.outputLatencyMs = game.musicLatency * millisecondsPerSecond;
  // The library never lists a folder whose name does not fit.
  static_assert(maxSongFolderNameLength <= maxSongNameLength);
  game.songFolder.copy(play.song.data(), std::min(game.songFolder.size(), maxSongNameLength));
  const std::optional<PlayRecord> best = keepPlay(play);
  game.bestKnown = best.has_value();
  game.newBest = best && beats(play, *best);
  if (best) {
    game.bestCounts = {best->perfect, best->good, best->bad, best->miss};
  }
}

void drawResults(std::int16_t offset) {
  drawSprite(sheet::panelPicture, static_cast<float>(panelX), slideY(panelY, offset));
  drawSprite(sheet::menuCursor, static_cast<float>(cursorX), slideY(cursorY, offset));
  for (const PlacedText& caption : captions) {
    drawShadowedText(caption.text, place(offset, caption.x, caption.y), textColor);
  }
  drawFigures(offset);
  drawBest(offset);
  drawShadowedText(returnText.text, place(offset, returnText.x, returnText.y), highlightColor);
  const Vector2 size = MeasureTextEx(game.pixelFont, timingLabel, fontSize, fontSpacing);
  drawShadowedText(timingLabel, place(offset, timingLabelRight - static_cast<int>(size.x), timingLabelRow), textColor);
}

}  // namespace

std::int16_t resultsOffsetAt(double elapsed) {
  if (elapsed < dropDuration) {
    return static_cast<std::int16_t>(dropStartOffset + easeOutPixels(elapsed, dropDuration, dropDistance));
  }
  if (elapsed < leavePlayDuration) {
    return static_cast<std::int16_t>(overshootOffset -
                                     easeInPixels(elapsed - dropDuration, settleDuration, settleDistance));
  }
  return 0;
}

void resultsStep(double now) {
  if (game.screen == ScreenId::Results && game.timingOpen) {
    timingViewStep();
    return;
  }
  if (!game.playKept) {
    keepThisPlay();
  }
  // A key pressed while the panel moves, even in the frame it comes to rest,
  // does not count.
  const bool beganAtRest = game.screen == ScreenId::Results;
  std::int16_t offset = 0;
  if (!beganAtRest) {
    const double elapsed = now - game.leavePlayStartTime;
    offset = resultsOffsetAt(elapsed);
    if (elapsed >= leavePlayDuration) {
      setScreen(now, ScreenId::Results);
    }
  }
  const bool labelTouched = beganAtRest && touchedIn(timingLabelArea);
  const bool returning =
      beganAtRest && (actionPressed(Action::Confirm) ||
                      (!labelTouched && touchedIn(entryRow(returnText, returnRowHeight, std::int16_t{0}))));
  const bool timing = beganAtRest && !returning && (labelTouched || actionPressed(Action::Timing));
  drawResults(offset);
  if (returning) {
    setScreen(now, ScreenId::Title);
  } else if (timing) {
    game.timingOpen = true;  // from the next frame: this key is not the view's
  }
}
