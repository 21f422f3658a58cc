// The title menu: moving and choosing, what a menu frame draws, and the
// 16-bit offset that moves it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/drawn_frame.h"
#include "support/game_fixture.h"
#include "title/title_screen.h"

namespace {

// A menu frame at rest with entry `highlight` highlighted, written out from the layout.
std::vector<std::string> menuFrame(int highlight) {
  constexpr std::array<int, 3> cursorX{85, 84, 89};
  std::vector<std::string> frame{
      "sprite 0,0 at 90,90", "sprite 0,395 at 0,-8",
      "sprite 436,79 at " + std::to_string(cursorX.at(highlight)) + "," + std::to_string(118 + 10 * highlight)};
  struct Entry {
    const char* text;
    int highlightedX;
    int x;
    int y;
  };
  constexpr std::array<Entry, 3> entries{{{"Start", 103, 105, 122}, {"About", 102, 104, 132}, {"Quit", 107, 109, 142}}};
  for (int i = 0; i < 3; ++i) {
    const Entry& e = entries.at(i);
    const bool on = i == highlight;
    frame.push_back("\"" + std::string{e.text} + "\" at " + std::to_string(on ? e.highlightedX : e.x) + "," +
                    std::to_string(e.y) + (on ? " highlight" : " text"));
  }
  frame.emplace_back("\"Version 1\" at 12,161 text");
  frame.emplace_back("\"O: Options\" at 173,161 text");
  return frame;
}

enum class Effect { None, Start, About, Quit, Options };

struct MenuCase {
  const char* what;
  std::uint8_t selection;
  std::array<int, 2> keys;  // pressed this frame; KEY_NULL for none
  std::uint8_t highlight;   // as drawn in this frame
  Effect effect;
};

const std::vector<MenuCase> menuCases{
    {"nothing pressed", 1, {KEY_NULL, KEY_NULL}, 1, Effect::None},
    {"up", 1, {KEY_UP, KEY_NULL}, 0, Effect::None},
    {"K is up", 2, {KEY_K, KEY_NULL}, 1, Effect::None},
    {"down", 0, {KEY_DOWN, KEY_NULL}, 1, Effect::None},
    {"J is down", 1, {KEY_J, KEY_NULL}, 2, Effect::None},
    {"up wraps from Start to Quit", 0, {KEY_UP, KEY_NULL}, 2, Effect::None},
    {"down wraps from Quit to Start", 2, {KEY_DOWN, KEY_NULL}, 0, Effect::None},
    {"up and down cancel", 1, {KEY_UP, KEY_DOWN}, 1, Effect::None},
    {"K and J cancel", 0, {KEY_K, KEY_J}, 0, Effect::None},
    {"X is no menu key", 0, {KEY_X, KEY_NULL}, 0, Effect::None},
    {"Z starts", 0, {KEY_Z, KEY_NULL}, 0, Effect::Start},
    {"Space starts", 0, {KEY_SPACE, KEY_NULL}, 0, Effect::Start},
    {"Enter starts", 0, {KEY_ENTER, KEY_NULL}, 0, Effect::Start},
    {"Space opens About", 1, {KEY_SPACE, KEY_NULL}, 1, Effect::About},
    {"Enter quits", 2, {KEY_ENTER, KEY_NULL}, 2, Effect::Quit},
    {"confirm with up chooses the old entry", 0, {KEY_UP, KEY_ENTER}, 0, Effect::Start},
    {"confirm with down chooses the old entry", 1, {KEY_Z, KEY_DOWN}, 1, Effect::About},
    {"confirm with J chooses the old entry", 2, {KEY_J, KEY_SPACE}, 2, Effect::Quit},
    {"O opens Options", 0, {KEY_O, KEY_NULL}, 0, Effect::Options},
    {"Escape opens Options", 2, {KEY_ESCAPE, KEY_NULL}, 2, Effect::Options},
    {"O after a move", 1, {KEY_O, KEY_DOWN}, 2, Effect::Options},
    {"a chosen entry goes before O", 2, {KEY_O, KEY_ENTER}, 2, Effect::Quit},
    {"a chosen entry goes before Escape", 1, {KEY_ESCAPE, KEY_Z}, 1, Effect::About},
};

// The real font's width of the Options hint, which the font's own test pins.
constexpr float optionsHintWidth = 55.0F;

class TitleTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    stub.textWidth = [](const std::string& text) { return text == "O: Options" ? optionsHintWidth : 0.0F; };
  }
};

