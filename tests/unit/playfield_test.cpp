// The playfield as drawn: the character's pictures, the flying notes on their
// paths with spin and flicker, removal in place, the bursts, the grade pop-up,
// and the frame that ends the song. Checked on the recorded draw calls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "play/character.h"
#include "play/judgement.h"
#include "play/note_intake.h"
#include "play/play_flow.h"
#include "play/playfield.h"
#include "support/game_fixture.h"

namespace {

// A sprite as drawn: source rectangle and top-left corner.
struct Drawn {
  // Field order follows the stub's recorded arguments: the four source values, then the corner.
  // The brace lists in the tables below rely on this order.
  double sx, sy, sw, sh, x, y;
  // Compares the doubles exactly. That works because the expected corners are whole pixels, so
  // drawing code that passed on an unrounded position would fail here.
  bool operator==(const Drawn&) const = default;
};

// Lets GoogleTest print a mismatch as rectangles and corners instead of raw bytes. It has to stay
// in the namespace of Drawn to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Drawn& d) {
  return os << "src (" << d.sx << ", " << d.sy << ", " << d.sw << ", " << d.sh << ") at (" << d.x << ", " << d.y << ")";
}

// Turns the recorded DrawTextureRec calls into Drawn values, in call order. Argument 0 is the
// texture id, 1 to 4 the source, 5 and 6 the corner, and the rest the tint. The sheet and tint are
// checked on the way, so each test that calls this also checks them.
std::vector<Drawn> sprites() {
  std::vector<Drawn> result;
  for (const StubCall& c : stub.named("DrawTextureRec")) {
    EXPECT_EQ(c.args.at(0), double(game.spriteSheet.id));
    EXPECT_EQ(std::vector<double>(c.args.begin() + 7, c.args.end()), (std::vector<double>{255, 255, 255, 255}))
        << "white tint";
    result.push_back(Drawn{c.args.at(1), c.args.at(2), c.args.at(3), c.args.at(4), c.args.at(5), c.args.at(6)});
  }
  return result;
}

// The next double after v, used to step just past a time boundary and show which side of it is
// inclusive.
constexpr double above(double v) { return std::nextafter(v, std::numeric_limits<double>::infinity()); }

// Starts a play, then lets each test place its own entries in activeNotes and call the drawing
// functions directly with a chosen time.
class PlayfieldTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    startPlay(0.0);
    // Fixes the lanes of the first two notes, so a test picks a lane by note index (0 or 1)
    // whatever the chart holds.
    game.chart[0].lane = 0;
    game.chart[1].lane = 1;
    // Drops whatever starting the play recorded, so a test sees its own draws alone.
    stub.calls.clear();
  }

  // Appends an entry behind the live ones without going through the note intake. There is no
  // capacity check, so a test that loops must set activeCount back to 0 first. phaseTime is the
  // moment from which the entry's age in its state is measured.
  static void addEntry(std::uint16_t noteIndex, ActiveNoteState state, double phaseTime, float spinPhase = 0.25F,
                       float spinRand = 0.75F) {
    game.activeNotes[game.activeCount] = ActiveNote{phaseTime, spinPhase, spinRand, noteIndex, state};
    ++game.activeCount;
  }
};

TEST_F(PlayfieldTest, CharacterPictureByStateAndTime) {
  struct Case {
    CharacterState state;
    double e;
    double sx, sy;
  };
  // Pictures are 84 wide and 79 high, one row per strip. The values fit 0.05 s a picture: Whiff0
  // at 0.24 is picture 4, so x is 4 * 84 = 336. Idle and both Ready states share the top row, so
  // Ready0 begins at 84.
  const std::vector<Case> cases = {
      {CharacterState::Idle, 3.0, 0, 0},
      {CharacterState::Ready0, 0.0, 84, 0},
      {CharacterState::Ready0, 0.06, 168, 0},
      {CharacterState::Ready0, 9.0, 252, 0},  // holds its last picture
      {CharacterState::Ready1, 0.12, 504, 0},
      {CharacterState::Ready1, 9.0, 504, 0},
      {CharacterState::Passed0, 0.01, 588, 0},
      {CharacterState::Passed1, 0.01, 672, 0},
      {CharacterState::Hit0, 0.12, 168, 79},
      {CharacterState::Whiff0, 0.01, 0, 158},
      {CharacterState::Whiff0, 0.24, 336, 158},
      {CharacterState::Cross0, 0.32, 504, 237},
      // The three lane-1 reactions share one strip of nine.
      {CharacterState::Hit1, 0.42, 672, 316},
      {CharacterState::Whiff1, 0.42, 672, 316},
      {CharacterState::Cross1, 0.42, 672, 316},
      {CharacterState::Cross1, 0.07, 84, 316},
  };
  for (const Case& c : cases) {
    stub.calls.clear();
    game.characterState = c.state;
    game.characterStateTime = 10.0;
    // 10.0 + e minus 10.0 may not give e back exactly, so ages that select a moving picture are
    // kept off the multiples of 0.05.
    drawCharacter(10.0 + c.e);
    EXPECT_EQ(sprites(), (std::vector<Drawn>{{c.sx, c.sy, 84, 79, 90, 90}}))
        << "state " << int(c.state) << " e " << c.e;
  }
}

