// Songs dropped onto the browser build's page (build/web, made by scripts/web)
// in Debian's headless Chromium, as a player drags them from a file manager
// (Input.dispatchDragEvent with the files: WebDriver BiDi, which drives
// Firefox here, has no such drop). Two folders and then the same folder again
// with a chart and its audio as loose files are kept in the page's IndexedDB
// as four song folders (the same name again with " 2", the loose ones under
// their chart's title); after a reload the select lists them, the damaged one
// (a lane 2) greyed with its reason on the hint line and warned about on the
// console, and the song made here (a WAV of a few seconds, three notes) plays
// with its music to the results. A drop past the page's storage quota is
// neither kept nor listed, and says so in one console line. Skipped, saying
// why, when Chromium cannot start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "browser.h"
#include "harness/audio.h"
#include "harness/game_process.h"
#include "harness/player.h"
#include "harness/process.h"
#include "page.h"

namespace web {
namespace {

namespace fs = std::filesystem;
using e2e::RgbImage;

constexpr int pageWidth = 720;
constexpr int pageHeight = 568;
constexpr milliseconds loadTimeout{30000};
constexpr milliseconds screenTimeout{5000};

// The songs made here: a tone of `audioSeconds` and three notes in "Reel",
// and "Broken", whose chart has a lane 2 on its line 5.
constexpr double audioSeconds = 3.0;
constexpr double lastNoteTime = 2.0;
constexpr int noteCount = 3;
constexpr const char* reelTitle = "Short Reel";
constexpr const char* brokenReason = "chart.txt line 5: lane 2 is not 0 or 1";
const std::string songsFolder = "/bramblebeat/songs";

// The select's rows and hint line on the canvas (src/title/song_select.cpp).
constexpr int rowX = 36;
constexpr int highlightShift = 2;
constexpr int firstRowY = 26;
constexpr int rowSpacing = 11;
constexpr int rowWidth = 188;
constexpr int hintY = 118;
constexpr e2e::Rgb highlightColour{145, 85, 85};
constexpr e2e::Rgb greyedColour{172, 160, 154};

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A 440 Hz tone at 22,050 frames a second.
e2e::Sound tone(double seconds) {
  constexpr int rate = 22050;
  constexpr double loudness = 8000.0;
  e2e::Sound sound{rate, 1, {}};
  for (int frame = 0; frame < static_cast<int>(seconds * rate); ++frame) {
    sound.samples.push_back(
        static_cast<std::int16_t>(loudness * std::sin(2.0 * std::numbers::pi * 440.0 * frame / rate)));
  }
  return sound;
}

// The song folders' paths the page's IndexedDB keeps (IDBFS keys each file
// and folder by its path), sorted.
std::vector<std::string> keptPaths(Browser& browser) {
  const json paths = browser.evaluate(
      "new Promise((resolve, reject) => { const open = indexedDB.open('" + songsFolder +
      "'); open.onerror = () => reject(open.error); open.onsuccess = () => {"
      " const db = open.result; if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); resolve([]); return; }"
      " const keys = db.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();"
      " keys.onsuccess = () => { db.close(); resolve(keys.result.sort()); }; }; })");
  return paths.get<std::vector<std::string>>();
}

// The text of row `row` of the select, read in `colour` (the highlighted row
// two pixels left); nothing if it does not read in that colour.
std::optional<std::string> rowText(const RgbImage& canvas, int row, e2e::Rgb colour) {
  const int x = colour == highlightColour ? rowX - highlightShift : rowX;
  return e2e::GamePictures::get().font.read(
      canvas, x, firstRowY + row * rowSpacing, rowWidth, [&](e2e::Rgb p) { return e2e::isFlatInk(p, colour); },
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ");
}

// The hint line's first text, centred as `expected` would be.
std::optional<std::string> hintText(const RgbImage& canvas, const std::string& expected) {
  const e2e::BitmapFont& font = e2e::GamePictures::get().font;
  const int width = font.measure(expected);
  return font.read(
      canvas, 120 - width / 2, hintY, width + 2, [](e2e::Rgb p) { return e2e::isFlatInk(p, e2e::textColour); },
      "abcdefghijklmnopqrstuvwxyz0123456789.: ");
}

class SongDrop : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    browser_ = Browser::start(pageWidth, pageHeight, audio_, why);
    if (!browser_) GTEST_SKIP() << "Chromium cannot start, so the browser build is not tested: " << why;
    server_ = std::make_unique<PageServer>(BRAMBLEBEAT_WEB_PAGE_DIR);
    fs::create_directories(reel());
    fs::create_directories(broken());
    ASSERT_TRUE(e2e::saveWav(tone(audioSeconds), reel() / "tone.wav"));
    writeText(reel() / "chart.txt",
              std::string("title = ") + reelTitle + "\naudio = tone.wav\n\nnotes\n1 0\n1.5 1\n2 0\n");
    writeText(broken() / "chart.txt", "title = Broken\naudio = tone.wav\nnotes\n1 0\n1.5 2\n");
    openPage("drop-title");
  }

  void TearDown() override {
    if (!browser_) return;
    browser_->drain();
    for (const std::string& error : browser_->errors()) {
      if (std::ranges::none_of(expectedErrors_, [&](const std::string& start) { return error.starts_with(start); })) {
        ADD_FAILURE() << "the page reported: " << error;
      }
    }
  }

  void openPage(const std::string& what) {
    browser_->open(server_->url() + "index.html");
    ASSERT_TRUE(
        e2e::titleShown(waitForCanvas(
                            *browser_, what, [](const RgbImage& c) { return e2e::titleShown(c, 0); }, loadTimeout),
                        0))
        << "the title did not come up";
  }

