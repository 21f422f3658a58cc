// The Options panel through the stand-in: opening it from the title, its keys
// and entries as a table (moving, changing values within their limits,
// Return and Escape), the held key's repeat by the clock, and the settings
// written when it closes with something changed.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "flow/screen_flow.h"
#include "settings/settings_text.h"
#include "support/drawn_frame.h"
#include "support/game_fixture.h"
#include "support/scratch_config.h"
#include "title/options_panel.h"

namespace {

namespace fs = std::filesystem;

// A panel frame at rest, written out from the layout.
std::vector<std::string> panelFrame(int highlight, const std::string& offset, const std::string& volume) {
  struct Entry {
    const char* text;
    int y;
    std::string value;
  };
  const std::array<Entry, 4> entries{
      {{"Audio offset", 52, offset}, {"Calibrate", 66, ""}, {"Music volume", 80, volume}, {"Return", 94, ""}}};
  std::vector<std::string> frame{"sprite 0,0 at 90,90", "sprite 240,395 at 0,-8",
                                 "sprite 436,79 at 30," + std::to_string(entries.at(highlight).y - 4),
                                 "\"Options\" at 100,24 text"};
  for (int i = 0; i < 4; ++i) {
    const Entry& e = entries.at(i);
    const bool on = i == highlight;
    const std::string look = on ? " highlight" : " text";
    frame.push_back("\"" + std::string{e.text} + "\" at " + (on ? "48," : "50,") + std::to_string(e.y) + look);
    if (!e.value.empty()) frame.push_back("\"" + e.value + "\" at 150," + std::to_string(e.y) + look);
  }
  const std::array<std::vector<std::string>, 4> help{{
      {"\"Left/Right: change\" at 66,140 text", "\"Raise it if the sound is late\" at 43,152 text"},
      {"\"Tap along to set it\" at 67,140 text"},
      {"\"Left/Right: change\" at 66,140 text"},
      {},
  }};
  frame.insert(frame.end(), help.at(highlight).begin(), help.at(highlight).end());
  return frame;
}

class OptionsTest : public GameFixture {
 protected:
  static constexpr double step = 1.0 / 60.0;

  // O on the title menu; the panel shows from the next frame.
  void openFromTitle() {
    next({KEY_O});
    ASSERT_TRUE(game.optionsOpen);
    ASSERT_EQ(drawnFrame().at(1), "sprite 0,395 at 0,-8") << "the opening frame is still a menu frame";
  }

  void next(std::initializer_list<int> keys = {}, std::initializer_list<int> buttons = {}) {
    frame(now += step, keys, buttons);
  }