TEST_F(PlayfieldTest, FlyingNoteSourceAndCorner) {
  struct Case {
    const char* what;
    std::uint16_t noteIndex;  // 0 is lane 0, 1 is lane 1
    ActiveNoteState state;
    float spinPhase;
    float spinRand;  // 0.75: 2 turns a second; 0.25: -2; 0.5: none
    double t;        // the entry's phase time is 0
    Drawn expected;
  };
  // Lane 0 values fit twelve 16-pixel pictures from x 420: phase 0.25 + 2 * 0.25 s = 0.75, times
  // 12 is picture 9, so 420 + 144 = 564. The corner fits 127 pixels a second: -21 + 127 * 0.5 =
  // 42.5, expected as 43. Both lanes enter with their centre at x -13; half of lane 1's 25 pixels
  // is 12.5, which gives -25.5, expected as -26.
  const std::vector<Case> cases = {
      {"enters off the left edge", 0, ActiveNoteState::Incoming, 0.25F, 0.75F, 0.0, {468, 79, 16, 16, -21, 112}},
      {"on the approach", 0, ActiveNoteState::Incoming, 0.25F, 0.75F, 0.25, {564, 79, 16, 16, 11, 94}},
      {"a half rounds up", 0, ActiveNoteState::Incoming, 0.25F, 0.75F, 0.5, {468, 79, 16, 16, 43, 88}},
      {"spin wraps past a turn", 0, ActiveNoteState::Incoming, 0.9F, 0.75F, 0.1, {436, 79, 16, 16, -8, 103}},
      {"spin wraps below zero", 0, ActiveNoteState::Incoming, 0.25F, 0.25F, 0.25, {564, 79, 16, 16, 11, 94}},
      {"flight over: at the hit point", 0, ActiveNoteState::Incoming, 0.25F, 0.75F, 0.94, {436, 79, 16, 16, 98, 111}},
      {"flight over: already departing", 0, ActiveNoteState::Incoming, 0.25F, 0.75F, 1.0, {436, 79, 16, 16, 95, 117}},
      {"departing, spin half a turn slower",
       0,
       ActiveNoteState::Passed,
       0.25F,
       0.75F,
       0.25,
       {468, 79, 16, 16, 86, 142}},
      {"departing spin wraps below zero", 0, ActiveNoteState::Passed, 0.25F, 0.5F, 0.3, {564, 79, 16, 16, 83, 149}},
      {"lane 1: halves away from zero", 1, ActiveNoteState::Incoming, 0.25F, 0.75F, 0.0, {420, 95, 25, 25, -26, 108}},
      {"lane 1 flickers", 1, ActiveNoteState::Incoming, 0.25F, 0.75F, 0.05, {445, 95, 25, 25, -19, 103}},
      {"lane 1 flickers back", 1, ActiveNoteState::Incoming, 0.25F, 0.75F, 0.07, {420, 95, 25, 25, -17, 101}},
      {"lane 1 at the hit point", 1, ActiveNoteState::Passed, 0.25F, 0.75F, 0.0, {420, 95, 25, 25, 94, 106}},
  };
  for (const Case& c : cases) {
    stub.calls.clear();
    game.activeCount = 0;
    addEntry(c.noteIndex, c.state, 0.0, c.spinPhase, c.spinRand);
    drawNotes(c.t);
    // Comparing with a list of one also shows that the entry is drawn once and that nothing else
    // is.
    EXPECT_EQ(sprites(), std::vector<Drawn>{c.expected}) << c.what;
  }
}

