// Loading and unloading the assets: order, arguments, shader texts, filters.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/assets.h"
#include "state/game_state.h"
#include "support/raylib_stub.h"

namespace {

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += (i == 0 ? "" : "\n") + lines[i];
  }
  return text;
}

class AssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStub();
    game = GameState{};
    loadAssets();
  }
};

TEST_F(AssetsTest, LoadsInOrderWithTheRightArguments) {
  EXPECT_EQ(stub.names(), (std::vector<std::string>{"LoadMusicStream", "AttachAudioStreamProcessor", "PlayMusicStream",
                                                    "LoadMusicStreamFromMemory", "LoadImage", "ImageFromImage",
                                                    "LoadTextureFromImage", "LoadFontFromImage", "LoadShaderFromMemory",
                                                    "LoadShaderFromMemory", "LoadRenderTexture", "SetTextureFilter"}));
  EXPECT_EQ(stub.named("LoadMusicStream")[0].text, "asset/song.ogg");
  EXPECT_FALSE(game.song.looping);
  EXPECT_EQ(stub.named("LoadMusicStreamFromMemory")[0].text, ".wav");
  EXPECT_FALSE(game.clickTrack.looping);
  EXPECT_EQ(stub.named("LoadImage")[0].text, "asset/spritesheet.png");
  EXPECT_EQ(stub.named("ImageFromImage")[0].args, (std::vector<double>{756, 583, 642, 79, 114, 55}));
  EXPECT_EQ(stub.named("LoadTextureFromImage")[0].args[0], 756);
  EXPECT_EQ(stub.named("LoadFontFromImage")[0].args, (std::vector<double>{114, 55, 255, 0, 255, 255, 32}));
  EXPECT_EQ(stub.named("LoadRenderTexture")[0].args[0], 240);
  EXPECT_EQ(stub.named("LoadRenderTexture")[0].args[1], 180);
  // Only the canvas gets point filtering; every other texture keeps raylib's default.
  EXPECT_EQ(stub.named("SetTextureFilter")[0].args,
            (std::vector<double>{double(game.canvas.texture.id), TEXTURE_FILTER_POINT}));
}

TEST_F(AssetsTest, ShadersAreFragmentOnlyWithTheirExactSources) {
  const auto shaders = stub.named("LoadShaderFromMemory");
  ASSERT_EQ(shaders.size(), 2U);
  EXPECT_EQ(shaders[0].args[0], 0) << "no vertex source";
  EXPECT_EQ(shaders[1].args[0], 0) << "no vertex source";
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
  mask.insert(mask.end(), {"    finalColor = vec4(fragColor.rgb, fragColor.a * texelColor.a);", "}"});
  auto twoTone = head;
  twoTone.insert(twoTone.end(), {"    finalColor =",
                                 "        texelColor.r * vec4(mix(fragColor.rgb, vec3(1.0f), 0.2f), fragColor.a) +",
                                 "        texelColor.g * fragColor;", "}"});
  EXPECT_EQ(shaders[0].text, joinLines(mask));
  EXPECT_EQ(shaders[1].text, joinLines(twoTone));
  EXPECT_EQ(game.maskShader.id, shaders[0].args[1]);
  EXPECT_EQ(game.twoToneShader.id, shaders[1].args[1]);
}

TEST_F(AssetsTest, UnloadsImagesFontTextureShadersCanvasThenClickAndSong) {
  stub.calls.clear();
  unloadAssets();
  EXPECT_EQ(stub.names(),
            (std::vector<std::string>{"UnloadImage", "UnloadImage", "UnloadFont", "UnloadTexture", "UnloadShader",
                                      "UnloadShader", "UnloadRenderTexture", "UnloadMusicStream",
                                      "DetachAudioStreamProcessor", "UnloadMusicStream"}));
  EXPECT_EQ(stub.calls[7].args[0], 374850) << "the click track, then the song";
  EXPECT_EQ(stub.calls[9].args[0], 4800000);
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
  const std::string webHead = "#version 300 es\nprecision highp float;\n";
  const std::pair<std::string, std::string> pairs[] = {{maskShaderSource, maskShaderSourceEs},
                                                       {twoToneShaderSource, twoToneShaderSourceEs}};
  for (const auto& [desktop, web] : pairs) {
    ASSERT_TRUE(desktop.starts_with(desktopHead)) << desktop;
    ASSERT_TRUE(web.starts_with(webHead)) << web;
    EXPECT_EQ(web.substr(webHead.size()), desktop.substr(desktopHead.size()));
  }
}
