// The song select's frames make no file-system call: the library and each
// song's best are read once, as Start opens it, and every frame after draws
// from what was read, however the player moves through it. The C library's
// file calls are counted by replacements of them (support/file_call_counter.h),
// through the stand-in for raylib.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "records/records_text.h"
#include "support/file_call_counter.h"
#include "support/game_fixture.h"
#include "support/song_folders.h"

namespace {

constexpr double step = 1.0 / 60.0;
constexpr int playableSongs = 20;
// The window is three times the canvas: a touch on canvas row y is at 3y.
constexpr float windowScale = 3.0F;
constexpr float firstRowMiddle = 26.0F + 4.0F;
constexpr float rowSpacing = 11.0F;

// Plays of the songs with an even number: their hint shows a best, the others "No play yet".
void writePlays() {
  std::string text = std::string(recordsHeader) + "\n";
  for (int i = 2; i <= playableSongs; i += 2) {
    PlayRecord play{};
    play.time = utcTimeText(1'800'000'000 + i);
    play.perfect = static_cast<std::uint16_t>(i);
    play.good = 1;
    const std::string song = "s" + std::to_string(100 + i);
    song.copy(play.song.data(), song.size());
    text += playLine(play).view();
  }
  writeFile(songsPath().parent_path() / "plays.tsv", text);
}

class SongSelectFileCallsTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    ASSERT_TRUE(file_calls::counterWorks()) << "the file calls' replacements see no calls";
    for (int i = 1; i <= playableSongs; ++i) {
      std::string notes;
      for (int n = 0; n <= i; ++n) {
        notes += std::to_string(1.0 + n * 0.25) + " " + std::to_string(n % 2) + "\n";
      }
      writeSong("s" + std::to_string(100 + i), chartText("Song " + std::to_string(100 + i), notes));
    }
    writeFile(songsPath() / "broken" / "chart.txt", chartText("Broken", "1.0 0\n2.0 2\n"));
    writePlays();
  }

  // One frame with the input `input` puts in the stand-in; the file calls it made, described.
  std::string countedFrame(const std::function<void()>& input, std::uint64_t& calls) {
    input();
    now_ += step;
    std::string described;
    {
      const file_calls::Counting counting;
      frameWithInput(now_);
      calls = counting.calls();
      if (calls != 0) {
        described = counting.described();
      }
    }
    return described;
  }

  double now_ = 0.0;
};

struct SelectInput {
  const char* what;
  std::function<void()> input;
  int frames;
};

TEST_F(SongSelectFileCallsTest, OnlyTheOpeningReadsFilesNotAFrameOfTheOpenSelect) {
  std::uint64_t calls = 0;
  countedFrame([] { stub.keysPressed = {KEY_ENTER}; }, calls);
  ASSERT_TRUE(game.selectOpen);
  EXPECT_GT(calls, 0U) << "Start's frame reads the library: the counter must see the game's own calls";

  int touchId = 0;
  const auto touchRow = [&](int rowOnPanel) {
    return [&touchId, rowOnPanel] {
      stub.touches = {
          {++touchId, 300.0F, windowScale * (firstRowMiddle + rowSpacing * static_cast<float>(rowOnPanel))}};
    };
  };
  const SelectInput inputs[] = {
      {"no input", [] {}, 3},
      {"Down, scrolling past the panel's last row", [] { stub.keysPressed = {KEY_DOWN}; }, 12},
      {"K, back up", [] { stub.keysPressed = {KEY_K}; }, 4},
      {"J", [] { stub.keysPressed = {KEY_J}; }, 3},
      {"a touch on a row not highlighted", touchRow(1), 1},
      {"a touch on another", touchRow(6), 1},
      {"the pad's D-pad down",
       [] {
         stub.gamepadsAvailable = {0};
         stub.gamepadButtonsPressed = {{0, GAMEPAD_BUTTON_LEFT_FACE_DOWN}};
       },
       4},
      {"the pad's stick pushed up",
       [] {
         stub.gamepadAxes[{0, GAMEPAD_AXIS_LEFT_Y}] = -1.0F;
       },
       1},
      {"the stick at rest",
       [] {
         stub.gamepadAxes[{0, GAMEPAD_AXIS_LEFT_Y}] = 0.0F;
       },
       1},
      {"Up, wrapping past the top to the refused folder and on", [] { stub.keysPressed = {KEY_UP}; }, 30},
      {"Up and Down together",
       [] {
         stub.keysPressed = {KEY_UP, KEY_DOWN};
       },
       2},
  };
  bool sawBest = false;
  bool sawNoPlay = false;
  bool sawRefused = false;
  bool scrolled = false;
  for (const SelectInput& select : inputs) {
    for (int frame = 0; frame < select.frames; ++frame) {
      const std::string described = countedFrame(select.input, calls);
      EXPECT_EQ(calls, 0U) << select.what << ", frame " << frame + 1 << ": " << described;
      ASSERT_TRUE(game.selectOpen) << select.what;
      const SongEntry& song = game.songs[game.songSelection];
      sawBest = sawBest || song.bestKnown;
      sawNoPlay = sawNoPlay || (song.playable() && !song.bestKnown);
      sawRefused = sawRefused || !song.playable();
      scrolled = scrolled || game.songScroll > 0;
    }
  }
  EXPECT_TRUE(sawBest && sawNoPlay && sawRefused && scrolled)
      << "the frames drew every kind of hint and scrolled: best " << sawBest << ", no play " << sawNoPlay
      << ", refused " << sawRefused << ", scrolled " << scrolled;

  countedFrame([] { stub.keysPressed = {KEY_ESCAPE}; }, calls);
  EXPECT_FALSE(game.selectOpen);
  EXPECT_EQ(calls, 0U) << "going back reads nothing either";
}

}  // namespace
