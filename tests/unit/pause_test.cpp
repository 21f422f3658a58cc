// The pause of a play: what opens it, its panel's keys and entries, the song
// time standing still and going on exactly where it stood, the music on the
// clock after the count, Retry and Quit, and the player taken away.
#include <gtest/gtest.h>

#include <raylib.h>

#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "play/pause.h"
#include "play/play_flow.h"
#include "support/game_fixture.h"
#include "support/music_stream_model.h"
#include "support/scratch_config.h"
#include "title/options_panel.h"

namespace {

// Drives the game one frame at a time on a scripted clock, then checks the game state, the stub's
// record of raylib calls and a model of the music stream. A test opens a play with startAt, brings
// it to a song time with playUntil, pauses it by a step with input, and gets it going again by
// choosing Resume and then running countIn. The tests that work through a table set up and tear
// down the fixture around each case, so a case starts from a new game. PausedPlayTest builds on
// the same helpers to play whole songs, and compares paused runs with one that was never paused.
constexpr double frameTime = 1.0 / 60.0;

// In call order. The stub's list covers the latest frame, so these are the texts of that frame and
// not of the whole test.
std::vector<std::string> textsDrawn() {
  std::vector<std::string> texts;
  for (const StubCall& c : stub.named("DrawTextEx")) {
    texts.push_back(c.text);
  }
  return texts;
}

// Matches a whole string, not a part of one: "Start" is not found in a longer text that contains
// it.
bool drew(const std::string& text) {
  const std::vector<std::string> texts = textsDrawn();
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class PauseTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    stream.attach();
    stream.deviceLatency = 0.05;
  }

  // One frame at now + frameTime with `keys` pressed, or with what `input`
  // puts in the stand-in; all of it let go after the frame.
  void step(const std::set<int>& keys = {}) {
    // Capturing by reference is enough here, because the frame has run before this call returns.
    step([&keys] { stub.keysPressed = keys; });
  }
  // The stream gets the new time before the frame runs, so the game and the music model agree on
  // the clock within the frame.
  void step(const std::function<void()>& input) {
    now += frameTime;
    stream.setClock(now);
    input();
    frameWithInput(now);
  }

  // Sets the clock without running a frame. Song time counts from here: after startAt(10.0), song
  // time 3 is clock time 13.
  void startAt(double at) {
    now = at;
    stream.setClock(now);
    startPlay(now);
  }

  // Frames until the song time reaches t.
  void playUntil(double t) {
    // Looks one frame ahead, so it stops just short of t and the caller's next step is the first
    // frame at or after t. With t = 0.04 it runs the frames at 0.0167 and 0.0333, and the next
    // step plays 0.05. If the next frame would already reach t, it runs none.
    while (now + frameTime - game.songStartTime < t) {
      step();
    }
  }

  [[nodiscard]] double songTime() const { return now - game.songStartTime; }

  // The frames of the count, until the song plays again.
  void countIn() {
    // A failed ASSERT returns from this helper only, not from the test that called it, and gtest
    // allows it only in a function returning void. On return, now is the time of the frame that
    // ended the count.
    ASSERT_EQ(game.pausePhase, PausePhase::LeadIn);
    while (game.pausePhase == PausePhase::LeadIn) {
      step();
    }
  }

  MusicStreamModel stream;
  double now = 0.0;
};

struct Opening {
  const char* name;
  std::function<void()> press;  // sets up the stand-in for the opening frame
};

std::function<void()> keys(std::set<int> pressed) {
  // Captures by value, because the returned function is kept in a table and runs long after this
  // call has ended.
  return [pressed] { stub.keysPressed = pressed; };
}
std::function<void()> padButton(int button) {
  // The button belongs to gamepad 0, so a test using this must also list 0 in gamepadsAvailable.
  return [button] { stub.gamepadButtonsPressed.insert({0, button}); };
}

