// The Options panel: its entries with their values, the pointer, the help
// line for the highlighted entry, the held-key repeat and the touches that
// change a value, and closing, which keeps the settings. The panel does not slide.
#include "title/options_panel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "drawing/draw_sprite.h"
#include "drawing/menu_list.h"
#include "drawing/text.h"
#include "input/menu_actions.h"
#include "settings/settings_store.h"
#include "state/canvas.h"
#include "state/game_state.h"
#include "state/sprite_sheet.h"
#include "title/calibration.h"

namespace {

// Each entry's label where it is not highlighted; a value stands in a column
// of its own. The highlighted label leans toward the pointer, as the menu's do.
constexpr std::array<PlacedText, 4> entries{{
    {"Audio offset", 50, 52},
    {"Calibrate", 50, 66},
    {"Music volume", 50, 80},
    {"Return", 50, 94},
}};
constexpr auto entryCount = static_cast<std::uint8_t>(entries.size());
constexpr int valueX = 150;
// A finger chooses an entry anywhere in its row; on a value's row, the part
// from just left of the value to the value's middle lowers it, the rest of the
// row to the right raises it.
constexpr int entryRowHeight = 14;
constexpr float valueTouchLeft = 140.0F;
constexpr float valueTouchMiddle = 170.0F;

constexpr PlacedText heading{"Options", 100, 24};
// A word about the highlighted entry, centred by hand below the entries.
struct Help {
  PlacedText first;
  PlacedText second;
};
constexpr std::array<Help, 4> help{{
    {{"Left/Right: change", 66, 140}, {"Raise it if the sound is late", 43, 152}},
    {{"Tap along to set it", 67, 140}, {"", 0, 0}},
    {{"Left/Right: change", 66, 140}, {"", 0, 0}},
    {{"", 0, 0}, {"", 0, 0}},
}};

// A stall of the game while a key is held must not turn into a burst of changes.
constexpr int maxRepeatsPerFrame = 8;
// Repeat times add up in floating point: one due right at a threshold counts as past it.
constexpr double thresholdTolerance = 1e-6;

OptionsEntry highlighted() { return static_cast<OptionsEntry>(game.optionsSelection); }

double repeatInterval(double heldFor) {
  double interval = repeatIntervals[0].interval;
  for (const RepeatInterval& r : repeatIntervals) {
    if (heldFor + thresholdTolerance >= r.after) {
      interval = r.interval;
    }
  }
  return interval;
}

void forgetHeldKey() { game.repeatAction = Action::None; }

// Steps the value moves this frame: one for Left or Right as it goes down,
// then the held key's repeats that have come due by `now`; negative is Left.
int valueSteps(double now) {
  const bool left = actionPressed(Action::Left);
  const bool right = actionPressed(Action::Right);
  if (left != right) {
    game.repeatAction = left ? Action::Left : Action::Right;
    game.repeatSince = now;
    game.repeatNext = now + repeatDelay;
    return left ? -1 : 1;
  }
  if (left || !actionHeld(game.repeatAction)) {
    forgetHeldKey();  // both at once cancel out, as up and down do
    return 0;
  }
  int steps = 0;
  for (; now >= game.repeatNext && steps < maxRepeatsPerFrame; ++steps) {
    game.repeatNext += repeatInterval(game.repeatNext - game.repeatSince);
  }
  if (now >= game.repeatNext) {
    game.repeatNext = now + repeatInterval(now - game.repeatSince);
  }
  return game.repeatAction == Action::Left ? -steps : steps;
}

bool hasValue(OptionsEntry entry) { return entry == OptionsEntry::AudioOffset || entry == OptionsEntry::MusicVolume; }

// What a touch did this frame: the entry whose row it landed in, and on a
// value, a step down or up; an entry without a value is chosen.
struct OptionsTouch {
  std::optional<std::uint8_t> entry;
  int steps;
  bool choose;
};

OptionsTouch readTouch() {
  const std::optional<std::uint8_t> entry = touchedEntry(entries, entryRowHeight, 0);
  if (!entry) {
    return OptionsTouch{std::nullopt, 0, false};
  }
  if (!hasValue(static_cast<OptionsEntry>(*entry))) {
    return OptionsTouch{entry, 0, true};
  }
  Rectangle part = entryRow(entries[*entry], entryRowHeight, 0);
  part.x = valueTouchLeft;
  part.width = valueTouchMiddle - valueTouchLeft;
  if (touchedIn(part)) {
    return OptionsTouch{entry, -1, false};
  }
  part.x = valueTouchMiddle;
  part.width = static_cast<float>(canvasWidth) - valueTouchMiddle;
  return OptionsTouch{entry, touchedIn(part) ? 1 : 0, false};
}

std::int16_t stepped(std::int16_t value, int steps, int step, std::int16_t minimum, std::int16_t maximum) {
  return static_cast<std::int16_t>(
      std::clamp(value + steps * step, static_cast<int>(minimum), static_cast<int>(maximum)));
}

void changeValue(int steps) {
  Settings& settings = game.settings;
  if (highlighted() == OptionsEntry::AudioOffset) {
    settings.audioOffsetMs =
        stepped(settings.audioOffsetMs, steps, audioOffsetStepMs, minAudioOffsetMs, maxAudioOffsetMs);
  } else if (highlighted() == OptionsEntry::MusicVolume) {
    settings.musicVolumePercent = stepped(settings.musicVolumePercent, steps, musicVolumeStepPercent,
                                          minMusicVolumePercent, maxMusicVolumePercent);
  }
}

Vector2 at(int x, int y) { return Vector2{static_cast<float>(x), static_cast<float>(y)}; }

// The entry's value into textBuffer, "+0 ms" or "80 %"; null for an entry without one.
const char* formatValue(OptionsEntry entry) {
  int length = -1;
  if (entry == OptionsEntry::AudioOffset) {
    length = std::snprintf(game.textBuffer.data(), game.textBuffer.size(), "%+d ms", game.settings.audioOffsetMs);
  } else if (entry == OptionsEntry::MusicVolume) {
    length = std::snprintf(game.textBuffer.data(), game.textBuffer.size(), "%d %%", game.settings.musicVolumePercent);
  }
  return length > 0 ? game.textBuffer.data() : nullptr;
}

void drawEntries() {
  drawMenuPointer(entries[game.optionsSelection], 0);
  drawShadowedText(heading.text, at(heading.x, heading.y), textColor);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const bool isHighlighted = i == game.optionsSelection;
    drawMenuEntry(entries[i], isHighlighted, 0);
    // Each value is formatted into textBuffer and drawn before the next.
    if (const char* value = formatValue(static_cast<OptionsEntry>(i))) {
      drawShadowedText(value, at(valueX, entries[i].y), isHighlighted ? highlightColor : textColor);
    }
  }
  for (const PlacedText& line : {help[game.optionsSelection].first, help[game.optionsSelection].second}) {
    if (*line.text != '\0') {
      drawShadowedText(line.text, at(line.x, line.y), textColor);
    }
  }
}

