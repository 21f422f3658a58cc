// Loading and unloading the assets: order, arguments, shader texts, filters;
// and files that load but would make raylib crash (a sheet of the wrong
// shape, a font region it cannot hold, a song of no frames), let go with one
// warning so that the game starts and runs as without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/assets.h"
#include "app/game_loop.h"
#include "songs/chart_storage.h"
#include "state/game_state.h"
#include "support/raylib_stub.h"
#include "support/scratch_config.h"

namespace {

// Puts a newline between lines and none after the last, so {"a", "b"} gives "a\nb". The shader
// texts compared with it must therefore end at their closing brace.
std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += (i == 0 ? "" : "\n") + lines[i];
  }
  return text;
}

class AssetsTest : public ::testing::Test {
 protected:
  // Loading is part of the setup, so each test body starts with the load calls already recorded.
  // The reset has to come before it, or calls from an earlier test would be counted too.
  void SetUp() override {
    resetStub();
    game = GameState{};
    loadAssets();
  }
};

TEST_F(AssetsTest, LoadsInOrderWithTheRightArguments) {
  // The whole list is compared, so an extra, missing or moved call fails. Some of the order is
  // forced: the font image is cut from the loaded sheet, and the font is built from that cut.
  EXPECT_EQ(stub.names(), (std::vector<std::string>{"LoadMusicStream", "AttachAudioStreamProcessor", "PlayMusicStream",
                                                    "LoadMusicStreamFromMemory", "LoadImage", "ImageFromImage",
                                                    "LoadTextureFromImage", "LoadFontFromImage", "LoadShaderFromMemory",
                                                    "LoadShaderFromMemory", "LoadRenderTexture", "SetTextureFilter"}));
  EXPECT_EQ(stub.named("LoadMusicStream")[0].text, "asset/song.ogg");
  // raylib's music streams loop by default; a looping song would start over instead of ending.
  EXPECT_FALSE(game.song.looping);
  // Data in memory has no file name, so raylib takes the format from this extension.
  EXPECT_EQ(stub.named("LoadMusicStreamFromMemory")[0].text, ".wav");
  EXPECT_FALSE(game.clickTrack.looping);
  EXPECT_EQ(stub.named("LoadImage")[0].text, "asset/spritesheet.png");
  // The sheet's size, then the rectangle cut from it: x 642, y 79, 114 wide, 55 high. It ends
  // exactly at the sheet's right edge, 642 + 114 = 756.
  EXPECT_EQ(stub.named("ImageFromImage")[0].args, (std::vector<double>{756, 583, 642, 79, 114, 55}));
  EXPECT_EQ(stub.named("LoadTextureFromImage")[0].args[0], 756);
  // The cut image's size, then the key colour that separates the glyphs (255, 0, 255, opaque),
  // then the first character, 32, which is the space. Changing the cut above changes the first two
  // numbers here.
  EXPECT_EQ(stub.named("LoadFontFromImage")[0].args, (std::vector<double>{114, 55, 255, 0, 255, 255, 32}));
  EXPECT_EQ(stub.named("LoadRenderTexture")[0].args[0], 240);
  EXPECT_EQ(stub.named("LoadRenderTexture")[0].args[1], 180);
  // Only the canvas gets point filtering; every other texture keeps raylib's default.
  EXPECT_EQ(stub.named("SetTextureFilter")[0].args,
            (std::vector<double>{double(game.canvas.texture.id), TEXTURE_FILTER_POINT}));
}

TEST_F(AssetsTest, ShadersAreFragmentOnlyWithTheirExactSources) {
  const auto shaders = stub.named("LoadShaderFromMemory");
  // Stops the test here on a wrong count, since both entries are indexed below.
  ASSERT_EQ(shaders.size(), 2U);
  EXPECT_EQ(shaders[0].args[0], 0) << "no vertex source";
  EXPECT_EQ(shaders[1].args[0], 0) << "no vertex source";
  // The part both shaders share, up to reading the texel; each one adds its own final colour.
  const std::vector<std::string> head{"#version 330",
                                      "",
                                      "in vec2 fragTexCoord;",
                                      "in vec4 fragColor;",
                                      "",
                                      "uniform sampler2D texture0;",
                                      "uniform vec4 colDiffuse;",
                                      "",
                                      "out vec4 finalColor;",
                                      "",
                                      "void main() {",
                                      "    vec4 texelColor = texture(texture0, fragTexCoord);"};
  auto mask = head;
  // Colour comes from the draw tint and the texture gives just its alpha: an opaque tint over a
  // texel of alpha 0.5 comes out at alpha 0.5, whatever the texel's colour.
  mask.insert(mask.end(), {"    finalColor = vec4(fragColor.rgb, fragColor.a * texelColor.a);", "}"});
  auto twoTone = head;
  // Red in the texture picks the tint mixed a fifth of the way to white, green picks the plain
  // tint. For a tint channel of 0.5, full red gives 0.5 * 0.8 + 0.2 = 0.6 and full green gives
  // 0.5.
  twoTone.insert(twoTone.end(), {"    finalColor =",
                                 "        texelColor.r * vec4(mix(fragColor.rgb, vec3(1.0f), 0.2f), fragColor.a) +",
                                 "        texelColor.g * fragColor;", "}"});
  EXPECT_EQ(shaders[0].text, joinLines(mask));
  EXPECT_EQ(shaders[1].text, joinLines(twoTone));
  // Ties each id to the source loaded under it, so storing the two shaders the wrong way round
  // fails.
  EXPECT_EQ(game.maskShader.id, shaders[0].args[1]);
  EXPECT_EQ(game.twoToneShader.id, shaders[1].args[1]);
}