TEST_F(PauseTest, EachSourceOpensThePanelOnResumeAndTheOpeningKeyIsNotSeenByIt) {
  const std::vector<Opening> openings = {
      {"Escape", keys({KEY_ESCAPE})},
      {"P", keys({KEY_P})},
      // Start is also the menus' confirm: the panel must not take it as a choice of Resume.
      {"pad Start", padButton(GAMEPAD_BUTTON_MIDDLE_RIGHT)},
      {"pad Back", padButton(GAMEPAD_BUTTON_MIDDLE_LEFT)},
      // The canvas is shown at 3 x in the 720 x 540 window: (660, 30) is (220, 10), on the mark.
      {"the pause mark",
       [] {
         // The first number is the touch's id, the other two its place in window pixels.
         stub.touches = {{7, 660.0F, 30.0F}};
       }},
      {"the focus lost", [] { stub.windowFocused = false; }},
      {"the window minimised", [] { stub.windowMinimized = true; }},
  };
  for (const Opening& o : openings) {
    SCOPED_TRACE(o.name);
    SetUp();
    stub.gamepadsAvailable = {0};
    game.touchScreen = true;
    startAt(10.0);
    playUntil(3.0);
    // The frame that opens the pause comes one frameTime later, so comparing pausedAt with this
    // value shows that the opening frame added nothing to the song time.
    const double lastPlayed = now;
    const std::uint16_t taken = game.nextNote;
    step(o.press);
    EXPECT_EQ(game.pausePhase, PausePhase::Paused);
    EXPECT_EQ(game.pauseSelection, 0);
    EXPECT_EQ(game.pausedAt, lastPlayed) << "the song stands where the last frame played it";
    EXPECT_EQ(stub.count("PauseMusicStream"), 1U);
    EXPECT_TRUE(drew("Paused") && drew("Resume") && drew("Retry") && drew("Quit"));
    EXPECT_EQ(game.lastPressTime, farPast) << "no lane press";
    EXPECT_EQ(game.nextNote, taken) << "no play step ran";
    // Undoes the two window cases before the next frame; for the other openings these lines change
    // nothing.
    stub.windowFocused = true;
    stub.windowMinimized = false;
    step();
    EXPECT_EQ(game.pausePhase, PausePhase::Paused) << "coming back shows the panel; it does not resume";
    TearDown();
  }
}

enum class Outcome : std::uint8_t { StillPaused, LeadIn, Retry, Quit };

struct PanelCase {
  const char* name;
  // The last entry must be the frame that decides the outcome, because the checks compare
  // leadInStartTime and songStartTime with that frame's time and count the music calls made in it.
  std::vector<std::function<void()>> frames;  // each sets up one frame's input, then the frame runs
  Outcome outcome;
};