  ScratchConfig config;
  double now = 1.0;
};

TEST_F(OptionsTest, OpensWithItsFirstEntryAndDrawsLikeAbout) {
  game.menuSelection = 2;
  openFromTitle();
  EXPECT_EQ(game.menuSelection, 0);
  next();
  EXPECT_EQ(drawnFrame(), panelFrame(0, "+0 ms", "100 %"));
  // The Escape that opened it did not close it: the panel's step ran no earlier than this frame.
  EXPECT_TRUE(game.optionsOpen);
  EXPECT_EQ(stub.count("IsMouseButtonPressed"), 0U);

  game.settings = Settings{-20, 80};
  for (const int highlight : {1, 2, 3}) {
    next({KEY_DOWN});
    EXPECT_EQ(drawnFrame(), panelFrame(highlight, "-20 ms", "80 %"));
  }
}

TEST_F(OptionsTest, KeysMoveChangeAndClose) {
  enum class Effect { Stays, Closes };
  struct Case {
    const char* what;
    OptionsEntry entry;
    Settings before;
    std::array<int, 2> keys;  // pressed this frame; KEY_NULL for none
    OptionsEntry highlighted;
    Settings after;
    Effect effect;
  };
  using E = OptionsEntry;
  const Settings d{};  // +0 ms, 100 %
  const std::vector<Case> cases{
      {"nothing pressed", E::Calibrate, d, {KEY_NULL, KEY_NULL}, E::Calibrate, d, Effect::Stays},
      {"down", E::AudioOffset, d, {KEY_DOWN, KEY_NULL}, E::Calibrate, d, Effect::Stays},
      {"J is down", E::Calibrate, d, {KEY_J, KEY_NULL}, E::MusicVolume, d, Effect::Stays},
      {"up", E::MusicVolume, d, {KEY_UP, KEY_NULL}, E::Calibrate, d, Effect::Stays},
      {"K is up", E::Return, d, {KEY_K, KEY_NULL}, E::MusicVolume, d, Effect::Stays},
      {"up wraps to Return", E::AudioOffset, d, {KEY_UP, KEY_NULL}, E::Return, d, Effect::Stays},
      {"down wraps to the first", E::Return, d, {KEY_DOWN, KEY_NULL}, E::AudioOffset, d, Effect::Stays},
      {"up and down cancel", E::Calibrate, d, {KEY_UP, KEY_DOWN}, E::Calibrate, d, Effect::Stays},
      {"Right adds 1 ms", E::AudioOffset, d, {KEY_RIGHT, KEY_NULL}, E::AudioOffset, {1, 100}, Effect::Stays},
      {"Left takes 1 ms", E::AudioOffset, {-20, 80}, {KEY_LEFT, KEY_NULL}, E::AudioOffset, {-21, 80}, Effect::Stays},
      {"not past +1000 ms",
       E::AudioOffset,
       {1000, 100},
       {KEY_RIGHT, KEY_NULL},
       E::AudioOffset,
       {1000, 100},
       Effect::Stays},
      {"not past -1000 ms",
       E::AudioOffset,
       {-1000, 100},
       {KEY_LEFT, KEY_NULL},
       E::AudioOffset,
       {-1000, 100},
       Effect::Stays},
      {"Left and Right cancel", E::AudioOffset, d, {KEY_LEFT, KEY_RIGHT}, E::AudioOffset, d, Effect::Stays},
      {"Left takes 10 %", E::MusicVolume, d, {KEY_LEFT, KEY_NULL}, E::MusicVolume, {0, 90}, Effect::Stays},
      {"Right adds 10 %", E::MusicVolume, {0, 30}, {KEY_RIGHT, KEY_NULL}, E::MusicVolume, {0, 40}, Effect::Stays},
      {"not past 100 %", E::MusicVolume, d, {KEY_RIGHT, KEY_NULL}, E::MusicVolume, d, Effect::Stays},
      {"not below 0 %", E::MusicVolume, {0, 0}, {KEY_LEFT, KEY_NULL}, E::MusicVolume, {0, 0}, Effect::Stays},
      {"a move, then the new entry's value", E::AudioOffset, d, {KEY_DOWN, KEY_RIGHT}, E::Calibrate, d, Effect::Stays},
      {"Right on Return does nothing", E::Return, d, {KEY_RIGHT, KEY_NULL}, E::Return, d, Effect::Stays},
      {"confirm on a value does nothing", E::AudioOffset, d, {KEY_ENTER, KEY_NULL}, E::AudioOffset, d, Effect::Stays},
      {"X and O do nothing", E::MusicVolume, d, {KEY_X, KEY_O}, E::MusicVolume, d, Effect::Stays},
      {"Enter on Return", E::Return, d, {KEY_ENTER, KEY_NULL}, E::Return, d, Effect::Closes},
      {"Z on Return", E::Return, d, {KEY_Z, KEY_NULL}, E::Return, d, Effect::Closes},
      {"Space on Return", E::Return, d, {KEY_SPACE, KEY_NULL}, E::Return, d, Effect::Closes},
      {"confirm with up chooses Return", E::Return, d, {KEY_UP, KEY_ENTER}, E::Return, d, Effect::Closes},
      {"Escape anywhere", E::Calibrate, d, {KEY_ESCAPE, KEY_NULL}, E::Calibrate, d, Effect::Closes},
      {"Escape after a change", E::AudioOffset, d, {KEY_ESCAPE, KEY_LEFT}, E::AudioOffset, {-1, 100}, Effect::Closes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    openFromTitle();
    game.optionsSelection = static_cast<std::uint8_t>(c.entry);
    game.settings = c.before;
    game.settingsOnOpen = c.before;
    game.menuSelection = 2;
    next({c.keys[0], c.keys[1]}, {MOUSE_BUTTON_LEFT});
    // Every frame, the closing one too, is a panel frame with the keys' effect shown.
    const auto highlight = static_cast<int>(c.highlighted);
    EXPECT_EQ(
        drawnFrame(),
        panelFrame(highlight, (c.after.audioOffsetMs >= 0 ? "+" : "") + std::to_string(c.after.audioOffsetMs) + " ms",
                   std::to_string(c.after.musicVolumePercent) + " %"));
    EXPECT_EQ(game.optionsSelection, highlight);
    EXPECT_EQ(game.settings, c.after);
    EXPECT_EQ(game.optionsOpen, c.effect == Effect::Stays);
    EXPECT_EQ(game.screen, ScreenId::Title);
    if (c.effect == Effect::Closes) {
      // The menu comes back with Start highlighted and has not seen the closing key.
      EXPECT_EQ(game.menuSelection, 0);
      next();
      EXPECT_EQ(drawnFrame().at(3), "\"Start\" at 103,122 highlight");
      EXPECT_EQ(game.screen, ScreenId::Title);
      EXPECT_FALSE(game.optionsOpen);
    } else {
      next({KEY_ESCAPE});
    }
  }
}

// The held key changes the value again after 0.4 s, then every 0.1 s, from
// 1.4 s held every 0.04 s, from 2.4 s every 0.01 s: by the clock, whatever
// the frame rate, and a stall of the game adds no burst.
TEST_F(OptionsTest, AHeldKeyRepeatsFasterTheLongerItIsHeld) {
  struct Sample {
    double heldFor;
    int offset;
  };
  // 1 as it goes down; 6 repeats by 0.95 s; all 10 slow ones by 1.39 s; 23 of
  // the 0.04 s ones by 2.3 s, all 25 by 2.39 s; then 0.01 s apart.
  const std::vector<Sample> samples{{0.0, 1},   {0.39, 1}, {0.41, 2},  {0.95, 7},
                                    {1.39, 11}, {2.3, 34}, {2.39, 36}, {3.005, 97}};
  for (const double frameTime : {1.0 / 30.0, 1.0 / 60.0, 1.0 / 144.0}) {
    SCOPED_TRACE(frameTime);
    openFromTitle();
    game.settings = Settings{};
    const double start = now += step;
    frame(start, {KEY_RIGHT});
    stub.keysDown = {KEY_RIGHT};
    for (const Sample& s : samples) {
      SCOPED_TRACE(s.heldFor);
      // Frames up to just before the sample, then one exactly at it.
      while (now + frameTime < start + s.heldFor) {
        frame(now += frameTime);
      }
      frame(now = start + s.heldFor);
      EXPECT_EQ(game.settings.audioOffsetMs, s.offset);
    }
    // A stall of a second while held: a few steps at most, not a hundred.
    frame(now += 1.0);
    EXPECT_LE(game.settings.audioOffsetMs, 97 + 8);
    // Let go: no more changes.
    stub.keysDown.clear();
    const int released = game.settings.audioOffsetMs;
    for (int i = 0; i < 30; ++i) frame(now += frameTime);
    EXPECT_EQ(game.settings.audioOffsetMs, released);
    next({KEY_ESCAPE});
  }
}

TEST_F(OptionsTest, AHeldKeyStopsAtTheLimitAndWhenTheHighlightMoves) {
  openFromTitle();
  game.settings = Settings{0, 70};
  game.optionsSelection = static_cast<std::uint8_t>(OptionsEntry::MusicVolume);
  next({KEY_RIGHT});
  stub.keysDown = {KEY_RIGHT};
  for (int i = 0; i < 120; ++i) next();
  EXPECT_EQ(game.settings.musicVolumePercent, 100);
  // Still held while the highlight moves to Return and back up past the volume: nothing changes.
  game.settings.musicVolumePercent = 50;
  next({KEY_DOWN});
  for (int i = 0; i < 60; ++i) next();
  next({KEY_UP});
  next({KEY_UP});
  for (int i = 0; i < 60; ++i) next();
  EXPECT_EQ(game.settings, (Settings{0, 50}));
}

TEST_F(OptionsTest, SettingsAreWrittenWhenThePanelClosesChanged) {
  // Unchanged, or changed and changed back: nothing is written.
  openFromTitle();
  next({KEY_RIGHT});
  next({KEY_LEFT});
  next({KEY_ESCAPE});
  EXPECT_FALSE(fs::exists(config.folder() / "bramblebeat"));

  openFromTitle();
  next({KEY_LEFT});
  next({KEY_LEFT});
  next({KEY_DOWN});
  next({KEY_DOWN});
  next({KEY_LEFT});
  next({KEY_DOWN});
  EXPECT_FALSE(fs::exists(config.folder() / "bramblebeat")) << "written only when the panel closes";
  next({KEY_ENTER});
  EXPECT_EQ(config.settingsText(), "audio_offset_ms = -2\nmusic_volume_percent = 90\n");

  // The next time the panel opens it shows what was kept, and a change is written again.
  openFromTitle();
  next();
  EXPECT_EQ(drawnFrame(), panelFrame(0, "-2 ms", "90 %"));
  next({KEY_RIGHT});
  next({KEY_ESCAPE});
  EXPECT_EQ(config.settingsText(), "audio_offset_ms = -1\nmusic_volume_percent = 90\n");
}

TEST_F(OptionsTest, AChangeLeftOpenAtShutdownIsKept) {
  openFromTitle();
  keepOptionsAtShutdown();
  EXPECT_FALSE(fs::exists(config.settingsFile())) << "nothing changed";
  next({KEY_RIGHT});
  keepOptionsAtShutdown();
  EXPECT_EQ(config.settingsText(), "audio_offset_ms = 1\nmusic_volume_percent = 100\n");
}

TEST_F(OptionsTest, TheTitleScreensEntryClosesThePanel) {
  openFromTitle();
  setScreen(now, ScreenId::Title);
  EXPECT_FALSE(game.optionsOpen);
}

}  // namespace
