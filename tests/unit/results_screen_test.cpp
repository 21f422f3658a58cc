// The results side: the panel's drop and settle, the switch to Results, the
// return keys, and the screen's sprites, texts and figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "flow/screen_flow.h"
#include "records/play_records.h"
#include "support/game_fixture.h"

namespace {

// Starting at 100 instead of 0 makes a drop reckoned from the absolute time, not from the time
// since LeavePlay began, give wrong offsets. Sums such as 100 + 0.55 are rounded, so the exact
// bound needs a start of 0.
constexpr double songEnd = 100.0;

// One entry stands for two DrawTextEx calls: a shadow one pixel right and down, then the face at
// (x, y) plus the drop's offset. `twoTone` picks the shader expected for the face; the shadow is
// expected under the mask shader either way.
struct ExpectedText {
  std::string text;
  float x;
  float y;  // at rest
  Color face;
  bool twoTone;
};

class ResultsTest : public GameFixture {
 protected:
  // The song ended at `start`: LeavePlay is current.
  static void leavePlayAt(double start) { setScreen(start, ScreenId::LeavePlay); }

  // The misses have no parameter, because the screen works them out as 150 less the three counts:
  // 97, 31 and 12 leave 10. `errorStats` is in seconds, so -0.0123456 shows as "-12.35 ms".
  static void setCounts(std::uint32_t perfect, std::uint32_t good, std::uint32_t bad, double errorStats) {
    game.perfectCount = perfect;
    game.goodCount = good;
    game.badCount = bad;
    game.errorStats = errorStats;
  }

  // The panel is known by its corner in the sprite sheet, (240, 395), since args[0] is the
  // texture's id and the source rectangle follows it. The pointer leads into `stub.calls`, so it
  // has to be used before another frame changes that log.
  static const StubCall* panel() {
    for (const StubCall& c : stub.calls) {
      if (c.name == "DrawTextureRec" && c.args[1] == 240 && c.args[2] == 395) {
        return &c;
      }
    }
    return nullptr;
  }

  // y of the panel's top edge; the panel hangs 8 rows above the offset.
  static double panelTop() {
    const StubCall* p = panel();
    // NaN equals nothing, itself included, so a frame without the panel fails the caller's
    // EXPECT_EQ instead of reading through a null pointer.
    return p == nullptr ? std::nan("") : p->args[6];
  }

  // The keys come in the order they were asked for, whether or not they were down, so a test can
  // see where reading stopped.
  static std::vector<int> keysAsked() {
    std::vector<int> keys;
    for (const StubCall& c : stub.named("IsKeyPressed")) {
      keys.push_back(static_cast<int>(c.args[0]));
    }
    return keys;
  }

  // The face of each text (the second DrawTextEx of each pair).
  static std::vector<std::string> faceTexts() {
    std::vector<std::string> texts;
    const std::vector<StubCall> draws = stub.named("DrawTextEx");
    // Counting from 1 in steps of 2 skips the shadows: 13 texts make 26 calls, with the faces at
    // 1, 3, up to 25. A text drawn without its shadow would shift each face after it.
    for (std::size_t i = 1; i < draws.size(); i += 2) {
      texts.push_back(draws[i].text);
    }
    return texts;
  }

