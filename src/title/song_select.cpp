// The song select: the list and its scrolling, the hint lines, the keys,
// buttons and touches, and choosing a song, which slides into play as Start does.
#include "title/song_select.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "drawing/draw_sprite.h"
#include "drawing/menu_list.h"
#include "drawing/text.h"
#include "flow/chosen_song.h"
#include "flow/screen_flow.h"
#include "input/menu_actions.h"
#include "records/play_records.h"
#include "songs/song_library.h"
#include "state/game_state.h"
#include "state/sprite_sheet.h"

namespace {

constexpr const char* heading = "Songs";
constexpr int headingY = 12;
// The rows: each title starts at rowX, the pointer left of the highlighted one.
constexpr int rowX = 36;
constexpr int firstRowY = 26;
constexpr int rowSpacing = 11;
constexpr std::uint16_t visibleRows = 8;
constexpr float rowTextWidth = 188.0F;  // to the paper's right margin
// The highlighted song's lines, centred under the list.
constexpr int hintY = 118;
constexpr int hintSpacing = 12;
constexpr std::size_t hintLines = 3;
constexpr float hintWidth = 208.0F;
constexpr const char* ellipsis = "...";
constexpr int secondsPerMinute = 60;

static_assert(maxLibraryFolders + 1 <= UINT16_MAX, "the rows are counted in 16 bits");
std::uint16_t songCount() { return static_cast<std::uint16_t>(game.songs.size()); }

const SongEntry& highlighted() { return game.songs[game.songSelection]; }

float widthOf(const char* text) { return MeasureTextEx(game.pixelFont, text, fontSize, fontSpacing).x; }

// A UTF-8 text's first bytes that end on a whole character.
std::size_t wholeCharacters(std::string_view text, std::size_t bytes) {
  bytes = std::min(bytes, text.size());
  while (bytes > 0 && bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0U) == 0x80U) {
    --bytes;
  }
  return bytes;
}

// `text` into textBuffer, cut with "..." where it would pass `width` pixels.
const char* fitted(std::string_view text, float width) {
  char* const buffer = game.textBuffer.data();
  const std::size_t room = game.textBuffer.size() - std::strlen(ellipsis) - 1;
  std::size_t length = wholeCharacters(text, room);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  if (length == text.size() && widthOf(buffer) <= width) {
    return buffer;
  }
  while (length > 0) {
    length = wholeCharacters(text, length - 1);
    std::memcpy(buffer + length, ellipsis, std::strlen(ellipsis) + 1);
    if (widthOf(buffer) <= width) {
      break;
    }
  }
  return buffer;
}

void drawCentred(const char* text, int y, Color color) {
  drawShadowedText(text, Vector2{static_cast<float>(centredX(static_cast<int>(widthOf(text)))), static_cast<float>(y)},
                   color);
}

int rowY(std::uint16_t row) { return firstRowY + (row - game.songScroll) * rowSpacing; }

void drawRows() {
  const auto last = static_cast<std::uint16_t>(std::min<int>(game.songScroll + visibleRows, songCount()));
  for (std::uint16_t row = game.songScroll; row < last; ++row) {
    const SongEntry& song = game.songs[row];
    const bool isHighlighted = row == game.songSelection;
    const PlacedText placed{fitted(song.title, rowTextWidth), rowX, rowY(row)};
    if (isHighlighted) {
      drawMenuPointer(placed, 0);
    }
    if (song.playable()) {
      drawMenuEntry(placed, isHighlighted, 0);
    } else {
      drawShadowedText(placed.text, Vector2{static_cast<float>(rowX), static_cast<float>(placed.y)}, greyedColor);
    }
  }
}

bool fits(std::string_view text) { return widthOf(fitted(text, 1e9F)) <= hintWidth; }

// How much of `text` one hint line holds: up to the last space that fits, or,
// for a word too long for the line, whole characters.
std::size_t lineBreak(std::string_view text) {
  if (fits(text)) {
    return text.size();
  }
  std::size_t lastSpace = 0;
  for (std::size_t at = text.find(' '); at != std::string_view::npos && fits(text.substr(0, at));
       at = text.find(' ', at + 1)) {
    lastSpace = at;
  }
  if (lastSpace > 0) {
    return lastSpace;
  }
  std::size_t bytes = text.size();
  while (bytes > 1 && !fits(text.substr(0, bytes))) {
    bytes = wholeCharacters(text, bytes - 1);
  }
  return bytes;
}

// A refused folder's reason over the hint lines, broken between words; the
// last line is cut with "..." if it must be.
void drawReason(std::string_view reason) {
  for (std::size_t line = 0; line < hintLines && !reason.empty(); ++line) {
    const std::size_t take = line + 1 == hintLines ? reason.size() : lineBreak(reason);
    drawCentred(fitted(reason.substr(0, take), hintWidth), hintY + static_cast<int>(line) * hintSpacing, textColor);
    reason.remove_prefix(take);
    while (reason.starts_with(' ')) {
      reason.remove_prefix(1);
    }
  }
}

