// Thousands of seeded random plays through the game's frame routine, each one
// entered from the title and left through the results: frames of random length
// (jitter, long frames, stalls of many seconds, some longer than one frame's
// batch of notes can make up), presses of either button by key or mouse, both at
// once, and keys the play does not read. The play's invariants are checked after
// every frame and, inside every play frame, at the point between the judgement
// and the drawing, where a note struck with Z has not yet been removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>

#include "platform/records_place.h"
#include "play/character.h"
#include "play/input.h"
#include "play/judgement.h"
#include "play/note_intake.h"
#include "play/play_flow.h"
#include "play/playfield.h"
#include "support/game_fixture.h"

namespace {

constexpr double frameTime = 1.0 / 60.0;
constexpr double timeSlack = 1e-9;  // for comparisons of sums of frame times

// A sanitizer build runs many times slower: fewer plays there, as it looks for
// memory faults rather than for rare paths.
#if defined(__SANITIZE_ADDRESS__)
constexpr int playScale = 10;
#else
constexpr int playScale = 1;
#endif

// What the player's hands do in one frame.
enum class Hands : std::uint8_t {
  None,
  Z,
  X,
  LeftButton,
  RightButton,
  ZAndX,
  BothButtons,
  ZAndRightButton,
  XAndLeftButton,
  ZAndLeftButton,
  ZAndSpace,
  Space,
  Enter,
  UpAndDown,
  JAndK,
  OptionsKey,
  LetterA,
  Count,
};

// The lane the game is to read from these hands: lane 0 wins when both are pressed.
std::optional<std::uint8_t> laneOf(Hands hands) {
  switch (hands) {
    case Hands::Z:
    case Hands::LeftButton:
    case Hands::ZAndX:
    case Hands::BothButtons:
    case Hands::ZAndRightButton:
    case Hands::XAndLeftButton:
    case Hands::ZAndLeftButton:
    case Hands::ZAndSpace:
      return 0;
    case Hands::X:
    case Hands::RightButton:
      return 1;
    default:
      return std::nullopt;
  }
}

bool bothLanes(Hands hands) {
  return hands == Hands::ZAndX || hands == Hands::BothButtons || hands == Hands::ZAndRightButton ||
         hands == Hands::XAndLeftButton;
}

// How frame times are drawn for a play.
enum class Pace : std::uint8_t { Steady, Jittery, Slow, Erratic, Stalls, Count };

const char* paceName(Pace pace) {
  static constexpr std::array<const char*, 5> names{"steady", "jittery", "slow", "erratic", "stalls"};
  return names.at(static_cast<std::size_t>(pace));
}

// How the player presses: aiming at the notes with some spread, wrong lanes and
// skipped notes, plus random presses of anything.
struct Player {
  bool aims = false;
  double spread = 0.0;  // standard deviation of the aim, seconds
  double wrongRate = 0.0;
  double skipRate = 0.0;
  double mouseRate = 0.0;
  double mashRate = 0.0;  // chance per frame of a random press
};

std::string describe(const Player& p) {
  std::ostringstream out;
  out << (p.aims ? "aims" : "does not aim") << ", spread " << p.spread << ", wrong " << p.wrongRate << ", skip "
      << p.skipRate << ", mouse " << p.mouseRate << ", mash " << p.mashRate;
  return out.str();
}

// Totals over every play, to show the random plays reached the rare paths.
struct Coverage {
  long plays = 0;
  long playFrames = 0;
  long zeroFrames = 0;       // frames with dt = 0
  long stallsPastBatch = 0;  // frames longer than 16 s
  long fullBatches = 0;      // frames that took 31 notes
  long fullLists = 0;        // frames that found activeNotes full
  long gradedInStalls = 0;   // graded hits by a press in a frame longer than 1 s
  long multiJudgements = 0;  // presses that judged two notes or more
  long wrongLane = 0;        // notes used up by the wrong button
  long bothLanesJudged = 0;  // judgements by a press of both lanes at once
  long graded = 0;
  long playsAllTaken = 0;  // plays in which all 150 notes were taken
  long maxActive = 0;
};

class RandomPlayTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    stub.recordCalls = false;
    // The first sprite drawn in a play frame is the character, after the
    // judgement and before the notes are advanced and removed.
    stub.onCall = [this](const char* name) {
      if (insidePlayFrame_ && !midFrameSeen_ && std::strcmp(name, "DrawTextureRec") == 0) {
        midFrameSeen_ = true;
        checkMidFrame();
      }
    };
  }

  void TearDown() override {
    stub.onCall = nullptr;
    GameFixture::TearDown();
  }

  // Plays `count` plays, one after the other from the title, with seeds from
  // `firstSeed`; `choosePace` picks each play's pace.
  template <typename ChoosePace>
  void playMany(int count, std::uint64_t firstSeed, ChoosePace choosePace) {
    for (int i = 0; i < count && failure_.empty(); ++i) {
      const std::uint64_t seed = firstSeed + static_cast<std::uint64_t>(i);
      rng_.seed(seed);
      pace_ = choosePace(rng_);
      player_ = randomPlayer();
      context_ = "seed " + std::to_string(seed) + " (" + paceName(pace_) + ", " + describe(player_) + ")";
      forgetKeptPlays();
      playOnce();
    }
    ASSERT_TRUE(failure_.empty()) << failure_;
  }

  Coverage coverage_;

 private:
  // Each play keeps only itself: what is kept is the records tests' to check,
  // and the game reads every play kept (up to 10,000) at each results screen,
  // which made tens of thousands of plays take minutes.
  static void forgetKeptPlays() {
    RecordsPlace place{};
    std::error_code ignored;
    if (recordsPlace(place)) std::filesystem::remove(place.data(), ignored);
  }

  // The game state a frame started from.
  struct Before {
    std::uint16_t nextNote = 0;
    std::uint16_t missCursor = 0;
    std::uint16_t cueCursor = 0;
    std::uint32_t hitCount = 0;
    double lastPressTime = 0.0;
  };

  // One chart note over one play.
  struct NoteTrack {
    bool live = false;  // in activeNotes after the last frame
    bool gone = false;  // was in activeNotes and has been removed
    std::optional<double> judgedAt;
    ActiveNoteState judgedAs = ActiveNoteState::Incoming;
  };

  double uniform(double from, double to) { return std::uniform_real_distribution<double>(from, to)(rng_); }
  bool chance(double p) { return uniform(0.0, 1.0) < p; }

  Player randomPlayer() {
    Player p;
    p.aims = chance(0.6);
    p.spread = std::array{0.004, 0.02, 0.06}.at(rng_() % 3);
    p.wrongRate = std::array{0.0, 0.1, 0.5}.at(rng_() % 3);
    p.skipRate = std::array{0.0, 0.2}.at(rng_() % 2);
    p.mouseRate = std::array{0.0, 0.3, 1.0}.at(rng_() % 3);
    p.mashRate = std::array{0.0, 0.01, 0.1, 0.5, 0.95}.at(rng_() % 5);
    return p;
  }

  double nextFrameTime() {
    const double r = uniform(0.0, 1.0);
    switch (pace_) {
      case Pace::Steady:
        return r < 0.01 ? 0.0 : frameTime;
      case Pace::Jittery:
        return r < 0.02 ? 0.0 : uniform(0.0005, 0.05);
      case Pace::Slow:
        return uniform(0.05, 0.35);
      case Pace::Erratic:
        if (r < 0.9) return uniform(0.008, 0.025);
        if (r < 0.98) return uniform(0.05, 1.0);
        if (r < 0.995) return uniform(1.0, 10.0);
        return uniform(10.0, 40.0);
      case Pace::Stalls:
      case Pace::Count:
        if (r < 0.5) return uniform(0.005, 0.03);
        if (r < 0.9) return uniform(1.0, 12.0);
        return uniform(16.0, 40.0);
    }
    return frameTime;
  }

  Hands randomHands() { return static_cast<Hands>(rng_() % static_cast<unsigned>(Hands::Count)); }

  // The player's hands in a play frame at song time t.
  Hands handsAt(double t) {
    Hands hands = Hands::None;
    if (player_.aims) {
      std::optional<std::uint8_t> lane;
      while (aimed_ < chartNoteCount && aimTime_ <= t) {
        if (!chance(player_.skipRate)) {
          lane = chartNotes[aimed_].lane;
          if (chance(player_.wrongRate)) lane = static_cast<std::uint8_t>(1 - *lane);
        }
        ++aimed_;
        aimTime_ = aimed_ < chartNoteCount
                       ? chartNotes[aimed_].time + std::normal_distribution<>(0.0, player_.spread)(rng_)
                       : 1e9;
      }
      if (lane) {
        const bool mouse = chance(player_.mouseRate);
        hands = *lane == 0 ? (mouse ? Hands::LeftButton : Hands::Z) : (mouse ? Hands::RightButton : Hands::X);
      }
    }
    if (chance(player_.mashRate)) hands = randomHands();
    return hands;
  }

  void frameWith(double now, Hands hands) {
    switch (hands) {
      case Hands::None:
      case Hands::Count:
        frame(now);
        break;
      case Hands::Z:
        frame(now, {KEY_Z});
        break;
      case Hands::X:
        frame(now, {KEY_X});
        break;
      case Hands::LeftButton:
        frame(now, {}, {MOUSE_BUTTON_LEFT});
        break;
      case Hands::RightButton:
        frame(now, {}, {MOUSE_BUTTON_RIGHT});
        break;
      case Hands::ZAndX:
        frame(now, {KEY_Z, KEY_X});
        break;
      case Hands::BothButtons:
        frame(now, {}, {MOUSE_BUTTON_LEFT, MOUSE_BUTTON_RIGHT});
        break;
      case Hands::ZAndRightButton:
        frame(now, {KEY_Z}, {MOUSE_BUTTON_RIGHT});
        break;
      case Hands::XAndLeftButton:
        frame(now, {KEY_X}, {MOUSE_BUTTON_LEFT});
        break;
      case Hands::ZAndLeftButton:
        frame(now, {KEY_Z}, {MOUSE_BUTTON_LEFT});
        break;
      case Hands::ZAndSpace:
        frame(now, {KEY_Z, KEY_SPACE});
        break;
      case Hands::Space:
        frame(now, {KEY_SPACE});
        break;
      case Hands::Enter:
        frame(now, {KEY_ENTER});
        break;
      case Hands::UpAndDown:
        frame(now, {KEY_UP, KEY_DOWN});
        break;
      case Hands::JAndK:
        frame(now, {KEY_J, KEY_K});
        break;
      case Hands::OptionsKey:  // Escape pauses the play: the title's O stands for a key that means nothing here
        frame(now, {KEY_O});
        break;
      case Hands::LetterA:
        frame(now, {KEY_A});
        break;
    }
  }

  void fail(const std::string& what) {
    if (!failure_.empty()) return;
    std::ostringstream out;
    out << context_ << ", frame " << frameNumber_ << " at song time " << (now_ - game.songStartTime) << " (dt " << dt_
        << ", hands " << static_cast<int>(hands_) << "): " << what;
    failure_ = out.str();
  }

  // The message is only built when the check fails: checks run millions of times.
  template <typename Message>
  void check(bool ok, Message message) {
    if (!ok) fail(message());
  }

  // Title -> Start -> the slide -> a play -> the results -> Return -> Title.
  void playOnce() {
    check(game.screen == ScreenId::Title && game.menuSelection == 0,
          [&] { return "the play did not begin on the title with Start"; });
    now_ += frameTime;
    frameWith(now_, Hands::Enter);
    check(game.screen == ScreenId::EnterPlay, [&] { return "Enter on Start did not begin the slide"; });
    while (game.screen == ScreenId::EnterPlay && failure_.empty()) {
      now_ += nextFrameTime();
      frameWith(now_, Hands::None);
    }
    check(game.screen == ScreenId::Play && game.songRunning, [&] { return "the slide did not end in play"; });
    if (!failure_.empty()) return;

    tracks_ = {};
    frameNumber_ = 0;
    aimed_ = 0;
    aimTime_ = chartNotes[0].time + std::normal_distribution<>(0.0, player_.spread)(rng_);
    lastBatch_ = 0;
    while (game.screen == ScreenId::Play && failure_.empty()) {
      playFrame();
    }
    if (!failure_.empty()) return;
    endOfPlay();
  }

  void playFrame() {
    dt_ = nextFrameTime();
    now_ += dt_;
    ++frameNumber_;
    const double t = now_ - game.songStartTime;
    hands_ = handsAt(t);
    coverage_.zeroFrames += dt_ == 0.0 ? 1 : 0;
    coverage_.stallsPastBatch += dt_ > 16.0 ? 1 : 0;

    before_ = Before{game.nextNote, game.missCursor, game.cueCursor, game.hitCount, game.lastPressTime};
    insidePlayFrame_ = true;
    midFrameSeen_ = false;
    frameWith(now_, hands_);
    insidePlayFrame_ = false;
    ++coverage_.playFrames;
    check(midFrameSeen_, [&] { return "the character was not drawn in a play frame"; });
    checkAfterFrame(t);
  }

  // Between the judgement and the drawing: every note taken so far and not yet
  // removed is here exactly once, and every struck entry was struck in this
  // frame or keeps the judgement it had.
  void checkMidFrame() {
    const double t = now_ - game.songStartTime;
    std::array<int, chartNoteCount> seen{};
    midActive_ = game.activeCount;
    check(game.activeCount <= activeNoteCapacity,
          [&] { return "activeCount " + std::to_string(game.activeCount) + " over 64"; });
    int judgedNow = 0;
    int gradedNow = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(game.activeCount, activeNoteCapacity); ++i) {
      const ActiveNote& entry = game.activeNotes[i];
      const std::uint16_t index = entry.noteIndex;
      if (index >= game.nextNote || index >= chartNoteCount) {
        fail("entry for note " + std::to_string(index) + ", not yet taken (nextNote " + std::to_string(game.nextNote) +
             ")");
        return;
      }
      NoteTrack& track = tracks_.at(index);
      check(++seen.at(index) == 1, [&] { return "note " + std::to_string(index) + " is in activeNotes twice"; });
      check(!track.gone, [&] { return "note " + std::to_string(index) + " came back after it was removed"; });
      check(static_cast<int>(entry.state) <= 3,
            [&] { return "entry with state " + std::to_string(static_cast<int>(entry.state)); });
      const bool struck = entry.state == ActiveNoteState::Struck0 || entry.state == ActiveNoteState::Struck1;
      if (!struck) {
        check(!track.judgedAt, [&] { return "note " + std::to_string(index) + " was judged and is unjudged again"; });
        continue;
      }
      if (track.judgedAt) {
        check(entry.phaseTime == *track.judgedAt && entry.state == track.judgedAs, [&] {
          return "note " + std::to_string(index) + " judged twice: at " + std::to_string(*track.judgedAt) +
                 " and again at " + std::to_string(entry.phaseTime);
        });
        continue;
      }
      // Struck in this frame.
      track.judgedAt = entry.phaseTime;
      track.judgedAs = entry.state;
      ++judgedNow;
      const Note& note = chartNotes.at(index);
      check(entry.phaseTime == t,
            [&] { return "note " + std::to_string(index) + " struck with a time not of this frame"; });
      check(note.time >= t - dt_ - badWindow - timeSlack && note.time <= t + badWindow + timeSlack, [&] {
        return "note " + std::to_string(index) + " at " + std::to_string(note.time) + " judged out of reach";
      });
      const std::optional<std::uint8_t> lane = laneOf(hands_);
      check(lane.has_value(),
            [&] { return "note " + std::to_string(index) + " judged in a frame without a press of either lane"; });
      check(t <= pressCutoff && t >= before_.lastPressTime + repressGuard, [&] {
        return "note " + std::to_string(index) + " judged by a press the guard or the cutoff should have ignored";
      });
      if (lane) {
        check((entry.state == ActiveNoteState::Struck0) == (*lane == 0),
              [&] { return "note " + std::to_string(index) + " struck by the other lane than was pressed"; });
      }
      const bool matches = (entry.state == ActiveNoteState::Struck0) == (note.lane == 0);
      gradedNow += matches ? 1 : 0;
      coverage_.gradedInStalls += matches && dt_ > 1.0 ? 1 : 0;
      coverage_.wrongLane += matches ? 0 : 1;
      coverage_.bothLanesJudged += bothLanes(hands_) ? 1 : 0;
    }
    for (std::uint16_t index = before_.nextNote; index < game.nextNote && index < chartNoteCount; ++index) {
      check(seen.at(index) == 1,
            [&] { return "note " + std::to_string(index) + " was taken but is not in activeNotes"; });
    }
    for (std::size_t index = 0; index < before_.nextNote; ++index) {
      check(!tracks_.at(index).live || seen.at(index) == 1,
            [&] { return "note " + std::to_string(index) + " left activeNotes before the drawing"; });
    }
    check(game.hitCount - before_.hitCount == static_cast<std::uint32_t>(gradedNow), [&] {
      return std::to_string(gradedNow) + " notes struck by their own lane but hitCount grew by " +
             std::to_string(game.hitCount - before_.hitCount);
    });
    // The pop-up raised in this frame has a cause in it: a graded hit, or a
    // Miss, which is a wrong-lane press or a note whose window closed unjudged.
    // (A frame of dt 0 has the previous frame's song time: not told apart.)
    if (dt_ > 0.0 && game.lastJudgementTime == t) {
      if (game.lastJudgement) {
        check(gradedNow > 0, [&] { return "a grade pop-up raised without a graded hit"; });
      } else {
        bool unjudgedPassed = false;
        for (std::size_t index = before_.missCursor; index < game.missCursor && index < chartNoteCount; ++index) {
          unjudgedPassed = unjudgedPassed || !tracks_.at(index).judgedAt;
        }
        check(judgedNow > gradedNow || unjudgedPassed, [&] {
          return "a Miss raised for no note: the miss cursor went from " + std::to_string(before_.missCursor) + " to " +
                 std::to_string(game.missCursor) + " over judged notes only";
        });
      }
    }
    coverage_.multiJudgements += judgedNow >= 2 ? 1 : 0;
    coverage_.graded += gradedNow;
    coverage_.maxActive = std::max<long>(coverage_.maxActive, game.activeCount);
  }

  void checkAfterFrame(double t) {
    check(game.perfectCount + game.goodCount + game.badCount == game.hitCount, [&] {
      return "perfect + good + bad = " + std::to_string(game.perfectCount + game.goodCount + game.badCount) +
             ", hitCount " + std::to_string(game.hitCount);
    });
    const std::array<std::tuple<const char*, std::uint16_t, std::uint16_t>, 3> cursors{{
        {"nextNote", before_.nextNote, game.nextNote},
        {"missCursor", before_.missCursor, game.missCursor},
        {"cueCursor", before_.cueCursor, game.cueCursor},
    }};
    for (const auto& cursor : cursors) {
      const auto [name, was, is] = cursor;
      check(is >= was && is <= chartNoteCount, [&, name = name, was = was, is = is] {
        return std::string(name) + " went from " + std::to_string(was) + " to " + std::to_string(is);
      });
    }
    check(game.activeCount <= activeNoteCapacity,
          [&] { return "activeCount " + std::to_string(game.activeCount) + " over 64"; });
    check(game.hitCount >= before_.hitCount, [&] { return "hitCount went down"; });
    check(std::isfinite(game.errorStats) && game.errorStats >= 0.0,
          [&] { return "errorStats " + std::to_string(game.errorStats); });
    check(game.hitCount != 0 || game.errorStats == 0.0, [&] { return "an error without a graded hit"; });
    check(game.screen == ScreenId::Play || game.screen == ScreenId::LeavePlay,
          [&] { return "screen " + std::to_string(static_cast<int>(game.screen)) + " during a play"; });
    check(game.songRunning == (game.screen == ScreenId::Play), [&] { return "songRunning and the screen disagree"; });
    check((game.screen == ScreenId::LeavePlay) == (t > songEndTime),
          [&] { return "the play did not end exactly past its end"; });

    // Notes are taken on time: never early, and none left behind unless the
    // frame's batch or activeNotes was full.
    std::size_t due = 0;
    while (due < chartNoteCount && chartNotes.at(due).time <= lookAhead + t) ++due;
    lastBatch_ = static_cast<std::size_t>(game.nextNote - before_.nextNote);
    check(game.nextNote <= due,
          [&] { return "note " + std::to_string(game.nextNote - 1) + " taken before it was due"; });
    check(lastBatch_ <= noteBatchSize, [&] { return std::to_string(lastBatch_) + " notes taken in one frame"; });
    check(game.nextNote == due || lastBatch_ == noteBatchSize || midActive_ == activeNoteCapacity, [&] {
      return "only " + std::to_string(lastBatch_) + " notes taken with " + std::to_string(due - game.nextNote) +
             " more due";
    });
    coverage_.fullBatches += lastBatch_ == noteBatchSize ? 1 : 0;
    coverage_.fullLists += midActive_ == activeNoteCapacity ? 1 : 0;

    // A note whose Bad window closed before the frame's start is past the miss cursor.
    std::size_t closed = 0;
    while (closed < chartNoteCount && (chartNotes.at(closed).time + badWindow) + dt_ < t) ++closed;
    check(game.missCursor >= closed, [&] {
      return "missCursor " + std::to_string(game.missCursor) + " lags behind note " + std::to_string(closed - 1) +
             ", whose Bad window has closed";
    });

    std::array<bool, chartNoteCount> live{};
    for (std::size_t i = 0; i < std::min<std::size_t>(game.activeCount, activeNoteCapacity); ++i) {
      live.at(std::min<std::size_t>(game.activeNotes[i].noteIndex, chartNoteCount - 1)) = true;
    }
    for (std::size_t index = 0; index < chartNoteCount; ++index) {
      NoteTrack& track = tracks_.at(index);
      if (track.live && !live.at(index)) track.gone = true;
      track.live = live.at(index);
      // Taken and removed in the same frame (a late note, or one struck with Z).
      if (index >= before_.nextNote && index < game.nextNote && !live.at(index)) track.gone = true;
    }
  }

  // LeavePlay -> Results: the figures shown add up with the counts; Return.
  void endOfPlay() {
    ++coverage_.plays;
    // A long last frame may end the play with notes it had no room to take.
    check(game.nextNote == chartNoteCount || lastBatch_ == noteBatchSize || midActive_ == activeNoteCapacity,
          [&] { return "the play ended with notes never taken: nextNote " + std::to_string(game.nextNote); });
    coverage_.playsAllTaken += game.nextNote == chartNoteCount ? 1 : 0;
    std::size_t judged = 0;
    for (const NoteTrack& track : tracks_) judged += track.judgedAt ? 1 : 0;
    check(game.hitCount <= judged, [&] { return "more graded hits than judged notes"; });

    for (int i = 0; i < 60 && game.screen == ScreenId::LeavePlay; ++i) {
      now_ += frameTime;
      frameWith(now_, Hands::None);
    }
    check(game.screen == ScreenId::Results, [&] { return "the results did not come"; });
    if (!failure_.empty()) return;

    const std::uint32_t sum = game.perfectCount + game.goodCount + game.badCount;
    check(sum <= chartNoteCount, [&] { return "more graded hits than notes: " + std::to_string(sum); });
    const std::array<std::string, 4> expected{std::to_string(game.perfectCount), std::to_string(game.goodCount),
                                              std::to_string(game.badCount), std::to_string(chartNoteCount - sum)};
    stub.recordCalls = true;
    now_ += frameTime;
    frameWith(now_, Hands::None);
    stub.recordCalls = false;
    const std::array<double, 4> rows{34, 44, 54, 64};
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::optional<std::string> shown;
      for (const StubCall& call : stub.calls) {
        if (call.name == "DrawTextEx" && call.args.at(1) == 150 && call.args.at(2) == rows.at(i)) shown = call.text;
      }
      check(shown == expected.at(i), [&] {
        return "results row " + std::to_string(i) + " shows '" + shown.value_or("nothing") + "', the counts make it " +
               expected.at(i);
      });
    }
    stub.calls.clear();

    now_ += frameTime;
    frameWith(now_, Hands::Enter);
    check(game.screen == ScreenId::Title, [&] { return "Return did not go back to the title"; });
  }

  std::mt19937_64 rng_;
  Pace pace_ = Pace::Steady;
  Player player_;
  std::string context_;
  std::string failure_;

  double now_ = 1.0;
  double dt_ = 0.0;
  Hands hands_ = Hands::None;
  long frameNumber_ = 0;
  std::size_t aimed_ = 0;
  double aimTime_ = 0.0;

  bool insidePlayFrame_ = false;
  bool midFrameSeen_ = false;
  std::size_t midActive_ = 0;
  std::size_t lastBatch_ = 0;
  Before before_;
  std::array<NoteTrack, chartNoteCount> tracks_{};
};

