// The song select through the stand-in: Start opening it only when there are
// songs, its rows and hint lines, moving and scrolling through 30 songs, the
// greyed rows that cannot be chosen, going back, choosing a song and sliding
// into its play, and the song it opens on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "play/play_flow.h"
#include "support/drawn_frame.h"
#include "support/game_fixture.h"
#include "support/song_folders.h"

namespace {

constexpr double step = 1.0 / 60.0;
constexpr double slide = 0.55;

class SongSelectTest : public GameFixture {
 protected:
  void next(std::initializer_list<int> keys = {}) {
    now_ += step;
    frame(now_, keys);
  }
  // Start chosen on the title; the select shows from the next frame.
  void start() {
    next({KEY_ENTER});
    next();
  }
  // Songs "Song 01" to "Song NN" in folders s01 to sNN, each with one note more than its number.
  static void writeSongs(int count) {
    for (int i = 1; i <= count; ++i) {
      std::string notes;
      for (int n = 0; n <= i; ++n) {
        notes += std::to_string(1.0 + n * 0.25) + " " + std::to_string(n % 2) + "\n";
      }
      char name[16];
      std::snprintf(name, sizeof name, "%02d", i);
      writeSong(std::string("s") + name, chartText(std::string("Song ") + name, notes));
    }
  }
  // The frame's lines that mention `text`.
  static std::vector<std::string> linesWith(const std::string& text) {
    std::vector<std::string> lines;
    for (const std::string& line : drawnFrame()) {
      if (line.find(text) != std::string::npos) {
        lines.push_back(line);
      }
    }
    return lines;
  }
  static std::string highlightedRow() {
    for (const std::string& line : drawnFrame()) {
      if (line.find(" highlight") != std::string::npos) {
        return line.substr(1, line.find('"', 1) - 1);
      }
    }
    return "(none)";
  }

  double now_ = 0.0;
};

TEST_F(SongSelectTest, WithoutSongsStartSlidesIntoTheBuiltInSongAsAlways) {
  next({KEY_ENTER});
  EXPECT_EQ(game.screen, ScreenId::EnterPlay);
  EXPECT_FALSE(game.selectOpen);
  EXPECT_EQ(game.chartLength, chartNoteCount);
  EXPECT_EQ(game.playEndTime, songEndTime);
}

TEST_F(SongSelectTest, OpensOnTheBuiltInSongWithItsFacts) {
  writeSongs(2);
  start();
  EXPECT_TRUE(game.selectOpen);
  EXPECT_EQ(game.screen, ScreenId::Title);
  EXPECT_EQ(highlightedRow(), "Bramblebeat");
  EXPECT_EQ(linesWith("Song 0").size(), 2U);
  EXPECT_EQ(linesWith("150 notes").size(), 1U);
  EXPECT_EQ(linesWith("No play yet").size(), 1U);
}

TEST_F(SongSelectTest, UpAndDownMoveWrapAndScrollThrough30Songs) {
  writeSongs(30);
  start();
  next({KEY_UP});
  EXPECT_EQ(highlightedRow(), "Song 30") << "up from the top wraps to the last";
  EXPECT_EQ(linesWith("Song 23").size(), 1U);
  EXPECT_TRUE(linesWith("Song 22").empty()) << "the last 8 rows show";
  EXPECT_EQ(linesWith("31 notes").size(), 1U);
  next({KEY_DOWN});
  EXPECT_EQ(highlightedRow(), "Bramblebeat");
  EXPECT_TRUE(linesWith("Song 08").empty()) << "back at the top, the first 8 rows show";
  for (int i = 0; i < 9; ++i) {
    next({KEY_J});
  }
  EXPECT_EQ(highlightedRow(), "Song 09");
  EXPECT_EQ(linesWith("Song 02").size(), 1U);
  EXPECT_TRUE(linesWith("Song 01").empty()) << "scrolled by one row past the panel";
  next({KEY_K});
  EXPECT_EQ(highlightedRow(), "Song 08");
  EXPECT_EQ(linesWith("Song 02").size(), 1U) << "no scroll while the highlight stays in view";
}

TEST_F(SongSelectTest, ARefusedFolderIsGreyedShowsWhyAndCannotBeChosen) {
  writeSongs(1);
  writeFile(songsPath() / "broken" / "chart.txt", chartText("Broken", "1.0 0\n2.0 2\n"));
  start();
  EXPECT_EQ(linesWith("broken"), std::vector<std::string>{"\"broken\" at 36,48 greyed"});
  next({KEY_DOWN});
  next({KEY_DOWN});
  EXPECT_EQ(linesWith("lane 2").size(), 1U) << "its reason on the hint lines: " << testing::PrintToString(drawnFrame());
  next({KEY_Z});
  next();
  EXPECT_TRUE(game.selectOpen);
  EXPECT_EQ(game.screen, ScreenId::Title);
}

TEST_F(SongSelectTest, EscapeGoesBackToTheTitleWithStartHighlighted) {
  writeSongs(3);
  start();
  next({KEY_DOWN});
  next({KEY_ESCAPE});
  next();
  EXPECT_FALSE(game.selectOpen);
  EXPECT_FALSE(game.optionsOpen) << "the Escape that closed the select opens nothing";
  EXPECT_EQ(game.menuSelection, 0);
}

TEST_F(SongSelectTest, ChoosingASongSlidesIntoItsPlayAndTheSelectOpensOnItNextTime) {
  writeSongs(3);
  start();
  next({KEY_DOWN});
  next({KEY_DOWN});
  next({KEY_SPACE});
  EXPECT_EQ(game.screen, ScreenId::EnterPlay);
  EXPECT_EQ(game.songFolder, "s02");
  EXPECT_EQ(game.chartLength, 3U);
  EXPECT_DOUBLE_EQ(game.playEndTime, 1.5 + (songEndTime - chartNotes.back().time));
  const double chosen = now_;
  while (now_ < chosen + slide + step) {
    next();
  }
  EXPECT_EQ(game.screen, ScreenId::Play);
  EXPECT_TRUE(game.songRunning);
  switchScreen(now_, ScreenId::Title, false);
  start();
  EXPECT_EQ(highlightedRow(), "Song 02");
}

TEST_F(SongSelectTest, ATouchHighlightsARowAndASecondTouchPlaysIt) {
  writeSongs(2);
  start();
  // A finger down on the canvas' row y (the window is at three times its size), then lifted.
  int id = 0;
  const auto touch = [&](float y) {
    stub.touches = {{++id, 300.0F, 3.0F * y}};
    now_ += step;
    frameWithInput(now_);
    next();
  };
  const float secondRow = 26.0F + 11.0F + 4.0F;
  touch(secondRow);
  EXPECT_EQ(highlightedRow(), "Song 01");
  EXPECT_TRUE(game.selectOpen);
  touch(secondRow);
  EXPECT_EQ(game.screen, ScreenId::EnterPlay);
  EXPECT_EQ(game.songFolder, "s01");
}

}  // namespace