TEST_F(AssetsTest, UnloadsImagesFontTextureShadersCanvasThenClickAndSong) {
  // Drops the load calls recorded by SetUp, so that the indices below count from the first unload.
  stub.calls.clear();
  unloadAssets();
  EXPECT_EQ(stub.names(),
            (std::vector<std::string>{"UnloadImage", "UnloadImage", "UnloadFont", "UnloadTexture", "UnloadShader",
                                      "UnloadShader", "UnloadRenderTexture", "UnloadMusicStream",
                                      "DetachAudioStreamProcessor", "UnloadMusicStream"}));
  // Streams are told apart by their frame counts. Index 8 between them is the detach, which comes
  // before the song's stream is freed because the processor is attached to that stream.
  EXPECT_EQ(stub.calls[7].args[0], 374850) << "the click track, then the song";
  EXPECT_EQ(stub.calls[9].args[0], 4800000);
  // The two UnloadImage calls look alike by name; the recorded sizes tell which image went first.
  EXPECT_EQ(stub.calls[0].args, (std::vector<double>{756, 583})) << "the sheet image first";
  EXPECT_EQ(stub.calls[1].args, (std::vector<double>{114, 55})) << "then the font image";
  EXPECT_EQ(stub.calls[4].args[0], game.maskShader.id);
  EXPECT_EQ(stub.calls[5].args[0], game.twoToneShader.id);
}

}  // namespace

// The browser build's WebGL 2 takes the same two shaders in GLSL ES 3.00: only
// the version line differs (the ES one, with full float precision), so the
// arithmetic is the desktop's, line for line.
TEST(WebShaders, DifferFromTheDesktopOnesOnlyInTheirVersionLine) {
  const std::string desktopHead = "#version 330\n";
  // GLSL ES gives fragment shaders no default float precision, so the second line is needed, and
  // #version has to come before it.
  const std::string webHead = "#version 300 es\nprecision highp float;\n";
  const std::pair<std::string, std::string> pairs[] = {{maskShaderSource, maskShaderSourceEs},
                                                       {twoToneShaderSource, twoToneShaderSourceEs}};
  for (const auto& [desktop, web] : pairs) {
    // Both heads must match before the cut below, which removes them by length: one line from the
    // desktop text, two from the web text.
    ASSERT_TRUE(desktop.starts_with(desktopHead)) << desktop;
    ASSERT_TRUE(web.starts_with(webHead)) << web;
    EXPECT_EQ(web.substr(webHead.size()), desktop.substr(desktopHead.size()));
  }
}