  void drop(const std::vector<fs::path>& paths) {
    std::vector<std::string> names;
    for (const fs::path& path : paths) names.push_back(path.string());
    const CanvasBox box = canvasBox(*browser_);
    browser_->dropFiles(names, box.area.x + box.area.width / 2, box.area.y + box.area.height / 2);
  }

  // The console errors that begin with `start`, which the test expects.
  long errorsSaying(const std::string& start) {
    browser_->drain();
    expectedErrors_.push_back(start);
    return std::ranges::count_if(browser_->errors(), [&](const std::string& e) { return e.starts_with(start); });
  }

  fs::path reel() const { return songs_ / "Reel"; }
  fs::path broken() const { return songs_ / "Broken"; }

  e2e::PulseServer audio_;
  std::unique_ptr<Browser> browser_;
  std::unique_ptr<PageServer> server_;
  e2e::TempDir songs_{"bramblebeat-web-songs"};
  std::vector<std::string> expectedErrors_;
};

TEST_F(SongDrop, DroppedSongsAreKeptListedAfterAReloadAndPlayed) {
  // raylib's web backend takes a drop on the canvas as its own dropped files
  // (which the game never asks for) unless the page keeps it.
  browser_->evaluate(
      "window.raylibDrops = 0; const onDrop = Module._Emscripten_onDrop;"
      " Module._Emscripten_onDrop = (count) => { ++raylibDrops; return onDrop(count); }; true");
  drop({reel(), broken()});
  drop({reel(), reel() / "chart.txt", reel() / "tone.wav"});
  std::vector<std::string> expected;
  for (const char* file :
       {"/Broken", "/Broken/chart.txt", "/Reel", "/Reel/chart.txt", "/Reel/tone.wav", "/Reel 2", "/Reel 2/chart.txt",
        "/Reel 2/tone.wav", "/Short Reel", "/Short Reel/chart.txt", "/Short Reel/tone.wav"}) {
    expected.push_back(songsFolder + file);
  }
  std::ranges::sort(expected);
  std::vector<std::string> kept;
  EXPECT_TRUE(e2e::pollUntil(screenTimeout, [&] { return (kept = keptPaths(*browser_)) == expected; }))
      << "the page's IndexedDB keeps: " << json(kept).dump();
  EXPECT_EQ(browser_->evaluate("raylibDrops"), 0) << "raylib's web backend read the dropped files as well";

  // After a reload, Start lists them: the built-in song, the playable ones by
  // title (the same title by folder name), the refused one greyed.
  openPage("drop-reloaded");
  press(*browser_, "Enter");
  const auto listed = [](const RgbImage& c) { return rowText(c, 0, highlightColour) == "Bramblebeat"; };
  const RgbImage select = waitForCanvas(*browser_, "drop-select", listed, screenTimeout);
  ASSERT_TRUE(listed(select)) << "Start did not open the select on the built-in song";
  for (int row = 1; row <= 3; ++row) {
    EXPECT_EQ(rowText(select, row, e2e::textColour), reelTitle) << "row " << row;
  }
  EXPECT_EQ(rowText(select, 4, greyedColour), "Broken") << "the damaged song is not listed greyed last";
  EXPECT_EQ(errorsSaying("console.error: warning: the song folder " + songsFolder +
                         "/Broken cannot be played: " + brokenReason),
            1);

  // Its reason on the hint line; then the first of the others (up from the
  // built-in song wraps to the last row) plays to the results.
  press(*browser_, "ArrowUp");
  const auto reasonShown = [](const RgbImage& c) { return hintText(c, brokenReason) == brokenReason; };
  EXPECT_TRUE(reasonShown(waitForCanvas(*browser_, "drop-refused", reasonShown, screenTimeout)))
      << "the damaged song's reason is not on the hint line";
  press(*browser_, "ArrowDown");
  press(*browser_, "ArrowDown");
  press(*browser_, "Enter");
  ASSERT_TRUE(waitForSongStart(*browser_)) << "the dropped song did not start";
  const double songAt = songTime(*browser_);
  const double musicAt = musicTime(*browser_);
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_GT(songTime(*browser_), songAt + 0.3) << "the song's time stands";
  EXPECT_GT(musicTime(*browser_), musicAt + 0.3) << "the dropped song's music does not play";
  const auto endsWithin = milliseconds(static_cast<long>((lastNoteTime + 2.0 + e2e::leavePlaySeconds) * 1000.0));
  const RgbImage results = waitForCanvas(*browser_, "drop-results", e2e::resultsShown, endsWithin + screenTimeout);
  ASSERT_TRUE(e2e::resultsShown(results)) << "the dropped song's play reached no results";
  const e2e::ResultFigures figures = e2e::readResults(results);
  EXPECT_EQ(figures.miss, std::to_string(noteCount)) << "not the dropped chart's notes: " << figures.describe();
}

TEST_F(SongDrop, ADropPastTheStorageQuotaIsNeitherKeptNorListedAndSaysSoOnce) {
  constexpr int quotaBytes = 1000;
  const std::string origin = server_->url().substr(0, server_->url().size() - 1);
  browser_->call("Storage.overrideQuotaForOrigin", {{"origin", origin}, {"quotaSize", quotaBytes}});
  drop({reel()});
  const std::string line =
      "console.error: warning: the dropped song folder \"Reel\" cannot be kept in this page (QuotaExceededError";
  EXPECT_TRUE(e2e::pollUntil(screenTimeout, [&] { return errorsSaying(line) > 0; })) << "no word of the full storage";
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(errorsSaying(line), 1);
  EXPECT_TRUE(keptPaths(*browser_).empty());
  // No song folder is left, so Start plays the built-in song as it always has.
  press(*browser_, "Enter");
  EXPECT_TRUE(waitForSongStart(*browser_)) << "Start did not slide into the built-in song";
}

}  // namespace
}  // namespace web
