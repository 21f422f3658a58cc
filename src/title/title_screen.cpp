// The title menu: reading the actions and touches, drawing picture, pointer, entries, version
// label and the Options key's hint, and acting on a choice once the frame is drawn.
#include "title/title_screen.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <string_view>

#include "drawing/draw_sprite.h"
#include "drawing/menu_list.h"
#include "drawing/text.h"
#include "flow/screen_flow.h"
#include "input/menu_actions.h"
#include "state/game_state.h"
#include "state/sprite_sheet.h"
#include "title/about_panel.h"
#include "title/enter_play.h"
#include "title/options_panel.h"
#include "title/song_select.h"

namespace {

enum class MenuEntry : std::uint8_t { Start = 0, About = 1, Quit = 2 };

// Each entry's place when it is not highlighted.
constexpr std::array<PlacedText, 3> entries{{
    {"Start", 105, 122},
    {"About", 104, 132},
    {"Quit", 109, 142},
}};
constexpr auto entryCount = static_cast<std::uint8_t>(entries.size());

constexpr int pictureY = -8;  // the picture hangs above the canvas
constexpr int versionX = 12;
constexpr int versionY = 161;
constexpr std::string_view versionPrefix = "Version ";
constexpr const char* versionFallback = "Version ?";
// The Options key's hint ends 12 pixels from the right edge, as the version
// label starts 12 from the left, on the label's line.
constexpr const char* optionsHint = "O: Options";
constexpr int optionsHintRight = 228;
// Where a finger opens Options: the label's corner, the right half of the
// canvas from just above the label's line down to the bottom edge.
constexpr Rectangle optionsHintArea{120.0F, 155.0F, 120.0F, 25.0F};
// A finger chooses an entry anywhere in its row, one entry's spacing tall.
constexpr int entryRowHeight = 10;

void drawMenu(std::int16_t titleOffset) {
  drawMenuPointer(entries[game.menuSelection], titleOffset);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    drawMenuEntry(entries[i], i == game.menuSelection, titleOffset);
  }
}

// "Version " and the number, zero-terminated, into textBuffer.
const char* formatVersionLabel() {
  char* const first = game.textBuffer.data();
  char* const last = first + game.textBuffer.size() - 1;  // room for the zero byte
  char* const digits = std::copy(versionPrefix.begin(), versionPrefix.end(), first);
  const auto [end, error] = std::to_chars(digits, last, gameVersion);
  if (error != std::errc{}) {
    return versionFallback;
  }
  *end = '\0';
  return first;
}

void drawVersionLabel(std::int16_t titleOffset) {
  drawShadowedText(formatVersionLabel(), Vector2{static_cast<float>(versionX), slideY(versionY, titleOffset)},
                   textColor);
}

void drawOptionsHint(std::int16_t titleOffset) {
  const Vector2 size = MeasureTextEx(game.pixelFont, optionsHint, fontSize, fontSpacing);
  const int x = optionsHintRight - static_cast<int>(size.x);
  drawShadowedText(optionsHint, Vector2{static_cast<float>(x), slideY(versionY, titleOffset)}, textColor);
}

void actOnChoice(double now) {
  switch (static_cast<MenuEntry>(game.menuSelection)) {
    case MenuEntry::Start:
      if (openSongSelect()) {
        break;
      }
      // The song starts only when the slide is over.
      game.enterPlayStartTime = now;
      setScreen(now, ScreenId::EnterPlay);
      break;
    case MenuEntry::About:
      game.aboutOpen = true;
      game.menuSelection = 0;
      break;
    case MenuEntry::Quit:
      game.quitRequested = true;
      break;
  }
}

}  // namespace

void titleStep(double now, std::int16_t titleOffset, ScreenId screenAtStart) {
  drawSprite(sheet::titlePicture, 0.0F, slideY(pictureY, titleOffset));
  MenuActions keys{false, false, false};
  bool options = false;
  if (screenAtStart == ScreenId::Title) {
    keys = readMenuActions();
    options = actionPressed(Action::Options) || actionPressed(Action::Back) || touchedIn(optionsHintArea);
    game.menuSelection = movedSelection(game.menuSelection, keys, entryCount);
    // A touched entry is highlighted and chosen at once.
    if (const auto touched = touchedEntry(entries, entryRowHeight, titleOffset)) {
      game.menuSelection = *touched;
      keys.confirm = true;
    }
  }
  drawMenu(titleOffset);
  drawVersionLabel(titleOffset);
  drawOptionsHint(titleOffset);
  // A choice shows from the next frame on: this one is still an ordinary menu
  // frame. A chosen entry goes before the Options key pressed with it.
  if (keys.confirm) {
    actOnChoice(now);
  } else if (options) {
    openOptions();
  }
}

void titleSide(double dt, double now) {
  // The slide may switch to Play during this frame; keys go by the screen it began with.
  const ScreenId screenAtStart = game.screen;
  if (screenAtStart == ScreenId::Title && game.aboutOpen) {
    aboutStep();
    return;
  }
  if (screenAtStart == ScreenId::Title && game.selectOpen) {
    songSelectStep(now);
    return;
  }
  if (screenAtStart == ScreenId::Title && game.optionsOpen) {
    optionsStep(dt, now);
    return;
  }
  // Taken away during the slide: the play opens paused.
  if (screenAtStart == ScreenId::EnterPlay && game.playerAway) {
    game.pauseOnPlayStart = true;
  }
  const std::int16_t titleOffset = screenAtStart == ScreenId::EnterPlay ? enterPlayStep(now) : std::int16_t{0};
  titleStep(now, titleOffset, screenAtStart);
}