TEST_F(PlayfieldTest, FlightEndsInTheFirstPassPastItsTime) {
  addEntry(0, ActiveNoteState::Incoming, 5.0);
  drawNotes(5.0 + 0.9);
  EXPECT_EQ(game.activeNotes[0].state, ActiveNoteState::Incoming);
  // This pass comes 1.06 s after the flight's end at 5.94, longer than a passed note lasts. Slot 0
  // is therefore read for what the pass wrote into it, whether or not activeCount still covers it.
  drawNotes(7.0);
  EXPECT_EQ(game.activeNotes[0].state, ActiveNoteState::Passed);
  // The new phase starts when the flight ended, 5.94, and not at the late frame's 7.0; otherwise a
  // slow frame would delay the departure.
  EXPECT_EQ(game.activeNotes[0].phaseTime, 5.0 + 0.94) << "now the note's chart time";

  // A note taken so late that its departure is over is removed undrawn.
  stub.calls.clear();
  game.activeCount = 0;
  addEntry(0, ActiveNoteState::Incoming, 0.0);
  drawNotes(0.94 + 0.5);
  EXPECT_EQ(game.activeCount, 0);
  EXPECT_TRUE(sprites().empty());
}

// Half a second is exclusive: an entry aged exactly 0.5 is already gone. The base time 3.0 keeps
// 3.5 exact in binary, so that boundary is really hit.
TEST_F(PlayfieldTest, PassedNotesAndBurstsLastHalfASecondAndStruck0VanishesAtOnce) {
  struct Case {
    ActiveNoteState state;
    double e;
    bool kept;
  };
  // Struck1 is tried at 0.45 because its burst blinks: at an age such as 0.42 it is kept but
  // hidden, and the sprite count would be 0.
  const std::vector<Case> cases = {
      {ActiveNoteState::Passed, 0.49, true},  {ActiveNoteState::Passed, 0.5, false},
      {ActiveNoteState::Struck1, 0.45, true}, {ActiveNoteState::Struck1, 0.5, false},
      {ActiveNoteState::Struck0, 0.0, false},
  };
  for (const Case& c : cases) {
    stub.calls.clear();
    game.activeCount = 0;
    addEntry(0, c.state, 3.0);
    drawNotes(3.0 + c.e);
    EXPECT_EQ(game.activeCount, c.kept ? 1 : 0) << int(c.state) << " " << c.e;
    EXPECT_EQ(sprites().size(), c.kept ? 1U : 0U) << int(c.state) << " " << c.e;
  }
}

TEST_F(PlayfieldTest, RemovalMovesTheLastEntryInAndDrawsItInTheSamePass) {
  // Slot 0 is removed and refilled from the end; the refill is drawn at once,
  // and the last slot removing itself ends the pass.
  addEntry(0, ActiveNoteState::Struck0, 1.0);                 // A
  addEntry(1, ActiveNoteState::Incoming, 1.0, 0.25F, 0.75F);  // B
  addEntry(0, ActiveNoteState::Struck0, 1.0);                 // C
  addEntry(0, ActiveNoteState::Incoming, 1.0, 0.25F, 0.75F);  // D
  drawNotes(1.0);
  ASSERT_EQ(game.activeCount, 2);
  EXPECT_EQ(game.activeNotes[0].noteIndex, 0) << "D moved into A's slot";
  EXPECT_EQ(game.activeNotes[1].noteIndex, 1);
  // Sprites come in slot order, so D is first and B second. If the pass stepped on after refilling
  // slot 0, D would stay undrawn for a frame and its sprite would be missing here.
  EXPECT_EQ(sprites(), (std::vector<Drawn>{{468, 79, 16, 16, -21, 112}, {420, 95, 25, 25, -26, 108}}));

  // Removals in a chain: A removed, D moved in and removed, C moved in and
  // removed, B moved in and drawn.
  stub.calls.clear();
  game.activeCount = 0;
  addEntry(0, ActiveNoteState::Struck0, 1.0);                 // A
  addEntry(1, ActiveNoteState::Incoming, 1.0, 0.25F, 0.75F);  // B
  // Its age is 1.0 when drawn at 1.0, past the half second, so this removal comes from expiry and
  // the others from Struck0.
  addEntry(0, ActiveNoteState::Passed, 0.0);                  // C, expired
  addEntry(0, ActiveNoteState::Struck0, 1.0);                 // D
  drawNotes(1.0);
  ASSERT_EQ(game.activeCount, 1);
  EXPECT_EQ(game.activeNotes[0].noteIndex, 1);
  EXPECT_EQ(sprites(), (std::vector<Drawn>{{420, 95, 25, 25, -26, 108}}));
}

