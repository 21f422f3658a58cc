// The timing view: the histogram, the figures as words, the offer, and its keys.
#include "results/timing_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "drawing/draw_sprite.h"
#include "drawing/menu_list.h"
#include "drawing/text.h"
#include "input/actions.h"
#include "settings/settings_store.h"
#include "state/game_state.h"
#include "state/sprite_sheet.h"
#include "state/timing_windows.h"

namespace {

constexpr double millisecondsPerSecond = 1000.0;

constexpr int headingY = 16;
// "Return" and its pointer where the results have them.
constexpr PlacedText returnText{"Return", 99, 160};
constexpr Vector2 cursorPlace{81.0F, 156.0F};
constexpr int returnRowHeight = 16;
constexpr PlacedText earlyText{"early", 35, 100};
constexpr int lateRight = 205;  // "late" ends where the histogram does
constexpr const char* lateWord = "late";

// The histogram: 5 pixels a bin, its zero at the canvas' centre column, bars
// rising from the axis up to 44 pixels for the fullest bin.
constexpr int binPixels = 5;
// 120 - 5 * 34 / 2 = 35, so the 170 pixels of bins end at 205, the column lateRight also uses. A
// change to the bin count or width moves both ends, and the labels' columns must follow by hand.
constexpr int histogramLeft = 120 - binPixels * timingBinCount / 2;
constexpr int axisY = 96;
constexpr int tallestBar = 44;
// The marks start 2 pixels above the top of the fullest bar (96 - 44 = 52) and run to just below
// the axis row.
constexpr int markTop = 50;
constexpr int markBottom = 98;

// The figures' lines, centred.
constexpr int meanY = 112;
constexpr int spreadY = 122;
constexpr int missY = 132;
constexpr int offerY = 144;
constexpr int offerRowHeight = 12;

void drawCentred(const char* text, int y, Color color) {
  const Vector2 size = MeasureTextEx(game.pixelFont, text, fontSize, fontSpacing);
  drawShadowedText(text, Vector2{static_cast<float>(centredX(static_cast<int>(size.x))), static_cast<float>(y)}, color);
}

int markX(double window) { return static_cast<int>(std::lround(120.0 + window / timingBinWidth * binPixels)); }

void drawWindowMarks() {
  const std::array<std::pair<double, Color>, 3> windows{
      {{perfectWindow, perfectColor}, {goodWindow, goodColor}, {badWindow, badColor}}};
  for (const auto& [window, color] : windows) {
    for (const int x : {markX(-window), markX(window)}) {
      DrawRectangle(x, markTop, 1, markBottom - markTop, color);
    }
  }
}

void drawHistogram(std::span<const double> errors) {
  std::array<int, timingBinCount> bins{};
  for (const double error : errors) {
    // timingBin clamps its result, so the index stays inside the array even for errors past the
    // window.
    ++bins[static_cast<std::size_t>(timingBin(error))];
  }
  // With no errors this is 0, but then every bin is empty and skipped below before anything is
  // divided by it.
  const int fullest = *std::max_element(bins.begin(), bins.end());
  DrawRectangle(histogramLeft, axisY, binPixels * timingBinCount, 1, textColor);
  // Drawn before the bars, so a bar covers the mark where they meet.
  drawWindowMarks();
  for (int bin = 0; bin < timingBinCount; ++bin) {
    const int count = bins[static_cast<std::size_t>(bin)];
    if (count == 0) {
      continue;
    }
    // Multiplying first keeps the integer division from losing the height. The minimum keeps a
    // rare bin visible: 1 press against a fullest bin of 100 gives 44 / 100 = 0, drawn as 1.
    const int height = std::max(1, count * tallestBar / fullest);
    // One pixel less than the bin's width leaves a gap between neighbouring bars.
    DrawRectangle(histogramLeft + bin * binPixels, axisY - height, binPixels - 1, height, textColor);
  }
  drawShadowedText(earlyText.text, Vector2{static_cast<float>(earlyText.x), static_cast<float>(earlyText.y)},
                   textColor);
  const Vector2 late = MeasureTextEx(game.pixelFont, lateWord, fontSize, fontSpacing);
  drawShadowedText(lateWord, Vector2{static_cast<float>(lateRight - static_cast<int>(late.x)), earlyText.y}, textColor);
}

// "12 ms late", "8 ms early", "on time" within a millisecond: into textBuffer.
const char* meanWords(double meanMs) {
  const long rounded = std::lround(std::abs(meanMs));
  // The unrounded mean decides: 0.6 rounds to 1 but still reads "on time", while 1.4 reads "1 ms
  // late".
  if (std::abs(meanMs) < 1.0) {
    return "on time";
  }
  std::snprintf(game.textBuffer.data(), game.textBuffer.size(), "%ld ms %s", rounded, meanMs > 0.0 ? "late" : "early");
  return game.textBuffer.data();
}

// The lines share textBuffer, so each one is drawn before the next is formatted.
void drawFigures(const TimingFigures& figures) {
  drawCentred(figures.count == 0 ? "no press graded" : meanWords(figures.meanMs), meanY, textColor);
  std::snprintf(game.textBuffer.data(), game.textBuffer.size(), "Spread: %.1f ms", figures.spreadMs);
  drawCentred(game.textBuffer.data(), spreadY, textColor);
  // The subtraction is unsigned and relies on there being no more graded presses than notes in the
  // chart.
  std::snprintf(game.textBuffer.data(), game.textBuffer.size(), "Misses: %zu",
                std::size_t{game.chartLength} - figures.count);
  drawCentred(game.textBuffer.data(), missY, textColor);
}

Rectangle offerRow() { return entryRow(PlacedText{"", 0, offerY}, offerRowHeight, 0); }

// The running game's setting changes first, so the new offset holds for this run even when saving
// fails.
void takeOffer(std::int16_t offset) {
  game.settings.audioOffsetMs = offset;
  saveSettings(game.settings);
}

}  // namespace