TEST_F(PauseTest, PanelEntriesMoveAndChoose) {
  const std::vector<PanelCase> cases = {
      {"Z on Resume", {keys({KEY_Z})}, Outcome::LeadIn},
      {"Space on Resume", {keys({KEY_SPACE})}, Outcome::LeadIn},
      {"Enter on Resume", {keys({KEY_ENTER})}, Outcome::LeadIn},
      {"the pad's bottom face button", {padButton(GAMEPAD_BUTTON_RIGHT_FACE_DOWN)}, Outcome::LeadIn},
      {"Escape resumes", {keys({KEY_ESCAPE})}, Outcome::LeadIn},
      {"P resumes", {keys({KEY_P})}, Outcome::LeadIn},
      {"the pad's right face button resumes", {padButton(GAMEPAD_BUTTON_RIGHT_FACE_RIGHT)}, Outcome::LeadIn},
      {"Escape resumes from any entry", {keys({KEY_DOWN}), keys({KEY_ESCAPE})}, Outcome::LeadIn},
      {"Down, Z", {keys({KEY_DOWN}), keys({KEY_Z})}, Outcome::Retry},
      {"J, Enter", {keys({KEY_J}), keys({KEY_ENTER})}, Outcome::Retry},
      {"the D-pad down, Start",
       {padButton(GAMEPAD_BUTTON_LEFT_FACE_DOWN), padButton(GAMEPAD_BUTTON_MIDDLE_RIGHT)},
       Outcome::Retry},
      {"Down, Down, Space", {keys({KEY_DOWN}), keys({KEY_DOWN}), keys({KEY_SPACE})}, Outcome::Quit},
      {"Up wraps to Quit", {keys({KEY_UP}), keys({KEY_Z})}, Outcome::Quit},
      {"K wraps to Quit, Down back to Resume", {keys({KEY_K}), keys({KEY_DOWN}), keys({KEY_Z})}, Outcome::LeadIn},
      {"X, the mouse and O do nothing",
       {keys({KEY_X}), keys({KEY_O}),
        [] {
          stub.mouseButtonsPressed = {0, 1};
        }},
       Outcome::StillPaused},
      // Rows 12 pixels tall about each entry: canvas y 93 is on "Retry" (92).
      {"a touch on Retry",
       {[] {
         stub.touches = {{3, 360.0F, 282.0F}};
       }},
       Outcome::Retry},
      {"a touch on Quit",
       {[] {
         // 318 / 3 is canvas y 106, one row of 12 below the touch on Retry at 282 / 3 = 94.
         stub.touches = {{3, 360.0F, 318.0F}};
       }},
       Outcome::Quit},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    stub.gamepadsAvailable = {0};
    startAt(5.0);
    playUntil(chartNotes[3].time);
    step({KEY_X});  // a press, so that Retry has something to reset
    playUntil(6.0);
    step({KEY_ESCAPE});
    // The sum of all three grades, not only the bad ones; the StillPaused case compares it after
    // its input.
    const std::uint32_t badBefore = game.badCount + game.goodCount + game.perfectCount;
    for (const auto& input : c.frames) {
      step(input);
    }
    switch (c.outcome) {
      case Outcome::StillPaused:
        EXPECT_EQ(game.pausePhase, PausePhase::Paused);
        EXPECT_EQ(game.badCount + game.goodCount + game.perfectCount, badBefore) << "no press was judged";
        break;
      case Outcome::LeadIn:
        EXPECT_EQ(game.pausePhase, PausePhase::LeadIn);
        // The count starts in the very frame that chose Resume, not in the one after.
        EXPECT_EQ(game.leadInStartTime, now);
        break;
      case Outcome::Retry:
        EXPECT_EQ(game.screen, ScreenId::Play);
        EXPECT_EQ(game.pausePhase, PausePhase::Playing);
        // Retry restarts the song in the choosing frame, so song time is 0 there.
        EXPECT_EQ(game.songStartTime, now);
        EXPECT_EQ(game.nextNote, 0);
        EXPECT_EQ(game.badCount + game.goodCount + game.perfectCount, 0U);
        EXPECT_EQ(game.lastPressTime, farPast);
        EXPECT_EQ(stub.count("StopMusicStream"), 1U);
        EXPECT_EQ(stub.count("PlayMusicStream"), 1U);
        break;
      case Outcome::Quit:
        EXPECT_EQ(game.screen, ScreenId::Title);
        EXPECT_FALSE(game.songRunning);
        EXPECT_EQ(game.menuSelection, 0) << "Start highlighted";
        EXPECT_EQ(stub.count("StopMusicStream"), 1U);
        break;
    }
    TearDown();
  }
}

TEST_F(PauseTest, WhilePausedNothingMovesAndTheMusicStandsStill) {
  startAt(2.0);
  playUntil(chartNotes[6].time - 0.2);  // notes in flight, the character readied
  step({KEY_P});
  const float heldAt = GetMusicTimePlayed(game.song);
  step();
  // The baseline is the second paused frame, since the first one also makes the calls that open
  // the pause, such as PauseMusicStream.
  const std::vector<StubCall> first = stub.calls;
  for (int i = 0; i < 300; ++i) {  // five seconds
    // X is a lane key during play and does nothing on the panel, so a press that leaked through
    // would show in lastPressTime.
    step({KEY_X});
    // Checked before the loop below, which indexes both lists by the baseline's size.
    ASSERT_EQ(stub.calls.size(), first.size()) << "frame " << i;
    for (std::size_t k = 0; k < first.size(); ++k) {
      ASSERT_EQ(stub.calls[k].name, first[k].name) << "frame " << i;
      ASSERT_EQ(stub.calls[k].args, first[k].args) << "frame " << i << ", " << first[k].name;
    }
  }
  EXPECT_EQ(GetMusicTimePlayed(game.song), heldAt);
  EXPECT_EQ(game.lastPressTime, farPast);
}