TEST_F(PlayfieldTest, BurstFramesAndBlink) {
  struct Case {
    std::uint16_t noteIndex;
    double e;
    std::optional<double> sourceX;  // absent: hidden in this frame
    double sourceY;
  };
  // Pictures are 48 wide: 420, 468, 516, with the last one held. From there the burst blinks,
  // hidden at 0.32 and 0.42 and shown at 0.36 and 0.46. Lane 1 takes its pictures from the row at
  // 168.
  const std::vector<Case> cases = {
      {0, 0.0, 420, 120},           {0, 0.06, 468, 120}, {0, 0.25, 516, 120},          {0, 0.27, 516, 120},
      {0, 0.32, std::nullopt, 120}, {0, 0.36, 516, 120}, {0, 0.42, std::nullopt, 120}, {0, 0.46, 516, 120},
      {1, 0.01, 420, 168},          {1, 0.12, 516, 168},
  };
  for (const Case& c : cases) {
    stub.calls.clear();
    game.activeCount = 0;
    addEntry(c.noteIndex, ActiveNoteState::Struck1, 2.0);
    drawNotes(2.0 + c.e);
    // Checked for hidden frames too: blinking skips the draw but must not remove the entry.
    ASSERT_EQ(game.activeCount, 1);
    if (c.sourceX) {
      // Whatever the lane, the burst stands at (62, 121).
      EXPECT_EQ(sprites(), (std::vector<Drawn>{{*c.sourceX, c.sourceY, 48, 48, 62, 121}})) << c.e;
    } else {
      EXPECT_TRUE(sprites().empty()) << c.e;
    }
  }
}

// Adds a reader of the recorded text calls; the pop-up is text, so sprites() does not see it.
class PopupTest : public PlayfieldTest {
 protected:
  struct Text {
    std::string text;
    double x, y;
    std::vector<double> rgba;
    unsigned shader;
  };

  // Collects the DrawTextEx calls in order. Arguments 1 and 2 are the position, and the colour
  // starts at 5, after size and spacing. The shader recorded with the call tells shadow from face.
  static std::vector<Text> texts() {
    std::vector<Text> result;
    for (const StubCall& c : stub.named("DrawTextEx")) {
      result.push_back(Text{c.text, c.args.at(1), c.args.at(2), {c.args.begin() + 5, c.args.end()}, c.shader});
    }
    return result;
  }
};

// Each word is drawn twice: first the shadow, one pixel right and down through the mask shader,
// then the face over it through the two-tone shader. An absent judgement is a Miss.
TEST_F(PopupTest, WordPlaceAndShadowByJudgement) {
  struct Case {
    std::optional<Grade> judgement;
    std::string text;
    double x;
    std::vector<double> colour;
  };
  const std::vector<Case> cases = {
      {Grade::Perfect, "Perfect", 98, {109, 226, 109, 255}},
      {Grade::Good, "Good", 107, {215, 213, 101, 255}},
      {Grade::Bad, "Bad", 110, {227, 106, 106, 255}},
      {std::nullopt, "Miss", 109, {200, 200, 200, 255}},
  };
  for (const Case& c : cases) {
    stub.calls.clear();
    game.lastJudgement = c.judgement;
    game.lastJudgementTime = 4.0;
    // At an age of 0.2 the flash and the hop are over, so the plain colour and the resting height
    // are expected.
    drawPopup(4.2);
    const std::vector<Text> drawn = texts();
    ASSERT_EQ(drawn.size(), 2U) << c.text;
    EXPECT_EQ(drawn[0].text, c.text);
    EXPECT_EQ(drawn[0].x, c.x + 1);
    EXPECT_EQ(drawn[0].y, 81);
    EXPECT_EQ(drawn[0].rgba, (std::vector<double>{106, 94, 94, 127}));
    EXPECT_EQ(drawn[0].shader, game.maskShader.id);
    EXPECT_EQ(drawn[1].text, c.text);
    EXPECT_EQ(drawn[1].x, c.x);
    EXPECT_EQ(drawn[1].y, 80);
    EXPECT_EQ(drawn[1].rgba, c.colour);
    EXPECT_EQ(drawn[1].shader, game.twoToneShader.id);
    // The shader must be ended after the face, or later drawing would go through it.
    EXPECT_EQ(stub.calls.back().name, "EndShaderMode");
  }
}

