// The game stopped (SIGSTOP) for 20 s in the middle of play and continued:
// it carries on where the song clock says, the notes that fell due meanwhile
// go by unplayed and are counted as misses, the other notes are still played
// and graded, and the results come at the song's end.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include "harness/game_run.h"
#include "harness/player.h"
#include "songs/built_in_chart.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

// The process state letter from /proc: 'T' while stopped.
char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

// A flying note on its way down after the hit point (the approach never
// goes below y 120 at its centre).
bool fallingNoteShown(const RgbImage& canvas) {
  for (const Sprite& frame : GamePictures::get().noteFrames) {
    for (const auto& [x, y] : findSprite(canvas, frame, {-30, -30, canvasWidth + 30, canvasHeight + 30})) {
      if (y + frame.height() / 2 > 122) return true;
    }
  }
  return false;
}

// The Miss pop-up, in its own grey or flashing towards white.
bool missPopupShown(const RgbImage& canvas) {
  int grey = 0;
  for (int y = 78; y < 90; ++y) {
    for (int x = 105; x < 135; ++x) {
      const Rgb p = canvas.at(x, y);
      grey += p.r == p.g && p.g == p.b && p.r >= 195 ? 1 : 0;
    }
  }
  return grey >= 15;
}

TEST(Stall, TwentySecondsStoppedInPlayMissesTheNotesThatFellDueAndTheResultsStillCome) {
  VirtualDisplay display;
  PulseServer pulse;
  GameRun run({&display, &pulse, checkoutRoot(), {}, "Stall"});
  Player& player = run.player();
  const auto started = run.startPlayFromTitle();
  ASSERT_TRUE(started.has_value());
  const Player::PlayStart& start = *started;

  // Stopped just after note 40 is played; continued 0.1 s after the note
  // that falls due about 20 s later, which is then on its way down.
  constexpr std::size_t lastBefore = 40;
  const double stopAt = chartNotes[lastBefore].time + 0.1;
  std::size_t passing = lastBefore + 1;
  // A passed note falls for 0.5 s: continuing early in that leaves time to see
  // it, even when screenshots are slow on a loaded machine.
  constexpr double continueAfterNote = 0.1;
  while (chartNotes[passing].time + continueAfterNote < stopAt + 20.0) ++passing;
  const double continueAt = chartNotes[passing].time + continueAfterNote;
  // No press right after continuing: the first frame then spans the whole
  // stop, and its judgement windows with it.
  const double pressAgainFrom = continueAt + 1.0;
  std::size_t unplayed = 0;
  for (const Note& note : chartNotes) {
    unplayed += note.time > stopAt && note.time < pressAgainFrom ? 1 : 0;
  }

  Player::BotOptions before;
  before.skip = [&](std::size_t note) { return note > lastBefore; };
  player.playChart(start.estimate, before);

  sleepUntil(after(start.estimate, stopAt));
  run.game().sendSignal(SIGSTOP);
  EXPECT_TRUE(pollUntil(milliseconds(2000), [&] { return processState(run.game().pid()) == 'T'; }))
      << "the game did not stop";
  sleepUntil(after(start.estimate, continueAt));
  run.game().sendSignal(SIGCONT);
  const auto continued = Clock::now();
  std::printf("stopped for %.1f s, from song time %.2f s; %zu notes left unplayed\n", continueAt - stopAt, stopAt,
              unplayed);

  // The first frames after it: the note that fell due last goes by, and the Miss pop-up shows.
  bool falling = false;
  bool miss = false;
  int looks = 0;
  while (secondsBetween(continued, Clock::now()) < 0.5 && !(falling && miss)) {
    const auto canvas = player.canvas();
    if (!canvas) break;
    ++looks;
    if (fallingNoteShown(*canvas) && !falling) {
      falling = true;
      player.save(*canvas, "after-stop-falling-note");
    }
    if (missPopupShown(*canvas) && !miss) {
      miss = true;
      player.save(*canvas, "after-stop-miss");
    }
  }
  EXPECT_TRUE(falling) << "the note that fell due during the stop was not seen going by (" << looks << " looks)";
  EXPECT_TRUE(miss) << "no Miss pop-up after the stop (" << looks << " looks)";

  Player::BotOptions rest;
  rest.skip = [&](std::size_t note) { return chartNotes[note].time < pressAgainFrom; };
  player.playChart(start.estimate, rest);

  // The song clock ran on through the stop: the results come at its end.
  sleepUntil(after(start.estimate, songEndSeconds));
  const RgbImage results = player.waitForCanvas("results", resultsShown, milliseconds(5000));
  ASSERT_TRUE(resultsShown(results)) << "no results screen after the song";
  const double late = secondsBetween(after(start.estimate, songEndSeconds + leavePlaySeconds), Clock::now());
  EXPECT_LT(late, 2.0) << "the results came " << late << " s after the song clock's end";

  const ResultFigures figures = readResults(results);
  std::printf("results: %s\n", figures.describe().c_str());
  const auto perfect = countOf(figures.perfect);
  const auto good = countOf(figures.good);
  const auto bad = countOf(figures.bad);
  const auto missCount = countOf(figures.miss);
  ASSERT_TRUE(perfect && good && bad && missCount && millisecondsOf(figures.error))
      << "unreadable figures: " << figures.describe();
  EXPECT_EQ(*perfect + *good + *bad + *missCount, 150) << figures.describe();
  const auto played = static_cast<long>(chartNoteCount - unplayed);
  EXPECT_GE(*missCount, static_cast<long>(unplayed)) << "notes due during the stop were not all missed";
  // Of the notes pressed, nearly all graded: the same tolerance as a whole play.
  EXPECT_GE(*perfect + *good, played - 10) << figures.describe();

  const auto status = run.closeWindow(milliseconds(5000));
  ASSERT_TRUE(status.has_value()) << "the game did not end when its window was closed";
  EXPECT_TRUE(status->cleanExit()) << status->describe();
  EXPECT_EQ(run.game().standardError(), "");
}

}  // namespace
}  // namespace e2e
