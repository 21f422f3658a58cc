// The song library of the Windows build under Wine: a song folder named
// outside ASCII ("Émile", its audio "thé.wav") under %APPDATA%\bramblebeat\songs
// of a Wine user of the test's own, beside a damaged one ("Brisé"). Enter on
// Start opens the select listing both, the damaged one greyed and warned
// about once on standard error with its path in UTF-8; the song chosen plays
// its own audio (made by the test: a few seconds of noise, found in what the
// sink heard) through its chart to the results, and plays.tsv keeps the play
// under the folder's name. The UTF-8 path reaches raylib's decoders, which
// open it through _wfopen (scripts/raylib-patches/windows/0003-utf8-file-names.patch):
// through the ANSI fopen the song was refused as one that does not decode.
// Skipped, saying why, only when wine64 cannot start on this machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "harness/audio.h"
#include "harness/game_run.h"
#include "harness/shared_servers.h"
#include "wine.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Wine starts its own services before the program's window shows.
constexpr milliseconds wineStartTimeout{60000};
constexpr milliseconds screenTimeout{5000};
constexpr milliseconds exitTimeout{15000};
constexpr milliseconds slowFramePause{250};
// The slide into play, the song's four notes and the 1.81 s after the last,
// the slide to the results, and slow frames under Wine.
constexpr milliseconds resultsTimeout{15000};
constexpr milliseconds keptTimeout{5000};

// A user of this test's own, so that its profile (and the songs in it) is
// made and removed here and no other test sees a library.
const std::string userName = "songs-player";
const std::string appDataWindows = "C:\\users\\" + userName + "\\AppData\\Roaming";

const std::string songFolder = "Émile";
const std::string audioFile = "thé.wav";
const std::string songTitle = "Hedge Reel";
const std::string songArtist = "The Lane Band";
constexpr double audioSeconds = 3.5;
constexpr long songNotes = 4;
const std::string songChart = "title = " + songTitle + "\nartist = " + songArtist + "\naudio = " + audioFile +
                              "\n\nnotes\n1.0 0\n1.5 1\n2.0 0\n2.5 1\n";
// What the select lists under the audio's length and the notes.
const std::string songFacts = "0:03   4 notes";

const std::string damagedFolder = "Brisé";
const std::string damagedChart = "title = Broken\naudio = " + audioFile + "\nnotes\n1.0 2\n";
const std::string damagedWarning = "warning: the song folder " + appDataWindows + "\\bramblebeat\\songs\\" +
                                   damagedFolder + " cannot be played: chart.txt line 4: lane 2 is not 0 or 1";

// The audio's noise: a passage of it matches itself only.
constexpr std::uint32_t noiseSeed = 20240611;
constexpr double noiseLevel = 0.25;
// The second of it looked for in the recording, from a second in, and how
// well it must match there: as the built-in song's opening on Linux.
constexpr double probeFrom = 1.0;
constexpr double probeSeconds = 1.0;
constexpr double minimumCorrelation = 0.9;
// From Enter, long enough for the slide and the whole audio.
constexpr double listenSeconds = 8.0;

// The select's layout (title/song_select.cpp): rows from y 26, 11 apart, at
// x 36, the highlighted one 2 px left; the hint lines from y 118, 12 apart.
constexpr int headingY = 12;
constexpr int rowX = 36;
constexpr int highlightShift = 2;
constexpr int firstRowY = 26;
constexpr int rowSpacing = 11;
constexpr int hintY = 118;
constexpr int hintSpacing = 12;
constexpr Rgb highlightColour{145, 85, 85};
constexpr Rgb greyedColour{172, 160, 154};
const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789: ";

SharedServers* const servers = addSharedServers();

fs::path profile() { return wine::prefix() / "drive_c/users" / userName; }
fs::path bramblebeatFolder() { return profile() / "AppData/Roaming/bramblebeat"; }

