// The pause: when it opens, its panel and choices, and the count that puts
// the song back on its clock where it stood.
#include "play/pause.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "drawing/draw_sprite.h"
#include "drawing/menu_list.h"
#include "drawing/text.h"
#include "flow/screen_flow.h"
#include "input/menu_actions.h"
#include "music/music_sync.h"
#include "play/character.h"
#include "play/play_flow.h"
#include "play/playfield.h"
#include "state/game_state.h"
#include "state/sprite_sheet.h"

namespace {

enum class PauseEntry : std::uint8_t { Resume = 0, Retry = 1, Quit = 2 };

// Centred by the font's widths, as the title's menu is.
constexpr PlacedText heading{"Paused", 100, 52};
constexpr std::array<PlacedText, 3> entries{{
    {"Resume", 98, 80},
    {"Retry", 104, 92},
    {"Quit", 109, 104},
}};
constexpr auto entryCount = static_cast<std::uint8_t>(entries.size());
constexpr int entryRowHeight = 12;
// The count's digits, each 6 pixels wide, centred on the canvas.
constexpr std::array<const char*, 3> countTexts{"3", "2", "1"};
// Above the playfield, clear of the grade pop-up and the flying notes.
constexpr Vector2 countPlace{117.0F, 40.0F};
constexpr Vector2 markPlace{223.0F, 8.0F};
constexpr const char* markText = "||";

double pausedSongTime() { return game.pausedAt - game.songStartTime; }

// The playfield as it stood at the pause: drawn at one song time, it does not move.
void drawFrozenPlay() {
  const double t = pausedSongTime();
  drawCharacter(t);
  drawNotes(t);
  drawPopup(t);
}

void drawPauseMark() {
  if (game.touchScreen) {
    drawShadowedText(markText, markPlace, textColor);
  }
}

// Stops the song at the frame played last, `at`: what that frame did stands,
// and this frame's presses are not read.
void openPause(double at) {
  game.pausePhase = PausePhase::Paused;
  game.pauseSelection = static_cast<std::uint8_t>(PauseEntry::Resume);
  game.pausedAt = at;
  PauseMusicStream(game.song);
}

// Asked in this order, each only if the one before did not ask: the player
// taken away, the pause mark touched (the touch taken from the lanes), the
// Pause action.
bool pauseAsked() {
  const bool atStart = game.pauseOnPlayStart;
  game.pauseOnPlayStart = false;
  return atStart || game.playerAway || (game.touchScreen && takeTouchesIn(pauseMarkArea)) ||
         actionPressed(Action::Pause);
}

void drawPanel() {
  drawSprite(sheet::panelPicture, 0.0F, sheet::panelPictureY);
  drawShadowedText(heading.text, Vector2{static_cast<float>(heading.x), static_cast<float>(heading.y)}, textColor);
}

void drawEntries() {
  drawMenuPointer(entries[game.pauseSelection], 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    drawMenuEntry(entries[i], i == game.pauseSelection, 0);
  }
}

void retry(double now) {
  switchScreen(now, ScreenId::Play, false);  // stopped and rewound
  switchScreen(now, ScreenId::Play, true);
}

void panelStep(double now) {
  drawPanel();
  const MenuActions keys = readMenuActions();
  const bool resume = actionPressed(Action::Resume);
  const std::optional<std::uint8_t> touched = touchedEntry(entries, entryRowHeight, 0);
  game.pauseSelection = touched.value_or(movedSelection(game.pauseSelection, keys, entryCount));
  drawEntries();
  // A choice takes effect after the frame is drawn.
  const bool confirm = keys.confirm || touched.has_value();
  const auto chosen = static_cast<PauseEntry>(game.pauseSelection);
  if (resume || (confirm && chosen == PauseEntry::Resume)) {
    game.pausePhase = PausePhase::LeadIn;
    game.leadInStartTime = now;
  } else if (confirm && chosen == PauseEntry::Retry) {
    retry(now);
  } else if (confirm && chosen == PauseEntry::Quit) {
    switchScreen(now, ScreenId::Title, false);
  }
}

// The song goes on from where it stood: its clock moved on by the pause, and
// the music started there as a play starts it, heard on the clock from its
// first sound. This frame still shows the count; the next one plays.
void goOn(double now) {
  const double t = pausedSongTime();
  game.songStartTime = now - t;
  game.pausePhase = PausePhase::Playing;
  // Played again from there (startMusicOnClock plays it), not before.
  startMusicOnClock(game.song, now, t);
}

void leadInStep(double now) {
  // Taken away again, or paused again, during the count: back to the panel.
  if (game.playerAway || actionPressed(Action::Pause)) {
    game.pausePhase = PausePhase::Paused;
    game.pauseSelection = static_cast<std::uint8_t>(PauseEntry::Resume);
    drawPanel();
    drawEntries();
    return;
  }
  const double elapsed = now - game.leadInStartTime;
  const auto step = static_cast<std::size_t>(elapsed / (leadInDuration / countTexts.size()));
  drawShadowedText(countTexts[std::min(step, countTexts.size() - 1)], countPlace, textColor);
  if (elapsed >= leadInDuration) {
    goOn(now);
  }
}

}  // namespace

void songStep(double dt, double now) {
  if (game.pausePhase == PausePhase::Playing && pauseAsked()) {
    openPause(now - dt);
    drawFrozenPlay();
    drawPanel();
    drawEntries();  // the key that opened the panel is not seen by it
    return;
  }
  switch (game.pausePhase) {
    case PausePhase::Playing:
      playFrame(dt, now);
      break;
    case PausePhase::Paused:
      drawFrozenPlay();
      panelStep(now);
      return;
    case PausePhase::LeadIn:
      drawFrozenPlay();
      leadInStep(now);
      return;
  }
  // Not over the results' first frame, when the song has just ended.
  if (game.screen == ScreenId::Play) {
    drawPauseMark();
  }
}
