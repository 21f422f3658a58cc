// Loading and unloading of the song, the calibration's click track, the
// sprite sheet, the font, the two text shaders and the canvas; the two files are read from where findAssets finds
// them. A missing or unreadable file leaves raylib's empty value in place and
// the game runs on. A file that loads but would make raylib read or divide
// out of bounds (a sheet too small for the sprite table, a font region raylib
// cannot hold, a song of no frames) is named in one warning and let go, so
// the game runs on as without it.
#include "app/assets.h"

#include <cstdio>

#include "app/asset_paths.h"
#include "drawing/draw_sprite.h"
#include "music/click_track.h"
#include "music/music_sync.h"
#include "platform/shader_language.h"
#include "state/canvas.h"
#include "state/game_state.h"

namespace {

constexpr Color fontKeyColor{255, 0, 255, 255};

bool sameColor(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// raylib works out the position played modulo the song's frame count: a file
// that opens but holds no frames would divide by zero at the first play.
void dropSongWithoutFrames(const char* path) {
  if (game.builtInSong.ctxData == nullptr || game.builtInSong.frameCount > 0) {
    return;
  }
  std::fprintf(stderr, "warning: %s decodes to no frames of sound; the game runs without its music\n", path);
  UnloadMusicStream(game.builtInSong);
  game.builtInSong = Music{};
}

// Whether raylib's LoadFontFromImage can read the font cut from the sheet;
// when not, one warning naming the file and what is wrong.
bool fontReadable(const Image& fontImage, const char* path) {
  Color* pixels = LoadImageColors(fontImage);
  const std::optional<int> glyphs = fontImageGlyphs(pixels, fontImage.width, fontImage.height, fontKeyColor);
  UnloadImageColors(pixels);
  if (!glyphs || (*glyphs > 0 && *glyphs <= fontGlyphLimit)) {
    return true;
  }
  const SpriteRect r = sheet::fontRegion;
  if (*glyphs == 0) {
    std::fprintf(stderr,
                 "warning: the font in %s (%d x %d pixels at %d, %d) makes no glyph; the game runs without its "
                 "pictures\n",
                 path, r.width, r.height, r.x, r.y);
  } else {
    std::fprintf(stderr,
                 "warning: the font in %s (%d x %d pixels at %d, %d) makes %d glyphs, more than the %d a font "
                 "holds; the game runs without its pictures\n",
                 path, r.width, r.height, r.x, r.y, *glyphs, fontGlyphLimit);
  }
  return false;
}

// The sheet and its font region, or neither: a sheet that did not load, is
// smaller than the sprite table reaches (raylib's ImageFromImage copies
// outside it) or whose font raylib cannot read leaves both empty, as a
// missing file does. Nothing is cut from it before its size is known.
void loadSheet(const char* path) {
  game.spriteSheetImage = Image{};
  game.fontImage = Image{};
  Image sheetImage = LoadImage(path);
  if (sheetImage.width == 0 || sheetImage.height == 0) {
    return;
  }
  if (sheetImage.width < sheet::minimumWidth || sheetImage.height < sheet::minimumHeight) {
    std::fprintf(stderr,
                 "warning: %s is %d x %d pixels, too small for the game's pictures (%d x %d); the game runs without "
                 "its pictures\n",
                 path, sheetImage.width, sheetImage.height, sheet::minimumWidth, sheet::minimumHeight);
    UnloadImage(sheetImage);
    return;
  }
  Image fontImage = ImageFromImage(sheetImage, toRectangle(sheet::fontRegion));
  if (!fontReadable(fontImage, path)) {
    UnloadImage(fontImage);
    UnloadImage(sheetImage);
    return;
  }
  game.spriteSheetImage = sheetImage;
  game.fontImage = fontImage;
}

}  // namespace

std::optional<int> fontImageGlyphs(const Color* pixels, int width, int height, Color key) {
  if (pixels == nullptr || width <= 0 || height <= 0) {
    return std::nullopt;
  }
  // raylib reads by index, and where a row is all key colour it reads one
  // pixel on: the next row's first, or one past the last row. Past the end
  // counts as key colour here; whatever raylib finds there, no glyph follows.
  const int count = width * height;
  const auto isKey = [&](int index) { return index >= count || sameColor(pixels[index], key); };
  // The first row holding a pixel that is not the key colour gives the line
  // spacing, its first such pixel the glyph spacing.
  int x = 0;
  int y = 0;
  for (y = 0; y < height; ++y) {
    for (x = 0; x < width; ++x) {
      if (!isKey(y * width + x)) {
        break;
      }
    }
    if (!isKey(y * width + x)) {
      break;
    }
  }
  if (x == 0 || y == 0) {
    return std::nullopt;
  }
  const int glyphSpacing = x;
  const int lineSpacing = y;
  int glyphHeight = 0;
  while (lineSpacing + glyphHeight < height && !isKey((lineSpacing + glyphHeight) * width + glyphSpacing)) {
    ++glyphHeight;
  }
  int glyphs = 0;
  for (int line = 0; lineSpacing + line * (glyphHeight + lineSpacing) < height; ++line) {
    const int row = (lineSpacing + line * (glyphHeight + lineSpacing)) * width;
    int at = glyphSpacing;
    while (at < width && !isKey(row + at)) {
      int glyphWidth = 0;
      while (at + glyphWidth < width && !isKey(row + at + glyphWidth)) {
        ++glyphWidth;
      }
      ++glyphs;
      at += glyphWidth + glyphSpacing;
    }
  }
  return glyphs;
}

void loadAssets() {
  const AssetPaths paths = findAssets();
  game.builtInSong = LoadMusicStream(paths.song.data());
  dropSongWithoutFrames(paths.song.data());
  game.builtInSong.looping = false;
  attachMusicFadeIn(game.builtInSong);
  // Nothing is heard yet: the stream is fed only while a song runs.
  PlayMusicStream(game.builtInSong);
  game.song = game.builtInSong;
  loadClickTrack();
  loadSheet(paths.spriteSheet.data());
  game.spriteSheet = LoadTextureFromImage(game.spriteSheetImage);
  // An empty font image gives raylib's own font, as a missing sheet always has.
  game.pixelFont = LoadFontFromImage(game.fontImage, fontKeyColor, sheet::fontFirstCharacter);
  game.maskShader = LoadShaderFromMemory(nullptr, shadersInGlslEs() ? maskShaderSourceEs : maskShaderSource);
  game.twoToneShader = LoadShaderFromMemory(nullptr, shadersInGlslEs() ? twoToneShaderSourceEs : twoToneShaderSource);
  game.canvas = LoadRenderTexture(static_cast<int>(canvasWidth), static_cast<int>(canvasHeight));
  SetTextureFilter(game.canvas.texture, TEXTURE_FILTER_POINT);
}

// Not the reverse of loading: the images go first, the music last. What matters
// is that every GPU object goes while the window's context still exists and
// the music before the audio device closes; shutdown closes both right after.
void unloadAssets() {
  UnloadImage(game.spriteSheetImage);
  UnloadImage(game.fontImage);
  UnloadFont(game.pixelFont);
  UnloadTexture(game.spriteSheet);
  UnloadShader(game.maskShader);
  UnloadShader(game.twoToneShader);
  UnloadRenderTexture(game.canvas);
  unloadClickTrack();
  detachMusicFadeIn(game.builtInSong);
  UnloadMusicStream(game.builtInSong);
}