TEST_F(PauseTest, AfterTheCountTheMusicIsHeardOnTheClockWithNoSeekAfterwards) {
  startAt(3.0);
  playUntil(20.0);
  step({KEY_ESCAPE});
  // Song time at the pause, a little under 20, as pausedAt is the last frame played before Escape.
  const double stoodAt = game.pausedAt - game.songStartTime;
  for (int i = 0; i < 120; ++i) {
    step();
  }
  step({KEY_ENTER});
  // Read after the frame that chose Resume, so the single seek expected below must come from the
  // count.
  const int seeksBefore = stream.seekCount;
  countIn();
  EXPECT_NEAR(now - game.leadInStartTime, leadInDuration, frameTime);
  EXPECT_EQ(stream.seekCount, seeksBefore + 1) << "the music put where the clock is, once";
  EXPECT_EQ(stub.count("ResumeMusicStream"), 1U);
  // Where the clock stood, plus what the sound takes to be heard.
  EXPECT_NEAR(stream.lastSeek.position, stoodAt + stream.latency(), 0.01);
  const double goOnAt = game.songStartTime;
  // The start time has moved forward by the whole wait, the two seconds on the panel and the
  // count, so the song goes on from where it stood.
  EXPECT_DOUBLE_EQ(now - goOnAt, stoodAt);
  double worst = 0.0;
  // Ten more seconds of song, keeping the largest lag in either direction, so a slow drift would
  // show as well as a jump.
  while (songTime() < 30.0) {
    step();
    worst = std::max(worst, std::abs(stream.lagAt(game.songStartTime)));
  }
  EXPECT_EQ(stream.seekCount, seeksBefore + 1) << "no seek after the count";
  EXPECT_LT(worst, 0.008) << "heard within a mixing period of the clock";
}

// A player who presses each note in the first frame at or after its time,
// leaving every seventh note to pass; the judgements it gets.
struct Judged {
  // Song time, not clock time: a paused run's later judgements come seconds later on the clock and
  // must still match the unpaused run's.
  double t;
  // Empty for a Miss.
  std::optional<Grade> grade;
  bool operator==(const Judged&) const = default;
};

class PausedPlayTest : public PauseTest {
 protected:
  // The whole song, with a pause by Escape in the first frame at or after
  // song time `pauseAt`, resumed after two seconds with Enter.
  std::vector<Judged> play(std::optional<double> pauseAt) {
    // Called here because a test runs several plays; each one starts from a new game.
    SetUp();
    startAt(1.0);
    std::vector<Judged> judged;
    std::size_t next = 0;
    double lastJudged = farPast;
    bool paused = false;
    while (game.screen == ScreenId::Play) {
      // The song time the coming frame will have, so the choice of input is made before the frame
      // runs.
      const double t = now + frameTime - game.songStartTime;
      if (pauseAt && !paused && t >= *pauseAt) {
        paused = true;
        step({KEY_ESCAPE});
        for (int i = 0; i < 120; ++i) {
          step();
        }
        step({KEY_ENTER});
        countIn();
        // Works out t anew. The count ends at the song time where the play stood, so the next
        // frame has the time that the pause took the place of. With pauseAt = 0.49 the song stands
        // at 29/60 s and then plays 30/60 s, as the unpaused run does.
        continue;
      }
      // Steps over notes 6, 13, 20 and so on without a press once they are due, leaving the game
      // to judge them as passed.
      while (next < chartNoteCount && next % 7 == 6 && chartNotes[next].time <= t) {
        ++next;
      }
      if (next < chartNoteCount && chartNotes[next].time <= t) {
        step({chartNotes[next].lane == 0 ? KEY_Z : KEY_X});
        ++next;
      } else {
        step();
      }
      // A changed time is the sign of a new judgement, so one that stays on show for many frames
      // is recorded once.
      if (game.lastJudgementTime != lastJudged) {
        lastJudged = game.lastJudgementTime;
        judged.push_back({lastJudged, game.lastJudgement});
      }
    }
    // Copied out before TearDown for the caller to compare: perfect, good, bad, hits, in that
    // order.
    counts = {game.perfectCount, game.goodCount, game.badCount, game.hitCount};
    mean = game.errorStats;
    TearDown();
    return judged;
  }

  std::vector<std::uint32_t> counts;
  double mean = 0.0;
};

