// Two plays in one run of the game. The first without a single press: every
// note passes with the Miss pop-up, and the results show exactly 0, 0, 0, 150
// and "0.00 ms", equal to their reference picture. The second, after going
// back to the title, with keys and mouse buttons mashed at random all through
// it: the song starts again from its beginning, the game survives, and its
// figures still add up to the 150 notes.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <thread>

#include "harness/audio.h"
#include "harness/game_run.h"
#include "harness/golden.h"
#include "harness/player.h"
#include "songs/built_in_chart.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds screenTimeout{5000};
constexpr double silenceBelow60dB = 1e-3;  // of full scale

struct Mash {
  std::map<std::string, int> presses;  // by key or button name
  int total = 0;
};

// Presses at random, with a fixed seed, until `until`: every key the game
// reads anywhere (the lane keys and buttons, the menu keys) and some it never
// reads, held 5 to 80 ms, 5 to 60 ms apart, often several at once. F12 is
// left out: it saves a screenshot file; so are Escape and P, which pause the
// play (the pause test plays them), and T, which would open the results'
// timing view.
Mash mashUntil(XSession& x, WindowId window, Clock::time_point until) {
  const std::vector<std::string> keys = {"z", "x",   "space",     "Return", "Up",    "Down", "j", "k",  "a",      "q",
                                         "o", "Tab", "BackSpace", "Left",   "Right", "1",    "m", "F1", "Shift_L"};
  const std::vector<int> buttons = {1, 2, 3};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, keys.size() + buttons.size() - 1);
  std::uniform_int_distribution<int> hold(5, 80);
  std::uniform_int_distribution<int> gap(5, 60);

  struct Held {
    std::size_t input;
    Clock::time_point release;
  };
  std::vector<Held> held;
  const auto release = [&](const Held& h) {
    if (h.input < keys.size()) {
      x.keyUp(keys[h.input]);
    } else {
      x.buttonUp(buttons[h.input - keys.size()]);
    }
  };

  Mash mash;
  x.focus(window);
  // The buttons go to the window under the pointer.
  x.movePointer(window, 360, 270);
  auto next = Clock::now();
  while (Clock::now() < until) {
    const auto now = Clock::now();
    for (auto it = held.begin(); it != held.end();) {
      if (it->release <= now) {
        release(*it);
        it = held.erase(it);
      } else {
        ++it;
      }
    }
    if (now >= next) {
      const std::size_t input = pick(random);
      const bool down = std::any_of(held.begin(), held.end(), [&](const Held& h) { return h.input == input; });
      if (!down) {
        std::string name;
        if (input < keys.size()) {
          name = keys[input];
          x.keyDown(name);
        } else {
          name = "button " + std::to_string(buttons[input - keys.size()]);
          x.buttonDown(buttons[input - keys.size()]);
        }
        ++mash.presses[name];
        ++mash.total;
        held.push_back({input, after(now, hold(random) / 1000.0)});
      }
      next = after(now, gap(random) / 1000.0);
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
  for (const Held& h : held) release(h);
  return mash;
}

TEST(TwoPlays, NoPressesMissEverythingThenMashingThroughASecondPlayKeepsTheFiguresConsistent) {
  VirtualDisplay display;
  PulseServer pulse;
  TempDir dir{"bramblebeat-two-plays"};
  Recorder recorder(pulse, dir / "recording.raw");
  ASSERT_TRUE(recorder.waitUntilRecording()) << "parec recorded nothing";
  GameRun run({&display, &pulse, checkoutRoot(), {}, "TwoPlays"});
  Player& player = run.player();

  // --- First play: no presses. A note that goes by unplayed raises the Miss pop-up.
  const auto firstStarted = run.startPlayFromTitle();
  ASSERT_TRUE(firstStarted.has_value());
  const Player::PlayStart& first = *firstStarted;
  std::string withoutPopup;
  for (std::size_t note = 0; note < chartNoteCount; note += 15) {
    // 0.2 s after the note's time: swept as missed (after 1/15 s) and the
    // pop-up has its own colour (from 0.1 s after that).
    const auto moment = after(first.estimate, chartNotes[note].time + 0.2);
    sleepUntil(moment);
    const auto canvas = player.canvas();
    ASSERT_TRUE(canvas.has_value()) << "at note " << note << ": " << run.whyNoPicture();
    if (readPopup(*canvas) != "Miss") {
      withoutPopup += " " + std::to_string(note) + " (looked " +
                      std::to_string(secondsBetween(moment, Clock::now()) * 1000) + " ms late)";
      player.save(*canvas, "no-miss-popup-" + std::to_string(note));
    }
    if (note == 45) player.save(*canvas, "miss");
  }
  EXPECT_EQ(withoutPopup, "") << "notes that went by unplayed without the Miss pop-up";

  sleepUntil(after(first.estimate, songEndSeconds));
  const RgbImage noPress = player.waitForCanvas("results-no-press", resultsShown, screenTimeout);
  ASSERT_TRUE(resultsShown(noPress)) << "no results screen after the song";
  const ResultFigures none = readResults(noPress);
  EXPECT_EQ(none.perfect, "0");
  EXPECT_EQ(none.good, "0");
  EXPECT_EQ(none.bad, "0");
  EXPECT_EQ(none.miss, "150");
  EXPECT_EQ(none.error, "0.00 ms");
  EXPECT_EQ(differenceFromGolden(noPress, "results-no-press"), std::nullopt);
  std::this_thread::sleep_for(milliseconds(1000));

  player.press("Return");
  ASSERT_TRUE(titleShown(player.waitForCanvas(
                             "title-again", [](const RgbImage& c) { return titleShown(c, 0); }, screenTimeout),
                         0))
      << "Return on the results did not bring back the title with Start highlighted";

  // --- Second play, mashed all through: keys stop 0.3 s before the song's
  // end, so that none reaches the results screen.
  const Player::PlayStart second = player.startPlay();
  std::printf("second play start: %s\n", second.describe().c_str());
  ASSERT_TRUE(second.titleGone.has_value()) << "the title never slid away after the second Enter";
  const Mash mash = mashUntil(run.x(), run.window(), after(second.estimate, songEndSeconds - 0.3));
  std::printf("mashed %d presses:", mash.total);
  for (const auto& [name, count] : mash.presses) std::printf(" %s %d,", name.c_str(), count);
  std::printf("\n");
  ASSERT_TRUE(run.game().running()) << "the game ended while keys were mashed";

  const RgbImage mashed = player.waitForCanvas("results-mashed", resultsShown, screenTimeout);
  ASSERT_TRUE(resultsShown(mashed)) << "no results screen after the mashed play";
  const ResultFigures figures = readResults(mashed);
  std::printf("mashed results: %s\n", figures.describe().c_str());
  const auto perfect = countOf(figures.perfect);
  const auto good = countOf(figures.good);
  const auto bad = countOf(figures.bad);
  const auto miss = countOf(figures.miss);
  ASSERT_TRUE(perfect && good && bad && miss && millisecondsOf(figures.error))
      << "unreadable figures: " << figures.describe();
  EXPECT_EQ(*perfect + *good + *bad + *miss, 150) << figures.describe();
  // Hundreds of presses hit some notes: these are the new play's figures, not the old ones.
  EXPECT_GT(*perfect + *good + *bad, 0) << figures.describe();
  std::this_thread::sleep_for(milliseconds(500));

  const auto status = run.closeWindow(milliseconds(5000));
  ASSERT_TRUE(status.has_value()) << "the game did not end when its window was closed";
  EXPECT_TRUE(status->cleanExit()) << status->describe();
  EXPECT_EQ(run.game().standardError(), "");
  recorder.stop();

  // --- What the null sink heard: the song from its beginning at each start.
  const auto song = decodeOggVorbis(checkoutRoot() / "asset/song.ogg");
  ASSERT_TRUE(song.has_value()) << "cannot decode asset/song.ogg";
  const std::vector<float> songMono = mono(*song);
  const Sound recorded{pulse.rate(), pulse.channels(), recorder.samples()};
  const std::vector<float> heard = mono(recorded);
  const auto frameAt = [&](Clock::time_point moment) { return recorder.frameAt(moment).value_or(0.0); };
  std::vector<double> offsets;
  for (const Player::PlayStart* start : {&first, &second}) {
    SCOPED_TRACE(start == &first ? "first play" : "second play");
    const auto enterFrame = static_cast<std::size_t>(frameAt(start->enterPressed));
    const auto opening =
        findSongOpening(heard, songMono, song->rate, enterFrame, enterFrame + static_cast<std::size_t>(3 * song->rate));
    const auto heardAfterEnter = [&] {
      const auto path =
          outputDirectory() / (std::string("TwoPlays.") + (start == &first ? "first" : "second") + "-opening.wav");
      saveWav(excerpt(recorded, enterFrame, enterFrame + static_cast<std::size_t>(3 * song->rate)), path);
      return "what was heard is saved as " + path.string();
    };
    ASSERT_TRUE(opening.has_value()) << "nothing was heard after Enter; " << heardAfterEnter();
    EXPECT_GT(opening->correlation, 0.9) << "the song's opening was not heard after Enter; " << heardAfterEnter();
    // Each play starts clean: nothing of the previous play's end (a click)
    // comes before the song's first sample.
    EXPECT_LT(opening->peakBefore, silenceBelow60dB)
        << "sound before the song's first sample: peak " << opening->peakBefore << "; " << heardAfterEnter();
    const double offsetMs = (static_cast<double>(opening->songStart) - frameAt(start->estimate)) * 1000.0 / song->rate;
    std::printf("audio offset: %.1f ms after the first frame of play (correlation %.4f)\n", offsetMs,
                opening->correlation);
    // The recording's clock can lead what the sink plays by tens of ms.
    EXPECT_GT(offsetMs, -50.0) << "the song was heard before play began";
    EXPECT_LT(offsetMs, 150.0) << "the song does not start with the play";
    offsets.push_back(offsetMs);
  }
  // Silence between the plays: from the first song's end to the second Enter.
  const auto firstEnd = static_cast<std::size_t>(frameAt(after(first.estimate, songEndSeconds + 0.25)) +
                                                 (offsets.empty() ? 0.0 : offsets[0]) * song->rate / 1000.0);
  const auto secondEnter = static_cast<std::size_t>(frameAt(second.enterPressed));
  ASSERT_GT(secondEnter, firstEnd + static_cast<std::size_t>(song->rate));
  EXPECT_LT(peak(heard, firstEnd, secondEnter), 1e-5)
      << "sound between the plays: RMS " << rms(heard, firstEnd, secondEnter);
}

}  // namespace
}  // namespace e2e