void drawFacts(const SongEntry& song) {
  if (!song.artist.empty()) {
    drawCentred(fitted(song.artist, hintWidth), hintY, textColor);
  }
  const auto seconds = static_cast<long>(song.audioLength);
  std::snprintf(game.textBuffer.data(), game.textBuffer.size(), "%ld:%02ld   %u notes", seconds / secondsPerMinute,
                seconds % secondsPerMinute, song.noteCount);
  drawCentred(game.textBuffer.data(), hintY + hintSpacing, textColor);
  if (song.bestKnown) {
    std::snprintf(game.textBuffer.data(), game.textBuffer.size(), "Best: %u %u %u %u", song.bestCounts[0],
                  song.bestCounts[1], song.bestCounts[2], song.bestCounts[3]);
  } else {
    std::snprintf(game.textBuffer.data(), game.textBuffer.size(), "No play yet");
  }
  drawCentred(game.textBuffer.data(), hintY + 2 * hintSpacing, textColor);
}

void drawSelect() {
  drawSprite(sheet::panelPicture, 0.0F, sheet::panelPictureY);
  drawCentred(heading, headingY, textColor);
  drawRows();
  if (highlighted().playable()) {
    drawFacts(highlighted());
  } else {
    drawReason(highlighted().refusal);
  }
}

// The highlight after up or down, wrapping at the ends, and the rows scrolled to show it.
void moveHighlight(const MenuActions& keys) {
  const std::uint16_t count = songCount();
  if (keys.up != keys.down) {
    game.songSelection = static_cast<std::uint16_t>((game.songSelection + (keys.up ? count - 1 : 1)) % count);
  }
  if (game.songSelection < game.songScroll) {
    game.songScroll = game.songSelection;
  } else if (game.songSelection >= game.songScroll + visibleRows) {
    game.songScroll = static_cast<std::uint16_t>(game.songSelection - visibleRows + 1);
  }
}

// The row a touch went down on; a touch on the highlighted row plays it.
std::optional<std::uint16_t> touchedRow() {
  const auto last = static_cast<std::uint16_t>(std::min<int>(game.songScroll + visibleRows, songCount()));
  for (std::uint16_t row = game.songScroll; row < last; ++row) {
    if (touchedIn(entryRow(PlacedText{"", rowX, rowY(row)}, rowSpacing, 0))) {
      return row;
    }
  }
  return std::nullopt;
}

// Each song's best play, read once as the select opens.
void addBests() {
  const std::vector<SongBest> bests = bestOfEachSong();
  for (SongEntry& song : game.songs) {
    if (const SongBest* best = findSongBest(bests, song.folder)) {
      song.bestKnown = true;
      song.bestCounts = {best->play.perfect, best->play.good, best->play.bad, best->play.miss};
    }
  }
}

void closeSelect() {
  game.selectOpen = false;
  game.menuSelection = 0;
}

// The highlighted song chosen: into play with the title's slide, or, when its
// folder changed since the list was read and it can no longer be played,
// greyed with its reason.
void chooseHighlighted(double now) {
  SongEntry& song = game.songs[game.songSelection];
  if (!song.playable()) {
    return;
  }
  if (song.builtIn()) {
    chooseBuiltInSong();
  } else if (std::string refusal; !chooseOwnSong(song.folder, refusal)) {
    song.refusal = std::move(refusal);
    return;
  }
  closeSelect();
  game.enterPlayStartTime = now;
  setScreen(now, ScreenId::EnterPlay);
}

}  // namespace

bool openSongSelect() {
  game.songs = readSongLibrary();
  if (game.songs.empty()) {
    chooseBuiltInSong();
    return false;
  }
  addBests();
  const auto last = std::find_if(game.songs.begin(), game.songs.end(),
                                 [](const SongEntry& song) { return song.folder == game.songFolder; });
  game.songSelection = last == game.songs.end() ? 0 : static_cast<std::uint16_t>(last - game.songs.begin());
  game.songScroll = 0;
  moveHighlight(MenuActions{false, false, false});
  game.selectOpen = true;
  return true;
}

void songSelectStep(double now) {
  MenuActions keys = readMenuActions();
  const bool back = actionPressed(Action::Back);
  if (const std::optional<std::uint16_t> row = touchedRow()) {
    keys.confirm = *row == game.songSelection;
    game.songSelection = *row;
  }
  moveHighlight(keys.confirm ? MenuActions{false, false, false} : keys);
  drawSelect();
  if (keys.confirm) {
    chooseHighlighted(now);
  } else if (back) {
    closeSelect();
  }
}