TEST_F(PopupTest, FlashHopAndLifetime) {
  struct Case {
    double d;
    std::vector<double> face;  // empty: not drawn
    double y;
  };
  const std::vector<double> perfect{109, 226, 109, 255};
  const std::vector<double> white{255, 255, 255, 255};
  // The face goes linearly to white at 0.05 and back by 0.1. At 0.025 red is 109 + 146 / 2 = 182,
  // and green is 226 + 14.5 = 240.5, expected as 240. The word stands one pixel higher after 1/30
  // s, up to and including 1/15 s.
  const std::vector<Case> cases = {
      {0.0, perfect, 80},
      {0.025, {182, 240, 182, 255}, 80},  // half way to white
      {1.0 / 30.0, {206, 245, 206, 255}, 80},
      {above(1.0 / 30.0), {206, 245, 206, 255}, 79},
      {0.05, white, 79},
      {1.0 / 15.0, {206, 245, 206, 255}, 79},
      {above(1.0 / 15.0), {206, 245, 206, 255}, 80},
      {0.075, {182, 240, 182, 255}, 80},  // half way back
      {0.1, perfect, 80},
      {0.3, perfect, 80},
      {0.49, perfect, 80},
      {0.5, {}, 0},
      {7.0, {}, 0},
  };
  for (const Case& c : cases) {
    stub.calls.clear();
    game.lastJudgement = Grade::Perfect;
    game.lastJudgementTime = 0.0;  // keeps d exact
    drawPopup(c.d);
    const std::vector<Text> drawn = texts();
    if (c.face.empty()) {
      // Looks at all calls and not only the texts, so an expired pop-up must not switch shaders
      // either.
      EXPECT_TRUE(stub.calls.empty()) << c.d;
      continue;
    }
    ASSERT_EQ(drawn.size(), 2U) << c.d;
    EXPECT_EQ(drawn[1].rgba, c.face) << c.d;
    EXPECT_EQ(drawn[1].y, c.y) << c.d;
    // The shadow hops along with the face, staying one pixel below it.
    EXPECT_EQ(drawn[0].y, c.y + 1) << c.d;
  }
}

TEST_F(PlayfieldTest, TheFrameThatEndsTheSongIsDrawnThenStopsTheSong) {
  startPlay(0.0);  // song time equals now, so the end time is hit exactly
  const double end = songEndTime;
  frame(end - 0.01);
  ASSERT_EQ(game.screen, ScreenId::Play);
  frame(end);  // song time 101.2425625 exactly: not yet past the end
  ASSERT_EQ(game.screen, ScreenId::Play);
  EXPECT_EQ(stub.count("StopMusicStream"), 0U);

  // Something on the playfield in the last frame: a departing note and a pop-up.
  game.activeCount = 0;
  // In the last frame, 0.016 s past the end, the note and the pop-up are 0.116 s old, inside their
  // half second, so both must be drawn.
  addEntry(0, ActiveNoteState::Passed, songEndTime - 0.1);
  game.lastJudgement = Grade::Good;
  game.lastJudgementTime = songEndTime - 0.1;
  const double last = end + 0.016;
  frame(last);
  EXPECT_EQ(game.screen, ScreenId::LeavePlay);
  EXPECT_FALSE(game.songRunning);
  // Leaving is timed from the frame that ended the play, not from the song's nominal end.
  EXPECT_EQ(game.leavePlayStartTime, last);

  std::vector<std::string> names = stub.names();
  const auto stop = std::find(names.begin(), names.end(), "StopMusicStream");
  ASSERT_NE(stop, names.end());
  // Counted before the erase below, which cuts off the stop and everything after it; a second stop
  // would go unnoticed afterwards.
  EXPECT_EQ(std::count(names.begin(), names.end(), "StopMusicStream"), 1);
  // The pause's keys (Escape, P) are asked first; the character, the note and
  // the pop-up all come before the song stops.
  names.erase(stop, names.end());
  // The two sprites are the character and then the note. The two shader blocks are the pop-up's
  // shadow and face. The exact list also rules out any other recorded call before the stop.
  EXPECT_EQ(names, (std::vector<std::string>{"UpdateMusicStream", "IsKeyPressed", "IsKeyPressed", "DrawTextureRec",
                                             "DrawTextureRec", "BeginShaderMode", "DrawTextEx", "EndShaderMode",
                                             "BeginShaderMode", "DrawTextEx", "EndShaderMode"}));
}

}  // namespace