namespace {

// The game started as a player starts it, with the stand-in's files as a case
// sets them: `frames` frames a tenth of a second apart, Enter pressed in the
// second when `start` (the slide into play takes 0.55 s), then the window closed.
struct StartUp {
  int status;
  std::string standardError;
};

StartUp runTheGame(int frames, bool start) {
  const ScratchConfig config;
  chartAllocator = std::calloc;
  int checks = 0;
  stub.windowShouldClose = [&] {
    ++checks;
    stub.time = 0.1 * checks;
    stub.keysPressed.clear();
    if (start && checks == 2) {
      stub.keysPressed = {KEY_ENTER};
    }
    return checks > frames;
  };
  testing::internal::CaptureStderr();
  const int status = runGame();
  return {status, testing::internal::GetCapturedStderr()};
}

std::size_t unloadsOf(int width, int height) {
  std::size_t n = 0;
  for (const StubCall& c : stub.named("UnloadImage")) {
    n += c.args == std::vector<double>{double(width), double(height)} ? 1 : 0;
  }
  return n;
}

// What the game made of the sheet: all of it, or nothing, as of a missing file.
void expectSheetUsed(bool used, int width, int height) {
  const std::vector<double> sheetSize =
      used ? std::vector<double>{double(width), double(height)} : std::vector<double>{0, 0};
  const std::vector<double> fontSize = used ? std::vector<double>{114, 55} : std::vector<double>{0, 0};
  ASSERT_EQ(stub.count("LoadTextureFromImage"), 1U);
  ASSERT_EQ(stub.count("LoadFontFromImage"), 1U);
  const std::vector<double> texture = stub.named("LoadTextureFromImage")[0].args;
  EXPECT_EQ((std::vector<double>{texture[0], texture[1]}), sheetSize) << "the sheet's texture";
  const std::vector<double> font = stub.named("LoadFontFromImage")[0].args;
  EXPECT_EQ((std::vector<double>{font[0], font[1]}), fontSize) << "the image the font is read from";
  EXPECT_EQ(stub.count("SetWindowIcon"), used ? 1U : 0U);
}

struct SheetShape {
  const char* name;
  int width;
  int height;
  const char* warning;  // empty: the sheet serves, or (0 x 0) did not load and is missing as before
};

std::string shapeName(const ::testing::TestParamInfo<SheetShape>& info) { return info.param.name; }

class SheetShapes : public ::testing::TestWithParam<SheetShape> {
 protected:
  void SetUp() override {
    resetStub();
    game = GameState{};
  }
};

TEST_P(SheetShapes, AreCheckedBeforeAnythingIsCutAndATooSmallOneIsLetGoWithOneWarning) {
  const SheetShape& c = GetParam();
  stub.imageWidth = c.width;
  stub.imageHeight = c.height;
  const StartUp run = runTheGame(3, false);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(stub.crashes, std::vector<std::string>{});
  EXPECT_EQ(run.standardError, c.warning);
  const bool loaded = c.width > 0 && c.height > 0;
  expectSheetUsed(loaded && std::string(c.warning).empty(), c.width, c.height);
  if (loaded) {
    EXPECT_EQ(unloadsOf(c.width, c.height), 1U) << "the sheet is given back once, used or not";
  }
  // The title draws its text all the same, in raylib's own font when the sheet was let go.
  EXPECT_GT(stub.count("DrawTextEx"), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SheetShapes,
    ::testing::Values(
        SheetShape{"TooNarrow", 755, 583,
                   "warning: asset/spritesheet.png is 755 x 583 pixels, too small for the game's pictures (756 x "
                   "583); the game runs without its pictures\n"},
        SheetShape{"TooShort", 756, 582,
                   "warning: asset/spritesheet.png is 756 x 582 pixels, too small for the game's pictures (756 x "
                   "583); the game runs without its pictures\n"},
        SheetShape{"OneRowOf100000", 100000, 1,
                   "warning: asset/spritesheet.png is 100000 x 1 pixels, too small for the game's pictures (756 x "
                   "583); the game runs without its pictures\n"},
        SheetShape{"OneColumnOf100000", 1, 100000,
                   "warning: asset/spritesheet.png is 1 x 100000 pixels, too small for the game's pictures (756 x "
                   "583); the game runs without its pictures\n"},
        SheetShape{"ExactlyWhatTheSpritesNeed", 756, 583, ""}, SheetShape{"Larger", 2048, 1024, ""},
        SheetShape{"LargerOneWay", 5000, 583, ""}, SheetShape{"DidNotLoad", 0, 0, ""}),
    shapeName);

// A font region of `glyphs` glyphs of one pixel each on the key colour, a
// pixel apart in lines a pixel apart: 57 to a line, 27 lines, filled line by line.
void writeGlyphGrid(int glyphs, int width, int height, std::uint8_t* rgba) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool ink = x % 2 == 1 && y % 2 == 1 && y < 54 && ((y - 1) / 2) * 57 + (x - 1) / 2 < glyphs;
      std::uint8_t* p = rgba + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
      p[0] = 255;
      p[1] = ink ? 255 : 0;
      p[2] = 255;
      p[3] = 255;
    }
  }
}

// Two rows all key colour, then ink opening the third: raylib reads one pixel
// past the second row, takes the whole width for the glyphs' spacing and
// cuts none, then reads the first of them.
constexpr int inkOpeningTheThirdRow = -2;

struct FontRegion {
  const char* name;
  int glyphs;  // of the grid; -1: blank, not opening with the key colour (raylib's own font); or the one above
  const char* warning;
};