// Wine takes the user's name from USER; file names in UTF-8, by the locale.
std::vector<std::pair<std::string, std::string>> userEnvironment() {
  return {{"USER", userName}, {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
}

void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Noise at the sink's rate and channels, so that what is heard is the file's
// own samples.
Sound noise(int rate, int channels) {
  Sound sound{rate, channels, {}};
  std::minstd_rand random(noiseSeed);
  std::uniform_real_distribution<double> level(-noiseLevel, noiseLevel);
  const auto frames = static_cast<std::size_t>(audioSeconds * rate);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const auto sample = static_cast<std::int16_t>(level(random) * INT16_MAX);
    sound.samples.insert(sound.samples.end(), static_cast<std::size_t>(channels), sample);
  }
  return sound;
}

// `text` drawn flat in `colour` with its top-left corner at (x, y).
bool textAt(const RgbImage& canvas, int x, int y, const std::string& text, Rgb colour) {
  const BitmapFont& font = GamePictures::get().font;
  const auto read = font.read(
      canvas, x, y, font.measure(text) + 1, [colour](Rgb c) { return isFlatInk(c, colour); }, alphabet);
  return read == text;
}

bool centredTextAt(const RgbImage& canvas, int y, const std::string& text) {
  return textAt(canvas, 120 - GamePictures::get().font.measure(text) / 2, y, text, textColour);
}

int rowY(int row) { return firstRowY + row * rowSpacing; }

// The select at rest with the library's three rows: the built-in song, the
// song by its title, the damaged folder greyed by its name (its "é" is
// drawn as the font's stand-in, so its first letters are read), the row
// `highlighted` in the highlight colour.
bool selectShown(const RgbImage& canvas, int highlighted) {
  const auto row = [&](int at, const std::string& text) {
    return at == highlighted ? textAt(canvas, rowX - highlightShift, rowY(at), text, highlightColour)
                             : textAt(canvas, rowX, rowY(at), text, textColour);
  };
  return centredTextAt(canvas, headingY, "Songs") && row(0, "Bramblebeat") && row(1, songTitle) &&
         textAt(canvas, rowX, rowY(2), "Bris", greyedColour);
}

// The song's hint lines: its artist, its length and notes, no play yet.
bool songHintShown(const RgbImage& canvas) {
  return centredTextAt(canvas, hintY, songArtist) && centredTextAt(canvas, hintY + hintSpacing, songFacts) &&
         centredTextAt(canvas, hintY + 2 * hintSpacing, "No play yet");
}

// The lines of plays.tsv after its header, each split at its tabs.
std::vector<std::vector<std::string>> keptPlays(const fs::path& file) {
  std::vector<std::vector<std::string>> plays;
  std::istringstream in(readFile(file));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::istringstream fieldsIn(line);
    for (std::string field; std::getline(fieldsIn, field, '\t');) fields.push_back(field);
    if (line.ends_with('\t')) fields.emplace_back();
    plays.push_back(fields);
  }
  return plays;
}

class WindowsSongs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto why = wine::cannotStart()) GTEST_SKIP() << *why;
    ASSERT_TRUE(servers->failure.empty()) << servers->failure;
    ASSERT_TRUE(fs::exists(wine::prefixReadyMark()))
        << "no Wine prefix at " << wine::prefix() << ": the test windows_wine_prefix makes it";
    ASSERT_EQ(wine::unzip(scratch_.path()), std::nullopt);
    fs::remove_all(profile());
  }

  // The game first, by its process id, then whatever Wine still runs for
  // it; the profile goes with them, so that later tests see the prefix as made.
  void TearDown() override {
    run_.reset();
    EXPECT_TRUE(wine::stopServer()) << "the prefix's wineserver did not end";
    fs::remove_all(profile());
  }

  GameRun& start() {
    GameRun::Options options{servers->display.get(), servers->pulse.get(), scratch_.path(), wine::environment(),
                             currentTestName()};
    for (const auto& variable : userEnvironment()) options.extraEnvironment.push_back(variable);
    options.executable = scratch_ / "bramblebeat/bramblebeat.exe";
    options.launcher = {wine::wine64().string()};
    options.startTimeout = wineStartTimeout;
    run_ = std::make_unique<GameRun>(options);
    // Software OpenGL through Wine makes slow frames: a key's release and its
    // next press must not fall into one.
    run_->player().setPauseAfterPress(slowFramePause);
    return *run_;
  }

  TempDir scratch_{"bramblebeat-windows-songs"};  // the unpacked zip and the recording
  std::unique_ptr<GameRun> run_;
};