// Each frame is drawn as an ordinary menu frame with the highlight after the
// keys; a choice changes the state only for the next frame.
TEST_F(TitleTest, MenuKeysMoveWrapAndChoose) {
  double now = 2.0;
  for (const MenuCase& c : menuCases) {
    SCOPED_TRACE(c.what);
    game.screen = ScreenId::Title;
    game.aboutOpen = false;
    game.optionsOpen = false;
    game.quitRequested = false;
    game.enterPlayStartTime = -1.0;
    game.menuSelection = c.selection;
    now += 0.02;
    frame(now, {c.keys[0], c.keys[1]});

    EXPECT_EQ(drawnFrame(), menuFrame(c.highlight));
    EXPECT_EQ(stub.count("IsMouseButtonPressed"), 0U);
    EXPECT_EQ(stub.count("PlayMusicStream") + stub.count("StopMusicStream"), 0U);
    EXPECT_FALSE(game.songRunning);
    EXPECT_EQ(game.screen, c.effect == Effect::Start ? ScreenId::EnterPlay : ScreenId::Title);
    EXPECT_EQ(game.enterPlayStartTime, c.effect == Effect::Start ? now : -1.0);
    EXPECT_EQ(game.aboutOpen, c.effect == Effect::About);
    EXPECT_EQ(game.optionsOpen, c.effect == Effect::Options);
    EXPECT_EQ(game.quitRequested, c.effect == Effect::Quit);
    const bool panelOpened = c.effect == Effect::About || c.effect == Effect::Options;
    EXPECT_EQ(game.menuSelection, panelOpened ? 0 : c.highlight);
  }
}

TEST_F(TitleTest, VersionLabelIsFormattedIntoTheTextBuffer) {
  game.textBuffer.fill('#');
  frame(1.0);
  EXPECT_STREQ(game.textBuffer.data(), "Version 1");
  const std::vector<StubCall> texts = stub.named("DrawTextEx");
  ASSERT_EQ(texts.size(), 10U);
  EXPECT_EQ(texts[7].text, "Version 1");
}

// The offset is added in 16-bit signed arithmetic before the float conversion,
// so a y past the 16-bit range wraps rather than growing.
TEST_F(TitleTest, OffsetIsAddedToEveryYAndWrapsToSixteenBits) {
  struct OffsetCase {
    std::int16_t offset;
    std::array<double, 7> ys;  // picture, pointer, Start, About, Quit, version label, Options hint
  };
  const std::array<OffsetCase, 3> cases{{
      {-180, {-188, -62, -58, -48, -38, -19, -19}},
      {32767, {32759, -32651, -32647, -32637, -32627, -32608, -32608}},
      {-32768, {32760, -32650, -32646, -32636, -32626, -32607, -32607}},
  }};
  for (const OffsetCase& c : cases) {
    SCOPED_TRACE(c.offset);
    stub.calls.clear();
    titleStep(3.0, c.offset, ScreenId::EnterPlay);
    std::vector<double> ys;
    for (const StubCall& call : stub.calls) {
      if (call.name == "DrawTextureRec") {
        ys.push_back(call.args[6]);
      } else if (call.name == "DrawTextEx" && call.args[8] == 255) {
        ys.push_back(call.args[2]);
      }
    }
    EXPECT_EQ(ys, std::vector<double>(c.ys.begin(), c.ys.end()));
    EXPECT_EQ(stub.count("IsKeyPressed"), 0U);
  }
}

// The hint ends 12 pixels from the right edge, whatever the label's width, on
// the version label's line and in its routine and colour, sliding with it.
TEST_F(TitleTest, TheOptionsHintEndsTwelvePixelsFromTheRightAndSlides) {
  for (const float width : {optionsHintWidth, 40.0F}) {
    SCOPED_TRACE(width);
    stub.textWidth = [width](const std::string& /*text*/) { return width; };
    for (const std::int16_t offset : {0, 8, -3, -136, -180}) {
      SCOPED_TRACE(offset);
      stub.calls.clear();
      titleStep(3.0, offset, offset == 0 ? ScreenId::Title : ScreenId::EnterPlay);
      const std::vector<StubCall> measured = stub.named("MeasureTextEx");
      ASSERT_EQ(measured.size(), 1U);
      EXPECT_EQ(measured[0].text, "O: Options");
      EXPECT_EQ(measured[0].args, (std::vector<double>{static_cast<double>(game.pixelFont.texture.id), 8, 1}));
      const std::vector<StubCall> texts = stub.named("DrawTextEx");
      ASSERT_EQ(texts.size(), 10U);
      const StubCall& version = texts[7];
      const StubCall& face = texts[9];
      EXPECT_EQ(face.text, "O: Options");
      EXPECT_EQ(face.args[1], 228 - width);
      EXPECT_EQ(face.args[2], 161 + offset);
      EXPECT_EQ(face.shader, game.maskShader.id);
      // The version label's colour, and the same faint shadow.
      EXPECT_EQ(std::vector<double>(face.args.begin() + 5, face.args.end()),
                std::vector<double>(version.args.begin() + 5, version.args.end()));
      EXPECT_EQ(texts[8].args[1], 229 - width);
      EXPECT_EQ(texts[8].args[2], 162 + offset);
    }
  }
}

}  // namespace