std::string regionName(const ::testing::TestParamInfo<FontRegion>& info) { return info.param.name; }

class FontRegions : public ::testing::TestWithParam<FontRegion> {
 protected:
  void SetUp() override {
    resetStub();
    game = GameState{};
  }
};

TEST_P(FontRegions, OneRaylibCannotHoldIsNeverGivenItAndTheSheetIsLetGoWithOneWarning) {
  const FontRegion& c = GetParam();
  stub.imageColors = [&](int width, int height, std::uint8_t* rgba) {
    ASSERT_EQ(width, 114);
    ASSERT_EQ(height, 55);
    if (c.glyphs >= 0 || c.glyphs == inkOpeningTheThirdRow) {
      writeGlyphGrid(std::max(c.glyphs, 0), width, height, rgba);
    }
    if (c.glyphs == inkOpeningTheThirdRow) {
      rgba[std::size_t(2 * width) * 4 + 1] = 255;  // (0, 2) white
    }
  };
  const StartUp run = runTheGame(3, false);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(stub.crashes, std::vector<std::string>{});
  EXPECT_EQ(run.standardError, c.warning);
  expectSheetUsed(std::string(c.warning).empty(), 756, 583);
  EXPECT_EQ(unloadsOf(756, 583), 1U) << "the sheet";
  EXPECT_EQ(unloadsOf(114, 55), 1U) << "the font region cut from it";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FontRegions,
    ::testing::Values(FontRegion{"OneGlyph", 1, ""}, FontRegion{"ALine", 57, ""},
                      FontRegion{"AsManyAsAFontHolds", 256, ""},
                      FontRegion{"OneMoreThanAFontHolds", 257,
                                 "warning: the font in asset/spritesheet.png (114 x 55 pixels at 642, 79) makes 257 "
                                 "glyphs, more than the 256 a font holds; the game runs without its pictures\n"},
                      FontRegion{"AGlyphInEveryCell", 1539,
                                 "warning: the font in asset/spritesheet.png (114 x 55 pixels at 642, 79) makes 1539 "
                                 "glyphs, more than the 256 a font holds; the game runs without its pictures\n"},
                      FontRegion{"AllKeyColour", 0,
                                 "warning: the font in asset/spritesheet.png (114 x 55 pixels at 642, 79) makes no "
                                 "glyph; the game runs without its pictures\n"},
                      FontRegion{"InkOpeningTheThirdRow", inkOpeningTheThirdRow,
                                 "warning: the font in asset/spritesheet.png (114 x 55 pixels at 642, 79) makes no "
                                 "glyph; the game runs without its pictures\n"},
                      FontRegion{"NotFramedInKeyColour", -1, ""}),
    regionName);

struct SongCase {
  const char* name;
  unsigned frames;
  bool noAudioDevice;
  const char* warning;
};

std::string songName(const ::testing::TestParamInfo<SongCase>& info) { return info.param.name; }

class SongFrames : public ::testing::TestWithParam<SongCase> {
 protected:
  void SetUp() override {
    resetStub();
    game = GameState{};
  }
};

TEST_P(SongFrames, ASongOfNoFramesIsLetGoWithOneWarningAndPlayRunsWithoutIt) {
  const SongCase& c = GetParam();
  stub.musicFileFrames = c.frames;
  stub.noAudioDevice = c.noAudioDevice;
  const StartUp run = runTheGame(25, true);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(game.screen, ScreenId::Play) << "the play began";
  EXPECT_EQ(stub.crashes, std::vector<std::string>{});
  EXPECT_EQ(run.standardError, c.warning);
  const auto names = stub.names();
  const auto loaded = std::find(names.begin(), names.end(), "LoadMusicStream");
  ASSERT_NE(loaded, names.end());
  const bool letGo = !std::string(c.warning).empty();
  EXPECT_EQ(*(loaded + 1) == "UnloadMusicStream", letGo) << "the empty file is given back at once";
  EXPECT_EQ(stub.count("UnloadMusicStream"), letGo ? 3U : 2U) << "and the song and click once more at shutdown";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SongFrames,
    ::testing::Values(SongCase{"NoFrames", 0, false,
                               "warning: asset/song.ogg decodes to no frames of sound; the game runs without its "
                               "music\n"},
                      SongCase{"NoFramesAndNoAudioDevice", 0, true,
                               "warning: asset/song.ogg decodes to no frames of sound; the game runs without its "
                               "music\n"},
                      SongCase{"OneFrame", 1, false, ""}, SongCase{"TheWholeSong", 4800000, false, ""}),
    songName);

}  // namespace