TEST_F(WindowsSongs, AFolderNamedOutsideAsciiIsListedBesideADamagedOneAndPlaysItsAudioToTheResultsAndIsKept) {
  const Sound audio = noise(servers->pulse->rate(), servers->pulse->channels());
  const fs::path songs = bramblebeatFolder() / "songs";
  writeFile(songs / songFolder / "chart.txt", songChart);
  ASSERT_TRUE(saveWav(audio, songs / songFolder / audioFile));
  writeFile(songs / damagedFolder / "chart.txt", damagedChart);

  Recorder recorder(*servers->pulse, scratch_ / "recording.raw");
  ASSERT_TRUE(recorder.waitUntilRecording()) << "parec recorded nothing";
  GameRun& run = start();
  Player& player = run.player();
  ASSERT_TRUE(titleShown(run.firstFrame("title-first"), 0)) << "the game did not start on its title";

  player.press("Return");
  const RgbImage select = player.waitForCanvas(
      "select", [](const RgbImage& c) { return selectShown(c, 0); }, screenTimeout);
  ASSERT_TRUE(selectShown(select, 0)) << "Enter on Start did not open the select listing the built-in song, "
                                      << songTitle << " and the damaged folder; the game's standard error:\n"
                                      << run.game().standardError();
  player.press("Down");
  const RgbImage onSong = player.waitForCanvas(
      "select-song", [](const RgbImage& c) { return selectShown(c, 1) && songHintShown(c); }, screenTimeout);
  ASSERT_TRUE(selectShown(onSong, 1) && songHintShown(onSong))
      << "Down did not highlight " << songTitle << " with its artist, \"" << songFacts << "\" and \"No play yet\"";

  const Clock::time_point enterPressed = Clock::now();
  player.press("Return");
  const RgbImage results = player.waitForCanvas("results", resultsShown, resultsTimeout);
  ASSERT_TRUE(resultsShown(results)) << "no results after the song";
  const ResultFigures figures = readResults(results);
  std::printf("results: %s\n", figures.describe().c_str());
  // Nothing was pressed: every one of the song's own notes missed.
  EXPECT_EQ(countOf(figures.perfect), 0L) << figures.describe();
  EXPECT_EQ(countOf(figures.good), 0L) << figures.describe();
  EXPECT_EQ(countOf(figures.bad), 0L) << figures.describe();
  EXPECT_EQ(countOf(figures.miss), songNotes) << figures.describe();

  const fs::path plays = bramblebeatFolder() / "plays.tsv";
  const auto keptUnderFolder = [&] {
    const auto kept = keptPlays(plays);
    return kept.size() == 1 && kept[0].size() == 10 && kept[0].back() == songFolder;
  };
  EXPECT_TRUE(pollUntil(keptTimeout, keptUnderFolder)) << plays << " holds:\n" << readFile(plays);
  if (keptUnderFolder()) {
    EXPECT_EQ(keptPlays(plays)[0][4], std::to_string(songNotes)) << "the play kept is not the one shown";
  }

  const auto status = run.closeWindow(exitTimeout);
  ASSERT_TRUE(status.has_value()) << "the game still runs " << exitTimeout.count() << " ms after its window was "
                                  << "asked to close";
  EXPECT_TRUE(status->cleanExit()) << status->describe();
  // The damaged folder's warning, once, and nothing else.
  EXPECT_EQ(wine::programLines(run.game().standardError()), std::vector<std::string>{damagedWarning})
      << "its whole standard error:\n"
      << run.game().standardError();
  recorder.stop();

  const std::vector<float> heard = mono(Sound{recorder.rate(), servers->pulse->channels(), recorder.samples()});
  const std::vector<float> song = mono(audio);
  const auto rate = static_cast<std::size_t>(audio.rate);
  const auto probeStart = static_cast<std::size_t>(probeFrom * audio.rate);
  const std::span<const float> probe(song.data() + probeStart, static_cast<std::size_t>(probeSeconds * audio.rate));
  const auto enterFrame = static_cast<std::size_t>(recorder.frameAt(enterPressed).value_or(0.0));
  const auto found = findPiece(heard, probe, enterFrame, enterFrame + static_cast<std::size_t>(listenSeconds) * rate);
  ASSERT_TRUE(found.has_value()) << "nothing was recorded after Enter";
  std::printf("the song's audio found %.3f s after Enter at a correlation of %.3f\n",
              (static_cast<double>(found->position) - static_cast<double>(enterFrame)) / audio.rate - probeFrom,
              found->correlation);
  EXPECT_GT(found->correlation, minimumCorrelation) << "the song's own audio was not heard after Enter";
}

}  // namespace
}  // namespace e2e
