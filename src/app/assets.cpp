// Loading and unloading of the song, the calibration's click track, the
// sprite sheet, the font, the two text shaders and the canvas; the two files are read from where findAssets finds
// them. Load results are not examined: a missing file leaves raylib's empty
// value in place and the game runs on.
#include "app/assets.h"

#include "app/asset_paths.h"
#include "drawing/draw_sprite.h"
#include "music/click_track.h"
#include "music/music_sync.h"
#include "platform/shader_language.h"
#include "state/canvas.h"
#include "state/game_state.h"

namespace {
constexpr Color fontKeyColor{255, 0, 255, 255};
}  // namespace

void loadAssets() {
  const AssetPaths paths = findAssets();
  game.song = LoadMusicStream(paths.song.data());
  game.song.looping = false;
  attachMusicFadeIn();
  // Nothing is heard yet: the stream is fed only while a song runs.
  PlayMusicStream(game.song);
  loadClickTrack();
  game.spriteSheetImage = LoadImage(paths.spriteSheet.data());
  game.fontImage = ImageFromImage(game.spriteSheetImage, toRectangle(sheet::fontRegion));
  game.spriteSheet = LoadTextureFromImage(game.spriteSheetImage);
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
  detachMusicFadeIn();
  UnloadMusicStream(game.song);
}