  // The five figures, as drawn in the column at x = 150.
  static std::vector<std::string> figureTexts() {
    std::vector<std::string> texts;
    for (const StubCall& c : stub.named("DrawTextEx")) {
      // The shadows are left out without counting pairs, as theirs is at x = 151. The drop moves y
      // alone, so the test of x holds mid-drop too.
      if (c.args[1] == 150) {
        texts.push_back(c.text);
      }
    }
    return texts;
  }
};

TEST_F(ResultsTest, ThePanelDropsOvershootsAndSettles) {
  // An offset of -180 puts the panel's top at -188, and as the panel is 188 rows high it lies just
  // above the screen. It passes its resting place to reach 8, then comes back to 0.
  struct Sample {
    double start;
    double elapsed;
    int offset;
    ScreenId after;
  };
  const double justBefore = std::nextafter(0.55, 0.0);
  const Sample samples[] = {
      {songEnd, 0.0, -180, ScreenId::LeavePlay},
      {songEnd, 0.1, -98, ScreenId::LeavePlay},
      {songEnd, 0.2, -39, ScreenId::LeavePlay},
      {songEnd, 0.3, -3, ScreenId::LeavePlay},
      {songEnd, 0.39, 8, ScreenId::LeavePlay},
      {songEnd, 0.4, 8, ScreenId::LeavePlay},
      {songEnd, 0.5, 5, ScreenId::LeavePlay},
      // From a start of 0 the elapsed times are exact: the bound is strict.
      {0.0, justBefore, 0, ScreenId::LeavePlay},
      {0.0, 0.55, 0, ScreenId::Results},
      {songEnd, 0.6, 0, ScreenId::Results},
      // A frame after a stall goes straight to the screen at rest.
      {songEnd, 5.0, 0, ScreenId::Results},
  };
  for (const Sample& s : samples) {
    SCOPED_TRACE(testing::Message() << "start " << s.start << ", elapsed " << s.elapsed);
    leavePlayAt(s.start);
    frame(s.start + s.elapsed);
    EXPECT_EQ(panelTop(), s.offset - 8);
    EXPECT_EQ(game.screen, s.after);
  }
}

TEST_F(ResultsTest, TheScreenDrawsItsPictureTextsAndFiguresInOrder) {
  setCounts(97, 31, 12, -0.0123456);
  const Color shadow{106, 94, 94, 48};
  const Color caption{107, 94, 94, 255};
  const std::vector<ExpectedText> expected = {
      {"Results", 99, 16, caption, false},
      {"Perfect:", 50, 34, caption, false},
      {"Good:", 50, 44, caption, false},
      {"Bad:", 50, 54, caption, false},
      {"Miss:", 50, 64, caption, false},
      {"Avg Max Error:", 50, 74, caption, false},
      {"97", 150, 34, Color{109, 226, 109, 255}, true},
      {"31", 150, 44, Color{215, 213, 101, 255}, true},
      {"12", 150, 54, Color{227, 106, 106, 255}, true},
      {"10", 150, 64, Color{200, 200, 200, 255}, true},
      {"-12.35 ms", 150, 74, caption, false},
      {"Return", 99, 160, Color{145, 85, 85, 255}, false},
      // Ends 12 pixels from the right edge: the stand-in's text is 53 pixels wide.
      {"T: Timing", 175, 148, caption, false},
  };
  const auto sheetId = double(game.spriteSheet.id);
  const auto fontId = double(game.pixelFont.texture.id);
  const auto mask = game.maskShader.id;
  const auto twoTone = game.twoToneShader.id;

  struct Frame {
    ScreenId screen;
    double now;
    float offset;
  };
  // At rest, and mid-drop, where everything moves by the same offset.
  for (const Frame f : {Frame{ScreenId::Results, songEnd + 3.0, 0}, Frame{ScreenId::LeavePlay, songEnd + 0.1, -98}}) {
    SCOPED_TRACE(testing::Message() << "offset " << f.offset);
    // The start is set first and the screen then overwritten, so both frames measure their time
    // from songEnd and Results is reached without playing the drop.
    leavePlayAt(songEnd);
    game.screen = f.screen;
    frame(f.now);

    const std::vector<StubCall> sprites = stub.named("DrawTextureRec");
    ASSERT_EQ(sprites.size(), 3U) << "the idle character, the panel, the pointer";
    EXPECT_EQ(sprites[1].args, (std::vector<double>{sheetId, 240, 395, 240, 188, 0, f.offset - 8, 255, 255, 255, 255}));
    EXPECT_EQ(sprites[2].args, (std::vector<double>{sheetId, 436, 79, 16, 16, 81, f.offset + 156, 255, 255, 255, 255}));
    const std::vector<std::string> names = stub.names();
    // `base()` of a reverse iterator points one past the element found, hence the -1: with the
    // last sprite at index 7, base() stands at 8.
    const auto lastSprite = std::find(names.rbegin(), names.rend(), "DrawTextureRec").base() - names.begin() - 1;
    const auto firstText = std::find(names.begin(), names.end(), "DrawTextEx") - names.begin();
    EXPECT_LT(lastSprite, firstText) << "both sprites come before the texts";

    const std::vector<StubCall> draws = stub.named("DrawTextEx");
    ASSERT_EQ(draws.size(), 2 * expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const ExpectedText& e = expected[i];
      const StubCall& back = draws[2 * i];
      const StubCall& face = draws[2 * i + 1];
      const float y = e.y + f.offset;
      EXPECT_EQ(back.text, e.text);
      EXPECT_EQ(back.args, (std::vector<double>{fontId, e.x + 1, y + 1, 8, 1, double(shadow.r), double(shadow.g),
                                                double(shadow.b), double(shadow.a)}))
          << e.text;
      EXPECT_EQ(back.shader, mask) << e.text;
      EXPECT_EQ(face.text, e.text);
      EXPECT_EQ(face.args, (std::vector<double>{fontId, e.x, y, 8, 1, double(e.face.r), double(e.face.g),
                                                double(e.face.b), double(e.face.a)}))
          << e.text;
      EXPECT_EQ(face.shader, e.twoTone ? twoTone : mask) << e.text;
    }
  }
}

TEST_F(ResultsTest, TheFiguresFollowTheCounts) {
  struct Case {
    std::uint32_t perfect;
    std::uint32_t good;
    std::uint32_t bad;
    double errorStats;
    std::vector<std::string> figures;
  };
  // The fourth figure is the misses: counts of 1, 2 and 3 leave 144. The error is turned into
  // milliseconds with two decimals, 0.002675 becoming 2.68, and a negative zero keeps its sign.
  const Case cases[] = {
      {0, 0, 0, 0.0, {"0", "0", "0", "150", "0.00 ms"}},
      {150, 0, 0, 0.0, {"150", "0", "0", "0", "0.00 ms"}},
      {100, 30, 20, 0.016666666666666666, {"100", "30", "20", "0", "16.67 ms"}},
      {1, 2, 3, 0.002675, {"1", "2", "3", "144", "2.68 ms"}},
      {0, 0, 1, -0.0, {"0", "0", "1", "149", "-0.00 ms"}},
  };
  for (const Case& c : cases) {
    setCounts(c.perfect, c.good, c.bad, c.errorStats);
    for (const ScreenId screen : {ScreenId::LeavePlay, ScreenId::Results}) {
      leavePlayAt(songEnd);
      game.screen = screen;
      frame(songEnd + 0.3);
      EXPECT_EQ(figureTexts(), c.figures) << c.perfect << " " << c.good << " " << c.bad << " " << int(screen);
    }
  }
}

TEST_F(ResultsTest, ReturnKeysWaitUntilTheScreenBeganAtRest) {
  const std::initializer_list<int> returnKeys = {KEY_Z, KEY_SPACE, KEY_ENTER};
  leavePlayAt(songEnd);
  frame(songEnd, returnKeys);
  frame(songEnd + 0.3, returnKeys);
  // Looking at the keys asked, and not just at the screen, also catches a key that is read and
  // then ignored.
  EXPECT_TRUE(keysAsked().empty());
  EXPECT_EQ(game.screen, ScreenId::LeavePlay);

  // The frame that comes to rest draws the screen at rest but still reads no key.
  frame(songEnd + 0.6, returnKeys);
  EXPECT_TRUE(keysAsked().empty());
  EXPECT_EQ(game.screen, ScreenId::Results);
  EXPECT_EQ(panelTop(), -8);

  frame(songEnd + 0.7);
  // No key is down, so reading runs through the whole list; KEY_T comes last and is reached only
  // when no return key was pressed.
  EXPECT_EQ(keysAsked(), (std::vector<int>{KEY_Z, KEY_SPACE, KEY_ENTER, KEY_T})) << "then the timing view's key";
  EXPECT_EQ(game.screen, ScreenId::Results);

  frame(songEnd + 0.8, {KEY_SPACE});
  EXPECT_EQ(game.screen, ScreenId::Title);
}

TEST_F(ResultsTest, EachReturnKeyGoesBackToTheTitleAfterDrawingTheScreen) {
  struct Case {
    int key;
    std::vector<int> asked;  // reading stops at the first key that is down
  };
  const Case cases[] = {
      {KEY_Z, {KEY_Z}},
      {KEY_SPACE, {KEY_Z, KEY_SPACE}},
      {KEY_ENTER, {KEY_Z, KEY_SPACE, KEY_ENTER}},
  };
  double now = songEnd + 1.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    game.screen = ScreenId::Results;
    // Both this and the selection are set away from the values expected after the press, so the
    // checks fail unless going back resets them.
    game.aboutOpen = true;
    game.menuSelection = 2;
    frame(now += 1.0, {c.key});
    EXPECT_EQ(keysAsked(), c.asked);
    EXPECT_EQ(game.screen, ScreenId::Title);
    EXPECT_FALSE(game.aboutOpen);
    EXPECT_EQ(game.menuSelection, 0);
    EXPECT_EQ(faceTexts().size(), 13U) << "the whole screen is drawn in the frame of the press";
    EXPECT_EQ(stub.count("PlayMusicStream") + stub.count("StopMusicStream"), 0U);
  }
}