void report(const char* what, const Coverage& c) {
  std::cout << what << ": " << c.plays << " plays, " << c.playFrames << " play frames; " << c.zeroFrames
            << " frames of dt 0, " << c.stallsPastBatch << " longer than 16 s, " << c.fullBatches
            << " full batches of 31, " << c.fullLists << " frames with activeNotes full; " << c.graded
            << " graded hits, " << c.multiJudgements << " presses judging two notes or more, " << c.gradedInStalls
            << " hits graded in frames longer than 1 s, " << c.wrongLane << " notes used up by the wrong button, "
            << c.bothLanesJudged << " judged by both lanes at once; " << c.playsAllTaken
            << " plays took all 150 notes; at most " << c.maxActive << " notes active\n";
}

// Every pace and every kind of player, a few thousand plays.
TEST_F(RandomPlayTest, EveryPaceAndPlayerKeepsThePlayConsistent) {
  playMany(7000 / playScale, 1000,
           [](std::mt19937_64& rng) { return static_cast<Pace>(rng() % static_cast<unsigned>(Pace::Count)); });
  report("every pace", coverage_);
  EXPECT_GT(coverage_.zeroFrames, 0);
  EXPECT_GT(coverage_.stallsPastBatch, 0);
  EXPECT_GT(coverage_.fullBatches, 0);
  EXPECT_GT(coverage_.multiJudgements, 0);
  EXPECT_GT(coverage_.wrongLane, 0);
  EXPECT_GT(coverage_.bothLanesJudged, 0);
}

// Plays made mostly of stalls of seconds, many longer than one frame's batch
// can make up: short in frames, so many more of them.
TEST_F(RandomPlayTest, StallsLongerThanABatchLoseNoNote) {
  playMany(50000 / playScale, 500000, [](std::mt19937_64&) { return Pace::Stalls; });
  report("stalls", coverage_);
  EXPECT_GT(coverage_.fullBatches, 100);
  EXPECT_GT(coverage_.multiJudgements, 0);
}

}  // namespace
