// The two text routines as call sequences (shaders, positions, colours), the
// default shader being back for the next sprite, centring, and the palette.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/draw_sprite.h"
#include "drawing/text.h"
#include "support/game_fixture.h"

namespace {

using TextTest = GameFixture;

// Builds the argument list expected of one DrawTextEx call: font texture id, position, size 8,
// spacing 1, then the four colour channels. The string is not in the list, because the stub keeps
// it in the call's text and the tests compare it separately.
std::vector<double> textArgs(double x, double y, std::vector<double> rgba) {
  std::vector<double> args{double(game.pixelFont.texture.id), x, y, 8, 1};
  args.insert(args.end(), rgba.begin(), rgba.end());
  return args;
}

// The cursor sprite after the text is part of the check: it gives the fifth call, whose shader
// shows what state the text routine leaves behind.
TEST_F(TextTest, ShadowedTextDrawsShadowThenFaceUnderTheMaskShader) {
  drawShadowedText("Start", Vector2{30, 40}, highlightColor);
  drawSprite(sheet::menuCursor, 12, 40);

  const unsigned mask = game.maskShader.id;
  // Shader 0 stands for no shader in the last check, so a mask id of 0 would let the shader
  // comparisons hold without any shader.
  ASSERT_NE(mask, 0U);
  ASSERT_EQ(stub.calls.size(), 5U);
  EXPECT_EQ(stub.names(), (std::vector<std::string>{"BeginShaderMode", "DrawTextEx", "DrawTextEx", "EndShaderMode",
                                                    "DrawTextureRec"}));
  EXPECT_EQ(stub.calls[0].args, std::vector<double>{double(mask)});
  const StubCall& shadow = stub.calls[1];
  EXPECT_EQ(shadow.text, "Start");
  // The shadow lies one pixel right and down, so 30,40 becomes 31,41, and it comes first so that
  // the face covers it.
  EXPECT_EQ(shadow.args, textArgs(31, 41, {106, 94, 94, 48}));
  EXPECT_EQ(shadow.shader, mask);
  const StubCall& face = stub.calls[2];
  EXPECT_EQ(face.text, "Start");
  EXPECT_EQ(face.args, textArgs(30, 40, {145, 85, 85, 255}));
  EXPECT_EQ(face.shader, mask);
  EXPECT_EQ(stub.calls[4].shader, 0U) << "a sprite after the text is not shaded";
}

TEST_F(TextTest, TwoToneTextDrawsTheShadowMaskedAndTheFaceTwoToned) {
  // This tint matches none of the palette colours, so call 1 matches only if the routine draws
  // with the tint it was given.
  const Color shadowTint{1, 2, 3, 4};
  drawTwoToneText("Good", Vector2{107, 79}, goodColor, shadowTint);
  drawSprite(sheet::idle.frame(0), 90, 90);

  const unsigned mask = game.maskShader.id;
  const unsigned twoTone = game.twoToneShader.id;
  // With equal ids the checks below could not tell which shader each text was drawn under.
  ASSERT_NE(mask, twoTone);
  EXPECT_EQ(stub.names(), (std::vector<std::string>{"BeginShaderMode", "DrawTextEx", "EndShaderMode", "BeginShaderMode",
                                                    "DrawTextEx", "EndShaderMode", "DrawTextureRec"}));
  // Stops the test before the indexing below if calls are missing, as the comparison of names only
  // records a failure and goes on.
  ASSERT_EQ(stub.calls.size(), 7U);
  EXPECT_EQ(stub.calls[0].args, std::vector<double>{double(mask)});
  EXPECT_EQ(stub.calls[1].args, textArgs(108, 80, {1, 2, 3, 4}));
  EXPECT_EQ(stub.calls[1].shader, mask);
  EXPECT_EQ(stub.calls[3].args, std::vector<double>{double(twoTone)});
  EXPECT_EQ(stub.calls[4].args, textArgs(107, 79, {215, 213, 101, 255}));
  EXPECT_EQ(stub.calls[4].shader, twoTone);
  EXPECT_EQ(stub.calls[4].text, "Good");
  EXPECT_EQ(stub.calls[6].shader, 0U) << "a sprite after the text is not shaded";
}

TEST(TextLayoutTest, CentredXRoundsTheHalfWidthDown) {
  // The result is 120 less half the width, with the half rounded down: 45 / 2 gives 22, and 120 -
  // 22 = 98. Odd widths therefore sit half a pixel right of true centre.
  EXPECT_EQ(centredX(45), 98);
  EXPECT_EQ(centredX(27), 107);
  EXPECT_EQ(centredX(20), 110);
  EXPECT_EQ(centredX(23), 109);
  EXPECT_EQ(centredX(0), 120);
  EXPECT_EQ(centredX(240), 0);
}

TEST(TextLayoutTest, Palette) {
  // Widens the channels to int, so a mismatch prints as numbers rather than characters.
  auto rgba = [](Color c) { return std::vector<int>{c.r, c.g, c.b, c.a}; };
  EXPECT_EQ(rgba(textColor), (std::vector<int>{107, 94, 94, 255}));
  EXPECT_EQ(rgba(highlightColor), (std::vector<int>{145, 85, 85, 255}));
  EXPECT_EQ(rgba(shadowColor), (std::vector<int>{106, 94, 94, 48}));
  EXPECT_EQ(rgba(popupShadowColor), (std::vector<int>{106, 94, 94, 127}));
  // The grade colours, in the order Perfect, Good, Bad, Miss.
  ASSERT_EQ(gradeColors.size(), 4U);
  EXPECT_EQ(rgba(gradeColors[0]), (std::vector<int>{109, 226, 109, 255}));
  EXPECT_EQ(rgba(gradeColors[1]), (std::vector<int>{215, 213, 101, 255}));
  EXPECT_EQ(rgba(gradeColors[2]), (std::vector<int>{227, 106, 106, 255}));
  EXPECT_EQ(rgba(gradeColors[3]), (std::vector<int>{200, 200, 200, 255}));
}

}  // namespace