TEST_F(ResultsTest, OtherKeysAndTheMouseDoNothing) {
  const std::initializer_list<int> others = {KEY_X, KEY_J, KEY_K, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};
  const std::initializer_list<int> buttons = {MOUSE_BUTTON_LEFT, MOUSE_BUTTON_RIGHT, MOUSE_BUTTON_MIDDLE};
  leavePlayAt(songEnd);
  game.aboutOpen = true;
  game.menuSelection = 2;
  for (const double now : {songEnd + 0.2, songEnd + 0.6, songEnd + 0.7, songEnd + 5.0}) {
    frame(now, others, buttons);
    EXPECT_EQ(stub.count("IsMouseButtonPressed"), 0U);
    for (const int key : keysAsked()) {
      EXPECT_TRUE(key == KEY_Z || key == KEY_SPACE || key == KEY_ENTER || key == KEY_T) << key;
    }
  }
  EXPECT_EQ(game.screen, ScreenId::Results);
  EXPECT_TRUE(game.aboutOpen);
  EXPECT_EQ(game.menuSelection, 2);
}

TEST_F(ResultsTest, TheBestRowShowsTheBestEarlierPlayOrThatThisOneBeatsThemAll) {
  struct Case {
    const char* name;
    std::vector<PlayRecord> earlier;
    std::vector<std::pair<std::string, Color>> row;  // the row's faces at y 84, in the order drawn
  };
  const Color caption{107, 94, 94, 255};
  const Color perfect{109, 226, 109, 255};
  // `error` is in milliseconds here, unlike in `setCounts`, so the 0.01235 below compares with
  // these as 12.35. The misses are filled in to make the counts add up to 150.
  const auto play = [](std::uint16_t p, std::uint16_t g, std::uint16_t b, double error) {
    return PlayRecord{
        {"2027-01-02T20:18:39Z"}, p, g, b, static_cast<std::uint16_t>(150 - p - g - b), error, 0, 0, 0, {}};
  };
  // With 150 perfects it beats the other plays, so mixing up songs would put a "Best:" row into
  // the cases that expect no row or a new best.
  PlayRecord otherSong = play(150, 0, 0, 0.5);
  otherSong.song = {'B', 'r', 'o', 'o', 'k'};
  // The counts decide before the error: 139 perfects with an error of 8 lose to 140 with 12.35,
  // and 141 win even with 30. The last number in the row is the misses, 9 for 141 perfects.
  const std::vector<Case> cases = {
      {"a first play", {}, {}},
      {"only another song's plays: a first play of this one", {otherSong}, {}},
      {"another song's better play is not this one's best",
       {otherSong, play(120, 20, 5, 9.0)},
       {{"New best", perfect}}},
      {"better than every earlier one", {play(120, 20, 5, 9.0), play(139, 1, 0, 8.0)}, {{"New best", perfect}}},
      {"worse than one", {play(120, 20, 5, 9.0), play(141, 0, 0, 30.0)}, {{"Best:", caption}, {"141 0 0 9", caption}}},
      // Level with the best as the figures show it: not a new best.
      {"level with the best", {play(140, 0, 0, 12.345)}, {{"Best:", caption}, {"140 0 0 10", caption}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp and TearDown run by hand give each case its own records. The framework calls them too,
    // so both have to bear running twice in a row.
    SetUp();
    testing::internal::CaptureStderr();
    for (const PlayRecord& r : c.earlier) {
      keepPlay(r);
    }
    setCounts(140, 0, 0, 0.01235);
    leavePlayAt(songEnd);
    // A second after the start the panel is at rest, so the row lies at y = 84 exactly.
    frame(songEnd + 1.0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::vector<std::pair<std::string, Color>> row;
    const std::vector<StubCall> draws = stub.named("DrawTextEx");
    for (std::size_t i = 1; i < draws.size(); i += 2) {
      if (draws[i].args[2] == 84) {
        row.emplace_back(
            draws[i].text,
            Color{static_cast<unsigned char>(draws[i].args[5]), static_cast<unsigned char>(draws[i].args[6]),
                  static_cast<unsigned char>(draws[i].args[7]), static_cast<unsigned char>(draws[i].args[8])});
      }
    }
    ASSERT_EQ(row.size(), c.row.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
      EXPECT_EQ(row[i].first, c.row[i].first);
      EXPECT_EQ(row[i].second.r, c.row[i].second.r) << row[i].first;
      EXPECT_EQ(row[i].second.g, c.row[i].second.g) << row[i].first;
    }
    // The play itself is kept once, however many frames the results show.
    frame(songEnd + 2.0);
    TearDown();
  }
}

}  // namespace