void saveIfChanged() {
  if (game.settings != game.settingsOnOpen) {
    saveSettings(game.settings);
  }
}

// Back to the title menu with Start highlighted, as closing About does.
void closeOptions() {
  saveIfChanged();
  game.optionsOpen = false;
  game.menuSelection = 0;
  forgetHeldKey();
}

}  // namespace

void openOptions() {
  game.optionsOpen = true;
  game.calibrationPhase = CalibrationPhase::Off;
  game.optionsSelection = 0;
  game.menuSelection = 0;
  game.settingsOnOpen = game.settings;
  forgetHeldKey();
}

void optionsStep(double dt, double now) {
  drawSprite(sheet::panelPicture, 0.0F, sheet::panelPictureY);
  if (game.calibrationPhase != CalibrationPhase::Off) {
    calibrationStep(dt, now);
    return;
  }
  const MenuActions keys = readMenuActions();
  const bool back = actionPressed(Action::Back);
  const OptionsTouch touch = readTouch();
  const std::uint8_t selection = touch.entry.value_or(movedSelection(game.optionsSelection, keys, entryCount));
  if (selection != game.optionsSelection) {
    game.optionsSelection = selection;
    forgetHeldKey();  // a value held on one entry does not carry to the next
  }
  changeValue(valueSteps(now) + touch.steps);
  drawEntries();
  // A choice takes effect after the frame is drawn; the closing key is not
  // seen by the menu, which runs from the next frame on.
  const bool confirm = keys.confirm || touch.choose;
  if (back || (confirm && highlighted() == OptionsEntry::Return)) {
    closeOptions();
  } else if (confirm && highlighted() == OptionsEntry::Calibrate) {
    forgetHeldKey();
    startCalibration(now);
  }
}

void keepOptionsAtShutdown() {
  if (game.optionsOpen) {
    saveIfChanged();
  }
}
