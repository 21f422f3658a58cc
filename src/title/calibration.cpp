// The calibration's flow: the click track started and kept on its clock, the
// taps measured against the click each answers as a play measures a press
// (the middle of its frame), the verdict, and the panel's calibration view.
#include "title/calibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <span>

#include "drawing/draw_sprite.h"
#include "drawing/text.h"
#include "input/menu_actions.h"
#include "music/music_sync.h"
#include "state/game_state.h"
#include "state/sprite_sheet.h"
#include "title/calibration_maths.h"
#include "title/options_panel.h"

namespace {

constexpr double halfFrame = 0.5;      // a tap is measured at the middle of its frame
constexpr double tapLeadLimit = 0.15;  // how far before its click a tap may come, seconds

// Fixed positions, centred by hand for the font's widths.
constexpr PlacedText heading{"Calibrate", 94, 24};
constexpr std::array<PlacedText, 3> listenLines{{
    {"Listen to four clicks,", 59, 44},
    {"then tap on each click", 55, 56},
    {"with Z, X or a mouse button.", 37, 68},
}};
constexpr std::array<PlacedText, 2> tapLines{{
    {"Tap on each click", 69, 44},
    {"with Z, X or a mouse button.", 37, 56},
}};
constexpr const char* tapCountFormat = "Taps: %d / %d";
constexpr int tapCountX = 86;
constexpr int tapCountY = 132;
constexpr PlacedText stopLine{"Esc: stop", 95, 156};
constexpr PlacedText suggestedLine{"Suggested offset:", 40, 60};
constexpr PlacedText currentLine{"Your offset now:", 40, 74};
constexpr int offsetX = 150;  // the Options panel's value column
constexpr PlacedText keepLine{"Z: keep   Esc: leave", 64, 156};
constexpr std::array<PlacedText, 2> unevenLines{{
    {"The taps were too uneven.", 42, 60},
    {"Tap each click as you hear it.", 34, 74},
}};
constexpr PlacedText retryLine{"Z: try again   Esc: leave", 51, 156};

// The beat: a berry at rest, bursting as each click is heard.
constexpr int berryX = 112;
constexpr int berryY = 92;
constexpr int burstX = 96;
constexpr int burstY = 76;

Vector2 at(int x, int y) { return Vector2{static_cast<float>(x), static_cast<float>(y)}; }
void drawLine(const PlacedText& line, Color color = textColor) {
  drawShadowedText(line.text, at(line.x, line.y), color);
}

bool clickRuns() {
  return game.calibrationPhase == CalibrationPhase::Listening || game.calibrationPhase == CalibrationPhase::Tapping;
}

// The click a tap at calibration time t answers: the one it follows by less
// than clickInterval - tapLeadLimit, or comes before by up to tapLeadLimit.
// A player taps a little early at most, while the sound can reach them late
// by a lot (Bluetooth headphones, 150 to 300 ms): halfway to each neighbour
// would take a tap 250 ms late for one 250 ms early.
int answeredClick(double t) {
  const auto k = static_cast<int>(std::floor((t - clickTrackLeadIn + tapLeadLimit) / clickInterval));
  return std::clamp(k, 0, clickTrackClicks - 1);
}

// A tap at calibration time t counts for the click it answers, once per
// click, and not for a click there was to listen to.
void countTap(double t) {
  const int click = answeredClick(t);
  if (click < calibrationListenClicks || click <= game.calibrationLastClick ||
      game.calibrationTaps >= calibrationTapCount) {
    return;
  }
  game.calibrationErrors[game.calibrationTaps++] = t - clickTime(click);
  game.calibrationLastClick = static_cast<std::int16_t>(click);
}

bool tapPressed() { return actionPressed(Action::Tap); }

void stopClick() {
  if (clickRuns()) {
    StopMusicStream(game.clickTrack);
  }
}

void giveVerdict(double now) {
  stopClick();
  const std::optional<std::int16_t> offset = suggestedOffset(
      std::span<const double>(game.calibrationErrors.data(), game.calibrationTaps), game.settings.audioOffsetMs);
  game.calibrationPhase = offset ? CalibrationPhase::Suggested : CalibrationPhase::Uneven;
  game.calibrationSuggestion = offset.value_or(game.settings.audioOffsetMs);
  game.calibrationVerdictTime = now;
}

// The click's part of a frame: the stream fed and kept on the clock, the
// taps, and the step from listening to tapping to the verdict.
void runClick(double dt, double now) {
  const double t = now - game.calibrationStartTime;
  UpdateMusicStream(game.clickTrack);
  keepMusicOnClock(game.clickTrack, t, clickTrackLength);
  if (game.calibrationPhase == CalibrationPhase::Listening && t >= calibrationTapsFrom) {
    game.calibrationPhase = CalibrationPhase::Tapping;
  }
  if (game.calibrationPhase == CalibrationPhase::Tapping && tapPressed()) {
    countTap(t - halfFrame * dt);
  }
  if (game.calibrationTaps >= calibrationTapCount || t > calibrationTapsUntil) {
    giveVerdict(now);
  }
}

void drawBeat(double t) {
  const auto click = static_cast<int>(std::floor((t - clickTrackLeadIn) / clickInterval));
  const double since = t - clickTime(click);
  const double burstLength = sheet::animationFrameTime * sheet::burstLane0.frames;
  if (click >= 0 && click < clickTrackClicks && since < burstLength) {
    drawSpriteAt(sheet::burstLane0.frame(stripFrame(since, sheet::burstLane0.frames)), burstX, burstY);
  } else {
    drawSpriteAt(sheet::noteLane0.frame(0), berryX, berryY);
  }
}

// "+80 ms" into textBuffer and drawn, before anything else is formatted.
void drawOffset(std::int16_t offset, int y, Color color) {
  std::snprintf(game.textBuffer.data(), game.textBuffer.size(), "%+d ms", offset);
  drawShadowedText(game.textBuffer.data(), at(offsetX, y), color);
}

void drawView(double now) {
  drawLine(heading);
  switch (game.calibrationPhase) {
    case CalibrationPhase::Listening:
      std::for_each(listenLines.begin(), listenLines.end(), [](const PlacedText& line) { drawLine(line); });
      drawBeat(now - game.calibrationStartTime);
      drawLine(stopLine);
      break;
    case CalibrationPhase::Tapping:
      std::for_each(tapLines.begin(), tapLines.end(), [](const PlacedText& line) { drawLine(line); });
      drawBeat(now - game.calibrationStartTime);
      std::snprintf(game.textBuffer.data(), game.textBuffer.size(), tapCountFormat, game.calibrationTaps,
                    static_cast<int>(calibrationTapCount));
      drawShadowedText(game.textBuffer.data(), at(tapCountX, tapCountY), textColor);
      drawLine(stopLine);
      break;
    case CalibrationPhase::Suggested:
      drawLine(suggestedLine);
      drawOffset(game.calibrationSuggestion, suggestedLine.y, highlightColor);
      drawLine(currentLine);
      drawOffset(game.settings.audioOffsetMs, currentLine.y, textColor);
      drawLine(keepLine);
      break;
    case CalibrationPhase::Uneven:
      std::for_each(unevenLines.begin(), unevenLines.end(), [](const PlacedText& line) { drawLine(line); });
      drawLine(retryLine);
      break;
    case CalibrationPhase::Off:
      break;
  }
}

// After the frame is drawn: Escape leaves at any point; once the verdict has
// been up a moment, confirm keeps the offset or tries again.
void actOnKeys(double now) {
  const bool leave = actionPressed(Action::Back);
  const bool verdict =
      game.calibrationPhase == CalibrationPhase::Suggested || game.calibrationPhase == CalibrationPhase::Uneven;
  const bool confirm = verdict && now - game.calibrationVerdictTime >= verdictHoldOff && actionPressed(Action::Confirm);
  if (leave) {
    stopClick();
    game.calibrationPhase = CalibrationPhase::Off;
  } else if (confirm && game.calibrationPhase == CalibrationPhase::Suggested) {
    game.settings.audioOffsetMs = game.calibrationSuggestion;
    game.calibrationPhase = CalibrationPhase::Off;
  } else if (confirm) {
    startCalibration(now);
  }
}

}  // namespace

void startCalibration(double now) {
  game.calibrationPhase = CalibrationPhase::Listening;
  game.calibrationStartTime = now;
  game.calibrationTaps = 0;
  game.calibrationLastClick = -1;
  SetMusicVolume(game.clickTrack, musicGain(game.settings));
  PlayMusicStream(game.clickTrack);
  game.musicAudioStart = 0.0;
  startMusicOnClock(game.clickTrack, now);
}

void calibrationStep(double dt, double now) {
  // Taps after the player was taken away would be judged against clicks
  // nobody heard: the calibration stops, and Calibrate is offered again.
  if (clickRuns() && game.playerAway) {
    stopClick();
    game.calibrationPhase = CalibrationPhase::Off;
    game.optionsSelection = static_cast<std::uint8_t>(OptionsEntry::Calibrate);
    return;
  }
  if (clickRuns()) {
    runClick(dt, now);
  }
  drawView(now);
  actOnKeys(now);
}
