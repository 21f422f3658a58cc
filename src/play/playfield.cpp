// The playfield of every Play frame: the notes on their approach and departure
// paths, the bursts, and the grade pop-up.
#include "play/playfield.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "drawing/draw_sprite.h"
#include "drawing/text.h"
#include "play/judgement.h"
#include "play/note_intake.h"
#include "state/game_state.h"

namespace {

// Approach: a parabola from (-13, 120), off the left edge, up to a height of
// about 96 and down to the hit point in lookAhead seconds.
constexpr double approachStartX = -13.0;
constexpr double approachSpeedX = 127.0;
constexpr double approachStartY = 120.0;
constexpr double approachRiseY = -100.0;
constexpr double fallAcceleration = 105.0;  // y gains this times e squared

constexpr double approachX(double e) { return e * approachSpeedX + approachStartX; }
constexpr double approachY(double e) { return e * fallAcceleration * e + (e * approachRiseY + approachStartY); }

// Departure: bounces back from the hit point at 0.4 times the approach speed
// while the fall goes on along the same parabola.
constexpr double hitPointX = approachX(lookAhead);
constexpr double hitPointY = approachY(lookAhead);
constexpr double departureSpeedX = -50.8;
constexpr double departureFallY = 97.4;

// Spin in turns per second is (2 spinRand - 1) times this; past the hit point
// the spin slows down by passedSpinSlowdown.
constexpr float spinTurns = 4.0F;
constexpr float passedSpinSlowdown = 1.5F;

constexpr double lane1FlickerTime = 1.0 / 30.0;
constexpr double passedLifetime = 0.5;  // Passed notes and bursts are removed this long after
constexpr double burstSteadyTime = 0.25;
constexpr double burstBlinkTime = 0.05;

// The grade pop-up brightens to white over its first popupFlashTime and is back
// in its grade colour one popupFlashTime later; it hops one pixel up for a
// moment and is gone after popupLifetime.
constexpr double popupLifetime = 0.5;
constexpr double popupFlashTime = 0.05;
constexpr double popupHopStart = 1.0 / 30.0;
constexpr double popupHopEnd = 1.0 / 15.0;
constexpr int popupY = 80;
constexpr int popupHopY = 79;
constexpr std::size_t missRow = 3;

void removeEntry(std::size_t i) {
  --game.activeCount;
  game.activeNotes[i] = game.activeNotes[game.activeCount];
}

double spinPhaseAt(const ActiveNote& note, double e) {
  const float w = (2.0F * note.spinRand - 1.0F) * spinTurns;
  if (note.state == ActiveNoteState::Incoming) {
    return frac(static_cast<double>(note.spinPhase) + static_cast<double>(w) * e);
  }
  // Past the hit point the spin goes on from where the approach ended.
  const auto atHit = static_cast<float>(frac(static_cast<double>(note.spinPhase) + static_cast<double>(w) * lookAhead));
  const float passedW = w - passedSpinSlowdown;
  return frac(static_cast<double>(atHit) + static_cast<double>(passedW) * e);
}

void drawFlyingNote(const ActiveNote& note, std::uint8_t lane, double e) {
  const SpriteStrip& strip = lane == 0 ? sheet::noteLane0 : sheet::noteLane1;
  const bool incoming = note.state == ActiveNoteState::Incoming;
  const double x = incoming ? approachX(e) : e * departureSpeedX + hitPointX;
  const double y = incoming ? approachY(e) : e * fallAcceleration * e + (e * departureFallY + hitPointY);
  const double half = strip.frameWidth / 2.0;
  // std::round takes halves away from zero.
  const auto left = static_cast<float>(std::round(x - half));
  const auto top = static_cast<float>(std::round(y - half));
  int frame = 0;
  if (lane == 0) {
    frame = static_cast<int>(std::trunc(spinPhaseAt(note, e) * strip.frames));
  } else {
    frame = static_cast<int>(static_cast<std::int64_t>(std::trunc(e / lane1FlickerTime)) % strip.frames);
  }
  drawSprite(strip.frame(frame), left, top);
}

void drawBurst(std::uint8_t lane, double e) {
  const bool blinkedOff =
      e > burstSteadyTime && static_cast<std::int64_t>(std::trunc((e - burstSteadyTime) / burstBlinkTime)) % 2 != 0;
  if (blinkedOff) {
    return;
  }
  const SpriteStrip& strip = lane == 0 ? sheet::burstLane0 : sheet::burstLane1;
  drawSpriteAt(strip.frame(stripFrame(e, strip.frames)), burstX, burstY);
}

std::size_t popupRow(std::optional<Grade> judgement) {
  if (!judgement) {
    return missRow;
  }
  // Grades count up from Bad; the rows count down from Perfect.
  return static_cast<std::size_t>(Grade::Perfect) - static_cast<std::size_t>(*judgement);
}

}  // namespace

double frac(double v) {
  double f = v - std::trunc(v);
  if (f < 0.0) {
    f += 1.0;
  }
  return f == 1.0 ? 0.0 : f;
}

void drawNotes(double t) {
  std::size_t i = 0;
  while (i < game.activeCount) {
    ActiveNote& note = game.activeNotes[i];
    const std::uint8_t lane = game.chart[note.noteIndex].lane;
    double e = t - note.phaseTime;
    if (note.state == ActiveNoteState::Incoming && e >= lookAhead) {
      note.phaseTime = note.phaseTime + lookAhead;
      note.state = ActiveNoteState::Passed;
      e = t - note.phaseTime;  // now from the note's chart time
    }
    const bool finished =
        note.state == ActiveNoteState::Struck0 || (note.state != ActiveNoteState::Incoming && e >= passedLifetime);
    if (finished) {
      removeEntry(i);  // slot i now holds the last live entry: handle it again
      continue;
    }
    if (note.state == ActiveNoteState::Struck1) {
      drawBurst(lane, e);
    } else {
      drawFlyingNote(note, lane, e);
    }
    ++i;
  }
}

void drawPopup(double t) {
  const double d = t - game.lastJudgementTime;
  if (!(d < popupLifetime)) {
    return;
  }
  const std::size_t row = popupRow(game.lastJudgement);
  double f = d / popupFlashTime;
  if (f > 1.0) {
    f = std::max(2.0 - f, 0.0);
  }
  const Color color = ColorBrightness(gradeColors.at(row), static_cast<float>(f));
  const int y = (popupHopStart < d && d <= popupHopEnd) ? popupHopY : popupY;
  const PopupWord& word = popupWords.at(row);
  drawTwoToneText(word.text, Vector2{static_cast<float>(centredX(word.popupWidth)), static_cast<float>(y)}, color,
                  popupShadowColor);
}