// Two passes, the mean first and then the squared distances from it, divided by the full count.
// Errors of 0.010 and 0.020 give a mean of 15 ms and a spread of 5 ms. No errors give zeros, which
// avoids dividing by zero.
TimingFigures timingFigures(std::span<const double> errors) {
  TimingFigures figures{errors.size(), 0.0, 0.0};
  if (errors.empty()) {
    return figures;
  }
  double sum = 0.0;
  for (const double e : errors) {
    sum += e;
  }
  const double mean = sum / static_cast<double>(errors.size());
  double squares = 0.0;
  for (const double e : errors) {
    squares += (e - mean) * (e - mean);
  }
  figures.meanMs = mean * millisecondsPerSecond;
  figures.spreadMs = std::sqrt(squares / static_cast<double>(errors.size())) * millisecondsPerSecond;
  return figures;
}

int timingBin(double error) {
  // floor, not truncation, keeps the two sides of zero apart: -0.001 falls in bin 16 and 0.001 in
  // bin 17. Truncating would put both in 17.
  const auto bin = static_cast<int>(std::floor(error / timingBinWidth)) + timingBinCount / 2;
  return std::clamp(bin, 0, timingBinCount - 1);
}

std::optional<std::int16_t> offeredOffset(const TimingFigures& figures, std::int16_t currentMs) {
  if (figures.count < offerMinPresses || std::abs(figures.meanMs) < offerMinMeanMs) {
    return std::nullopt;
  }
  // Added and clamped as long, so the sum is within the setting's range before it is narrowed to
  // 16 bits. An offset of 10 with a mean of 5.4 offers 15.
  const long offered = std::clamp(static_cast<long>(currentMs) + std::lround(figures.meanMs),
                                  static_cast<long>(minAudioOffsetMs), static_cast<long>(maxAudioOffsetMs));
  // Reached when the offset already stands at the limit the mean leans towards.
  if (offered == currentMs) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(offered);
}

void timingViewStep() {
  const std::span<const double> errors(game.pressErrors.data(), game.pressErrorCount);
  const TimingFigures figures = timingFigures(errors);
  // From the offset the presses were made with, so that the lean is counted
  // once: an offer already kept is not made again.
  const std::int16_t offerMs = offeredOffset(figures, game.playAudioOffsetMs).value_or(game.settings.audioOffsetMs);
  // Without an offer, value_or has supplied the current setting, so this one comparison also
  // covers that case.
  const bool offer = offerMs != game.settings.audioOffsetMs;
  // Z and Enter take an offer; without one they close the view, as Space,
  // T, Escape and Return do.
  const bool take = offer && (actionPressed(Action::Accept) || touchedIn(offerRow()));
  const bool close = take || actionPressed(Action::Confirm) || actionPressed(Action::Timing) ||
                     actionPressed(Action::Back) || touchedIn(entryRow(returnText, returnRowHeight, 0));
  drawSprite(sheet::panelPicture, 0.0F, sheet::panelPictureY);
  drawCentred("Timing", headingY, textColor);
  drawHistogram(errors);
  drawFigures(figures);
  if (offer) {
    // Shows the whole new offset with its sign, not the change from the present one.
    std::snprintf(game.textBuffer.data(), game.textBuffer.size(), "Z: offset %+d ms", offerMs);
    drawCentred(game.textBuffer.data(), offerY, highlightColor);
  }
  drawSprite(sheet::menuCursor, cursorPlace.x, cursorPlace.y);
  drawShadowedText(returnText.text, Vector2{static_cast<float>(returnText.x), static_cast<float>(returnText.y)},
                   highlightColor);
  if (take) {
    takeOffer(offerMs);
  }
  // resultsStep returns straight after this step, so the key that closes the view does not also
  // leave the results in the same frame.
  if (close) {
    game.timingOpen = false;
  }
}