TEST_F(PausedPlayTest, APausedPlayIsJudgedAsTheSamePressesUnpaused) {
  const std::vector<Judged> unpaused = play(std::nullopt);
  const std::vector<std::uint32_t> unpausedCounts = counts;
  const double unpausedMean = mean;
  // Keeps the comparison from passing on two empty plays. Of the 150 notes 21 are let pass, which
  // leaves 129 to press.
  ASSERT_GT(unpausedCounts[0], 100U);
  struct Moment {
    const char* name;
    double t;
  };
  // The last moment is 0.02 s before the end, more than one frame of 0.0167 s, so the first frame
  // at or after it still falls inside the song.
  const std::vector<Moment> moments = {
      {"before the first note", 0.5},
      {"inside the first note's window", chartNotes[0].time},
      {"just after a hit", chartNotes[10].time + 0.03},
      {"while a let-pass note shows Passed", chartNotes[13].time + 0.12},
      {"while the character is readied", chartNotes[30].time - 0.3},
      {"just before the song's end", songEndTime - 0.02},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.name);
    const std::vector<Judged> paused = play(m.t);
    EXPECT_EQ(counts, unpausedCounts);
    EXPECT_NEAR(mean, unpausedMean, 1e-9);
    // Must stop the test on a difference, since the loop reads both lists by the same index.
    ASSERT_EQ(paused.size(), unpaused.size());
    for (std::size_t i = 0; i < paused.size(); ++i) {
      EXPECT_NEAR(paused[i].t, unpaused[i].t, 1e-9) << i;
      EXPECT_EQ(paused[i].grade, unpaused[i].grade) << i;
    }
  }
}

TEST_F(PauseTest, TakenAwayDuringTheSlideThePlayOpensPaused) {
  game.screen = ScreenId::Title;
  now = 1.0;
  frame(now, {KEY_ENTER});  // Start
  ASSERT_EQ(game.screen, ScreenId::EnterPlay);
  // Focus is away for a single frame and back well before the play opens, so the game has to
  // remember the loss through the rest of the slide.
  stub.windowFocused = false;
  step();
  stub.windowFocused = true;
  while (game.screen == ScreenId::EnterPlay) {
    step();
  }
  ASSERT_EQ(game.screen, ScreenId::Play);
  const double songStart = game.songStartTime;
  step();
  EXPECT_EQ(game.pausePhase, PausePhase::Paused);
  EXPECT_EQ(game.pausedAt, songStart) << "at song time 0";
}

TEST_F(PauseTest, TakenAwayDuringACalibrationItStopsAndCalibrateIsOfferedAgain) {
  const ScratchConfig config;
  game.screen = ScreenId::Title;
  now = 1.0;
  frame(now, {KEY_O});
  ASSERT_TRUE(game.optionsOpen);
  step({KEY_DOWN});
  step({KEY_ENTER});
  ASSERT_EQ(game.calibrationPhase, CalibrationPhase::Listening);
  step();
  stub.windowMinimized = true;
  step();
  EXPECT_EQ(game.calibrationPhase, CalibrationPhase::Off);
  // The selection stays on the entry that was running, so one confirm starts the calibration
  // again.
  EXPECT_EQ(game.optionsSelection, static_cast<std::uint8_t>(OptionsEntry::Calibrate));
  EXPECT_EQ(stub.count("StopMusicStream"), 1U);
  EXPECT_TRUE(game.optionsOpen);
}

TEST_F(PauseTest, QuitShowsTheTitleFromTheNextFrameWithoutSeeingTheChoosingKey) {
  startAt(1.0);
  playUntil(4.0);
  step({KEY_ESCAPE});
  step({KEY_UP});
  step({KEY_Z});
  ASSERT_EQ(game.screen, ScreenId::Title);
  EXPECT_FALSE(drew("Start")) << "the title is not drawn in the frame that chose Quit";
  step();
  // Quit leaves Start highlighted, so a confirm carried over into this frame would have left the
  // title for a new play.
  EXPECT_EQ(game.screen, ScreenId::Title);
  EXPECT_TRUE(drew("Start"));
}

TEST_F(PauseTest, ThePauseMarkShowsOnlyOnATouchScreenAndItsTouchIsNoLanePress) {
  startAt(1.0);
  step();
  EXPECT_FALSE(drew("||"));
  game.touchScreen = true;
  step();
  EXPECT_TRUE(drew("||"));
  // Puts the touch in the first frame at or after a note's time, when a lane press would count for
  // that note.
  playUntil(chartNotes[0].time);
  stub.touches = {{1, 660.0F, 30.0F}};  // on the mark, in the right half: lane 1's
  step();
  EXPECT_EQ(game.pausePhase, PausePhase::Paused);
  EXPECT_EQ(game.lastPressTime, farPast);
}

}  // namespace
