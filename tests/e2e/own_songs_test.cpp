// The songs of the player's own on the desktop, in a private XDG_DATA_HOME
// the test fills. A short song made here (a WAV with an accent at every note,
// its chart at those accents, song time 0 a way into the audio) is chosen on
// the select and played by its notes: all Perfect, its music heard on the
// clock, its play kept under its folder's name, and its best its own (the
// built-in song's better play is not this song's). Damaged song folders
// beside a good one each give one warning with their reason and cannot be
// chosen, and the game goes on. A thousand song folders: how long the select
// takes to open, printed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/clock_trace.h"
#include "harness/audio.h"
#include "harness/game_run.h"
#include "harness/heard_lag.h"
#include "harness/play_trace.h"
#include "harness/player.h"
#include "harness/pulse_reference.h"
#include "harness/shared_servers.h"
#include "platform/records_place.h"
#include "platform/song_files.h"
#include "songs/song_library.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

SharedServers* const servers = addSharedServers();

constexpr milliseconds screenTimeout{5000};
constexpr int referenceClicks = 8;
constexpr milliseconds referenceClickInterval{150};
// Well past any opening a player would wait for: past it the select counts as never shown.
constexpr double selectOpeningBound = 10.0;

// ---------------------------------------------------------------- songs made here

struct OwnSong {
  std::string folder;
  std::string title;
  std::string artist;
  std::string audio;
  int offsetMs = 0;
  std::vector<Note> notes;
  double audioSeconds = 0;
};

// Both lanes, a few notes just past the re-press guard after the one before
// (one of them in the same lane), the rest a beat or half a beat apart.
constexpr double nearGuard = 0.2;
const std::vector<Note> shortChart = {
    {1.0, 0},
    {1.5, 1},
    {2.0, 0},
    {2.25, 0},
    {2.5, 1},
    {3.0, 0},
    {3.0 + nearGuard, 1},
    {3.75, 0},
    {4.25, 1},
    {4.75, 0},
    {5.25, 1},
    {5.25 + nearGuard, 0},
    {6.0, 1},
    {6.5, 0},
    {7.0, 1},
    {7.25, 0},
    {7.75, 1},
    {8.25, 0},
    {8.75, 0},
    {8.75 + nearGuard, 0},
    {9.5, 1},
    {10.0, 0},
};

const OwnSong shortSong{"hedge run", "Hedge Run", "The Test Band", "hedge run.wav", 250, shortChart, 12.5};

// Every line of a chart.txt for `song`.
std::string chartText(const OwnSong& song) {
  std::ostringstream text;
  text << "# Made by the end-to-end test.\ntitle = " << song.title << "\n";
  if (!song.artist.empty()) text << "artist = " << song.artist << "\n";
  text << "audio = " << song.audio << "\noffset_ms = " << song.offsetMs << "\n\nnotes\n";
  char line[48];
  for (const Note& note : song.notes) {
    std::snprintf(line, sizeof line, "%.17g %d\n", note.time, note.lane);
    text << line;
  }
  return text.str();
}

// Soft low noise throughout, so that no moment of the song sounds like
// another, and at each note a loud short tone (lane 1 a fifth higher) from
// the note's place in the audio: what the recording is matched by.
Sound songSound(const OwnSong& song, int rate) {
  constexpr double noiseLevel = 0.05;
  constexpr double noiseCutoffHz = 1200.0;
  constexpr double accentLevel = 0.6;
  constexpr double accentDecaySeconds = 0.04;
  constexpr double accentSeconds = 0.2;
  constexpr double lane0Hz = 660.0;
  constexpr double lane1Hz = 990.0;
  const auto frames = static_cast<std::size_t>(song.audioSeconds * rate);
  std::vector<double> signal(frames);
  std::mt19937 random(20270102);
  std::normal_distribution<double> white(0.0, 1.0);
  const double pole = std::exp(-2.0 * M_PI * noiseCutoffHz / rate);
  double low = 0;
  double lower = 0;
  double power = 0;
  for (double& sample : signal) {
    low = pole * low + (1 - pole) * white(random);
    lower = pole * lower + (1 - pole) * low;
    sample = lower;
    power += lower * lower;
  }
  const double gain = noiseLevel / std::sqrt(power / static_cast<double>(frames));
  for (double& sample : signal) sample *= gain;
  for (const Note& note : song.notes) {
    const auto first = static_cast<std::size_t>(std::lround((note.time + song.offsetMs / 1000.0) * rate));
    const double hz = note.lane == 0 ? lane0Hz : lane1Hz;
    for (std::size_t k = 0; k < static_cast<std::size_t>(accentSeconds * rate) && first + k < frames; ++k) {
      const double t = static_cast<double>(k) / rate;
      signal[first + k] += accentLevel * std::exp(-t / accentDecaySeconds) * std::sin(2.0 * M_PI * hz * t);
    }
  }
  Sound sound{rate, 2, {}};
  sound.samples.reserve(frames * 2);
  for (const double sample : signal) {
    const auto value = static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0, 1.0) * 32767.0));
    sound.samples.push_back(value);
    sound.samples.push_back(value);
  }
  return sound;
}

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The song's folder in `songs`: its chart and its audio.
void writeSong(const fs::path& songs, const OwnSong& song) {
  writeText(songs / song.folder / chartFileName, chartText(song));
  ASSERT_TRUE(saveWav(songSound(song, servers->pulse->rate()), songs / song.folder / song.audio));
}

struct DataHome {
  TempDir dir{"bramblebeat-own-songs"};
  fs::path data = dir / "data";
  fs::path songs = data / recordsFolderName / songsFolderName;
  fs::path plays = data / recordsFolderName / recordsFileName;
  fs::path trace = dir / "clock.trace";

  GameRun::Options run() const {
    return {servers->display.get(),
            servers->pulse.get(),
            checkoutRoot(),
            {{"XDG_DATA_HOME", data.string()}, {clockTraceVariable, trace.string()}},
            currentTestName()};
  }
  // The line the game warns a refused folder with.
  std::string warning(const std::string& folder, const std::string& reason) const {
    return "warning: the song folder " + (songs / folder).string() + " cannot be played: " + reason;
  }
};

// ---------------------------------------------------------------- the select on screen

// Its places and colours, as src/title/song_select.cpp and the menus draw them.
constexpr Rgb highlightColour{145, 85, 85};
constexpr Rgb greyedColour{172, 160, 154};
constexpr int headingY = 12;
constexpr int rowX = 36;
constexpr int firstRowY = 26;
constexpr int rowSpacing = 11;
constexpr int visibleRows = 8;
constexpr int hintY = 118;
constexpr int hintSpacing = 12;
// The menu pointer's place left of a highlighted row's text.
constexpr int pointerX = rowX - 2 - 18;
constexpr int pointerRise = 4;
constexpr const char* printable =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

int rowY(int visibleRow) { return firstRowY + visibleRow * rowSpacing; }

bool selectShown(const RgbImage& canvas) {
  const GamePictures& p = GamePictures::get();
  return coverage(canvas, p.panelPicture, 0, -8).fraction() > 0.85 &&
         readLine(canvas, headingY, flatInk(textColour), "Songs") == "Songs";
}

// The visible row (0 the top one) the pointer stands beside; nothing if none.
std::optional<int> pointerRow(const RgbImage& canvas) {
  for (int row = 0; row < visibleRows; ++row) {
    if (coverage(canvas, GamePictures::get().menuCursor, pointerX, rowY(row) - pointerRise).complete()) return row;
  }
  return std::nullopt;
}

// A playable row's title as the highlighted one is drawn (2 px left, in the highlight colour).
std::string highlightedTitle(const RgbImage& canvas, int visibleRow) {
  return GamePictures::get()
      .font.read(canvas, rowX - 2, rowY(visibleRow), 190, flatInk(highlightColour), printable)
      .value_or("?");
}

// A refused row's name, greyed.
std::string greyedTitle(const RgbImage& canvas, int visibleRow) {
  return GamePictures::get()
      .font.read(canvas, rowX, rowY(visibleRow), 190, flatInk(greyedColour), printable)
      .value_or("?");
}

std::string hintLine(const RgbImage& canvas, int line) {
  return readLine(canvas, hintY + line * hintSpacing, flatInk(textColour), printable).value_or("");
}

bool selectAt(const RgbImage& canvas, int visibleRow) {
  return selectShown(canvas) && pointerRow(canvas) == visibleRow;
}

struct SelectOpening {
  double shownMs = 0;   // Enter to the first look that found the select
  double notYetMs = 0;  // Enter to the last look that did not
  RgbImage select;
};

// Enter on the title's Start, then the canvas looked at as fast as it can be
// read until the select shows; nothing if it does not within the bound.
std::optional<SelectOpening> openSelect(Player& player, const std::string& what) {
  XSession& x = player.x();
  x.focus(player.window());
  x.keyDown("Return");
  const auto pressed = Clock::now();
  bool released = false;
  auto notYet = pressed;
  std::optional<SelectOpening> opening;
  while (!opening && Clock::now() < after(pressed, selectOpeningBound)) {
    if (!released && Clock::now() >= after(pressed, 0.1)) {
      x.keyUp("Return");
      released = true;
    }
    const auto look = Clock::now();
    auto canvas = player.canvas();
    if (canvas && selectShown(*canvas)) {
      opening = SelectOpening{secondsBetween(pressed, look) * 1000.0, secondsBetween(pressed, notYet) * 1000.0,
                              std::move(*canvas)};
    } else {
      notYet = look;
    }
  }
  if (!released) x.keyUp("Return");
  std::this_thread::sleep_for(milliseconds(30));
  if (opening) player.save(opening->select, what);
  return opening;
}

// A name for a saved picture: no spaces.
std::string dashed(std::string text) {
  std::replace(text.begin(), text.end(), ' ', '-');
  return text;
}

void printOpening(const char* songs, const SelectOpening& opening) {
  std::printf("select with %s: its first frame seen %.0f ms after Enter on Start (not yet at %.0f ms)\n", songs,
              opening.shownMs, opening.notYetMs);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) out.push_back(field);
  if (line.ends_with('\t')) out.emplace_back();
  return out;
}

// The first pixel of `area` where the canvas does not show the panel picture
// (hung as the results hang it): something drawn there.
std::optional<std::pair<int, int>> drawnOverPanel(const RgbImage& canvas, const Rect& area) {
  const Sprite& panel = GamePictures::get().panelPicture;
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) {
      if (panel.opaque(x, y + 8) && canvas.at(x, y) != panel.at(x, y + 8)) return std::make_pair(x, y);
    }
  }
  return std::nullopt;
}

void closeCleanly(GameRun& run) {
  const auto status = run.closeWindow(milliseconds(5000));
  ASSERT_TRUE(status.has_value()) << "the game did not end when its window was closed";
  EXPECT_TRUE(status->cleanExit()) << status->describe();
}

class OwnSongs : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(servers->failure.empty()) << servers->failure; }
};

// ---------------------------------------------------------------- a play of the short song

constexpr const char* playsHeader =
    "time\tperfect\tgood\tbad\tmiss\terror_ms\tmean_error_ms\taudio_offset_ms\toutput_latency_ms\tsong";
// The built-in song's play, better than any play of a 22-note song.
constexpr const char* builtInBest = "2026-01-01T00:00:00Z\t150\t0\t0\t0\t0.50\t0.20\t0\t21.50\t";
// The results' row under the figures: "Best:" and counts, or "New best".
constexpr int bestRowY = 84;
// The results are looked for from a little before the play's end, and must
// show by the end of their drop and a few slow frames.
constexpr double resultsLookedForBefore = 0.1;
constexpr double resultsSlack = 0.3;

TEST_F(OwnSongs, AShortSongChosenOnTheSelectPlaysAllPerfectOnTheClockAndIsKeptAsItsOwn) {
  const DataHome home;
  writeSong(home.songs, shortSong);
  writeText(home.plays, std::string(playsHeader) + "\n" + builtInBest + "\n");
  Recorder recorder(*servers->pulse, home.dir / "recording.raw");
  ASSERT_TRUE(recorder.waitUntilRecording()) << "parec recorded nothing";
  GameRun run(home.run());
  Player& player = run.player();
  const auto clicks = playReferenceClicks(*servers->pulse, referenceClicks, referenceClickInterval);
  ASSERT_EQ(clicks.size(), static_cast<std::size_t>(referenceClicks)) << "the reference clicks did not play";
  ASSERT_TRUE(titleShown(run.firstFrame("title"), 0)) << "the first frames do not show the title";

  // --- The select: the built-in song first with its best, then this one with none.
  const auto opening = openSelect(player, "select");
  ASSERT_TRUE(opening.has_value()) << "Enter on Start did not open the select";
  printOpening("one song", *opening);
  EXPECT_EQ(highlightedTitle(opening->select, 0), builtInSongTitle);
  EXPECT_EQ(hintLine(opening->select, 2), "Best: 150 0 0 0");
  player.press("Down");
  const RgbImage chosen = player.waitForCanvas(
      "select-song", [](const RgbImage& c) { return selectAt(c, 1); }, screenTimeout);
  ASSERT_TRUE(selectAt(chosen, 1)) << "Down did not move the highlight to the second row";
  EXPECT_EQ(highlightedTitle(chosen, 1), shortSong.title);
  EXPECT_EQ(hintLine(chosen, 0), shortSong.artist);
  EXPECT_EQ(hintLine(chosen, 1), "0:12   " + std::to_string(shortChart.size()) + " notes");
  EXPECT_EQ(hintLine(chosen, 2), "No play yet") << "the built-in song's play is shown as this song's";

  // --- The play, by the chart's notes from the start the game's clock trace gives.
  const Player::PlayStart start = player.startPlay();
  std::printf("play start: %s\n", start.describe().c_str());
  ASSERT_TRUE(start.titleGone.has_value()) << "Enter on the song did not slide into play";
  const double slide = secondsBetween(start.enterPressed, *start.titleGone);
  EXPECT_GT(slide, enterPlaySeconds) << "the slide into play was over before its 0.55 s";
  EXPECT_LT(slide, enterPlaySeconds + 0.3) << "the slide into play took far longer than 0.55 s";
  ASSERT_TRUE(pollUntil(milliseconds(5000), [&] { return !tracedPlayStarts(home.trace).empty(); }))
      << "the game wrote no play start to its clock trace";
  const Clock::time_point songStart = tracedPlayStarts(home.trace).front();
  const Player::BotReport bot = player.playChart(songStart, shortChart);
  std::printf("bot: %zu presses, keys down %.2f ms after their times (median), %.2f ms at the latest%s\n", bot.presses,
              bot.medianLateness() * 1000, bot.worstLateness() * 1000,
              bot.priorityRaised ? "" : " (its priority could not be raised)");

  // --- The results, dropping in as the play ends, as long after its last
  // note as the built-in song's. The panel passes its place in the drop
  // before it settles there: its first sighting is taken.
  const double playEnd = shortChart.back().time + endAfterLastNote;
  sleepUntil(after(songStart, playEnd - resultsLookedForBefore));
  const RgbImage results = player.waitForCanvas("results", resultsShown, screenTimeout);
  const double resultsSeen = secondsBetween(songStart, Clock::now()) - playEnd;
  ASSERT_TRUE(resultsShown(results)) << "no results screen after the song's last note";
  std::printf("the results' panel first seen in place %.0f ms after the play's end (its drop takes %.0f ms)\n",
              resultsSeen * 1000.0, leavePlaySeconds * 1000.0);
  EXPECT_GT(resultsSeen, 0.0) << "the results showed before the play's end";
  EXPECT_LT(resultsSeen, leavePlaySeconds + resultsSlack) << "the play ended late";
  recorder.stop();
  const ResultFigures figures = readResults(results);
  std::printf("results: %s\n", figures.describe().c_str());
  EXPECT_EQ(countOf(figures.perfect), static_cast<long>(shortChart.size())) << figures.describe();
  EXPECT_EQ(countOf(figures.good), 0) << figures.describe();
  EXPECT_EQ(countOf(figures.bad), 0) << figures.describe();
  EXPECT_EQ(countOf(figures.miss), 0) << figures.describe();
  EXPECT_TRUE(millisecondsOf(figures.error).has_value()) << figures.describe();

  // A first play of this song: the built-in song's better play is not its
  // best, so the row under the figures is left empty.
  const BitmapFont& font = GamePictures::get().font;
  const auto caption = font.read(results, 50, bestRowY, 90, flatInk(textColour), "Best:");
  const auto counts = font.read(results, 150, bestRowY, 85, flatInk(textColour), "0123456789 ");
  const auto newBest = font.read(
      results, 150, bestRowY, 85, [](Rgb p) { return isTwoToneInk(p, perfectColour); }, "New bst");
  std::printf("best row: \"%s\" \"%s\" \"%s\"\n", caption.value_or("?").c_str(), counts.value_or("?").c_str(),
              newBest.value_or("?").c_str());
  EXPECT_EQ(caption, "") << "a best is shown for a song with no play before";
  EXPECT_EQ(counts, "") << "a best is shown for a song with no play before";
  EXPECT_EQ(drawnOverPanel(results, Rect{40, bestRowY, 200, font.height() + 1}), std::nullopt)
      << "something is drawn in the best row of a first play";

  // --- The music as heard, at each note's accent, against the game's clock.
  std::vector<double> moments;
  for (const Note& note : shortChart) moments.push_back(note.time);
  const HeardSong heardSong{songSound(shortSong, servers->pulse->rate()), shortSong.offsetMs / 1000.0};
  std::string why;
  const auto heard = measureHeardLags(*servers->pulse, recorder, clicks, songStart, heardSong, moments, why);
  ASSERT_TRUE(heard.has_value()) << why;
  std::printf("heard lag at each note (song time s: ms):%s\n", heard->listed().c_str());
  std::printf(
      "heard lag median %.1f ms (%.1f to %.1f ms over %zu of %zu notes; %.1f ms at worst in the first %.0f s); "
      "the recorder's clock led the sink's by %.1f ms\n",
      heard->percentile(0.5), heard->percentile(0.0), heard->percentile(1.0), heard->lags.size(), moments.size(),
      heard->worstUntil(heardLagOpeningSeconds), heardLagOpeningSeconds, heard->recorderLeadMs);
  EXPECT_GE(heard->lags.size(), moments.size() - 2) << "notes' accents not found in the recording";
  EXPECT_LE(std::abs(heard->percentile(0.5)), heardLagLimitMs) << "the music is not heard where the clock is";
  EXPECT_LE(std::abs(heard->worstUntil(heardLagOpeningSeconds)), heardLagLimitMs)
      << "the play did not start on the clock";

  // --- plays.tsv: the built-in song's play as it was, this one under the folder's name.
  const auto kept = lines(readFile(home.plays));
  ASSERT_EQ(kept.size(), 3U) << readFile(home.plays);
  EXPECT_EQ(kept[0], playsHeader);
  EXPECT_TRUE(kept[0].ends_with("\tsong")) << kept[0];
  EXPECT_EQ(kept[1], builtInBest);
  std::printf("kept: %s\n", kept[2].c_str());
  EXPECT_TRUE(kept[2].ends_with("\t" + shortSong.folder)) << kept[2];
  const auto play = fields(kept[2]);
  ASSERT_EQ(play.size(), 10U) << kept[2];
  EXPECT_EQ(play[1], figures.perfect);
  EXPECT_EQ(play[2], figures.good);
  EXPECT_EQ(play[3], figures.bad);
  EXPECT_EQ(play[4], figures.miss);
  EXPECT_EQ(play[5] + " ms", figures.error);

  player.press("Return");
  EXPECT_TRUE(titleShown(player.waitForCanvas(
                             "title-after-results", [](const RgbImage& c) { return titleShown(c, 0); }, screenTimeout),
                         0))
      << "Return on the results did not bring back the title";
  closeCleanly(run);
  EXPECT_EQ(run.game().standardError(), "");
}

// ---------------------------------------------------------------- damaged songs

// A chart of `notes` ("TIME LANE" lines) for the audio `audio`; the notes start at line 4.
std::string plainChart(const std::string& title, const std::string& audio, const std::string& notes) {
  return "title = " + title + "\naudio = " + audio + "\nnotes\n" + notes;
}

// Two seconds of sound with one note at 1 s: a good song, and the audio the damaged ones share.
const OwnSong toneSong{"good song", "Good Song", "", "tone.wav", 0, {{1.0, 0}}, 2.0};
const OwnSong flacSong{"flac song", "Good Song in FLAC", "", "tone.flac", 0, {{1.0, 1}}, 2.0};

void writeTone(const fs::path& path) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(saveWav(songSound(toneSong, servers->pulse->rate()), path));
}

struct Damaged {
  const char* folder;
  std::function<void(const fs::path& folder)> make;
  std::string reason;
};

// In the order the select lists them (by name, after the playable songs).
std::vector<Damaged> damagedSongs() {
  return {
      {"audio missing", [](const fs::path& f) { writeText(f / chartFileName, plainChart("A", "gone.wav", "1 0\n")); },
       "audio gone.wav: not found"},
      {"audio not decoding",
       [](const fs::path& f) {
         writeText(f / chartFileName, plainChart("B", "song.ogg", "1 0\n"));
         writeText(f / "song.ogg", "this is no Ogg Vorbis stream\n");
       },
       "audio song.ogg: does not decode"},
      {"audio too short",
       [](const fs::path& f) {
         writeText(f / chartFileName, plainChart("C", "tone.wav", "1 0\n2.5 1\n"));
         writeTone(f / "tone.wav");
       },
       "chart.txt line 5: the last note lies past the audio's end (2.0 s)"},
      {"chart fifo",
       [](const fs::path& f) {
         fs::create_directories(f);
         ASSERT_EQ(mkfifo((f / chartFileName).c_str(), 0644), 0);
         writeTone(f / "tone.wav");
       },
       "chart.txt: not a regular file"},
      {"lane two",
       [](const fs::path& f) {
         writeText(f / chartFileName, plainChart("D", "tone.wav", "1 0\n1.5 2\n"));
         writeTone(f / "tone.wav");
       },
       "chart.txt line 5: lane 2 is not 0 or 1"},
      {"link loop", [](const fs::path& f) { fs::create_symlink(f.filename(), f); }, "a link that loops"},
      {"no chart", [](const fs::path& f) { writeTone(f / "tone.wav"); }, "chart.txt: not found"},
      {"plain file", [](const fs::path& f) { writeText(f, "not a song\n"); }, "not a folder"},
  };
}

TEST_F(OwnSongs, DamagedSongFoldersAreEachWarnedAboutOnceAndCannotBeChosen) {
  const DataHome home;
  writeSong(home.songs, toneSong);
  // A good song in FLAC too: the game's raylib decodes it, so it gives no warning.
  writeText(home.songs / flacSong.folder / chartFileName, chartText(flacSong));
  ASSERT_TRUE(saveFlac(songSound(flacSong, servers->pulse->rate()), home.songs / flacSong.folder / flacSong.audio));
  const std::vector<Damaged> damaged = damagedSongs();
  for (const Damaged& d : damaged) d.make(home.songs / d.folder);
  ASSERT_FALSE(HasFatalFailure());
  GameRun run(home.run());
  Player& player = run.player();
  ASSERT_TRUE(titleShown(run.firstFrame("title"), 0)) << "the first frames do not show the title";

  const auto opening = openSelect(player, "select");
  ASSERT_TRUE(opening.has_value()) << "Enter on Start did not open the select; the game's standard error:\n"
                                   << run.game().standardError();
  printOpening("one good song and the damaged ones", *opening);
  const std::string warned = run.game().standardError();
  const std::vector<std::string> warnings = lines(warned);
  std::printf("damaged song folders, and what each gives on standard error:\n");
  for (const Damaged& d : damaged) {
    const std::string expected = home.warning(d.folder, d.reason);
    const auto given = std::count(warnings.begin(), warnings.end(), expected);
    const auto named = std::count_if(warnings.begin(), warnings.end(), [&](const std::string& line) {
      return line.starts_with(home.warning(d.folder, ""));
    });
    const auto line = std::find_if(warnings.begin(), warnings.end(),
                                   [&](const std::string& w) { return w.starts_with(home.warning(d.folder, "")); });
    std::printf("  %-20s %s\n", d.folder,
                line == warnings.end() ? "(no warning)" : line->substr(home.warning(d.folder, "").size()).c_str());
    EXPECT_EQ(given, 1) << d.folder << ": no line, or more than one, reads \"" << expected << "\"";
    EXPECT_EQ(named, 1) << d.folder << ": warned about more than once";
  }
  EXPECT_EQ(warnings.size(), damaged.size()) << "standard error:\n" << warned;

  // The built-in song, the good one, then each refused folder greyed with its
  // reason under the list; Enter on it leaves the select as it was.
  player.press("Down");
  const RgbImage good = player.waitForCanvas(
      "select-good", [](const RgbImage& c) { return selectAt(c, 1); }, screenTimeout);
  EXPECT_EQ(highlightedTitle(good, 1), toneSong.title);
  player.press("Down");
  const RgbImage flac = player.waitForCanvas(
      "select-flac", [](const RgbImage& c) { return selectAt(c, 2); }, screenTimeout);
  EXPECT_EQ(highlightedTitle(flac, 2), flacSong.title) << "the FLAC song is listed playable";
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    const Damaged& d = damaged[i];
    SCOPED_TRACE(d.folder);
    const int row = std::min(static_cast<int>(i) + 3, visibleRows - 1);
    player.press("Down");
    const RgbImage refused = player.waitForCanvas(
        "select-" + dashed(d.folder),
        [&](const RgbImage& c) { return selectAt(c, row) && greyedTitle(c, row) == d.folder; }, screenTimeout);
    ASSERT_TRUE(selectAt(refused, row)) << "Down did not move the highlight on";
    EXPECT_EQ(greyedTitle(refused, row), d.folder);
    const std::string hint = hintLine(refused, 0);
    EXPECT_TRUE(!hint.empty() && d.reason.starts_with(hint)) << "the hint reads \"" << hint << "\"";
    player.press("Return");
    std::this_thread::sleep_for(milliseconds(300));
    const auto after = player.canvas();
    ASSERT_TRUE(after.has_value()) << run.whyNoPicture();
    EXPECT_EQ(*after, refused) << "Enter on a refused song changed the select";
  }

  // Escape back to the title; the select opened again warns no more.
  player.press("Escape");
  EXPECT_TRUE(titleShown(player.waitForCanvas(
                             "title-after-select", [](const RgbImage& c) { return titleShown(c, 0); }, screenTimeout),
                         0))
      << "Escape on the select did not bring back the title";
  const auto again = openSelect(player, "select-again");
  ASSERT_TRUE(again.has_value()) << "Enter on Start did not open the select a second time";
  printOpening("the same folders a second time", *again);
  EXPECT_EQ(run.game().standardError(), warned) << "a folder was warned about again";
  player.press("Escape");
  EXPECT_TRUE(titleShown(player.waitForCanvas(
                             "title-at-end", [](const RgbImage& c) { return titleShown(c, 0); }, screenTimeout),
                         0));
  closeCleanly(run);
}

// ---------------------------------------------------------------- a thousand songs

constexpr int thousand = 1000;

TEST_F(OwnSongs, AThousandSongFoldersOpenTheSelect) {
  const DataHome home;
  const fs::path tone = home.data / "tone.wav";
  writeTone(tone);
  char name[16];
  for (int k = 1; k <= thousand; ++k) {
    std::snprintf(name, sizeof name, "%04d", k);
    const fs::path folder = home.songs / (std::string("song ") + name);
    writeText(folder / chartFileName, plainChart(std::string("Song ") + name, "tone.wav", "1 0\n"));
    fs::create_hard_link(tone, folder / "tone.wav");
  }
  GameRun run(home.run());
  Player& player = run.player();
  ASSERT_TRUE(titleShown(run.firstFrame("title"), 0)) << "the first frames do not show the title";
  const auto opening = openSelect(player, "select");
  ASSERT_TRUE(opening.has_value()) << "the select did not open within " << selectOpeningBound << " s";
  printOpening("1,000 songs", *opening);
  ::testing::Test::RecordProperty("select_opening_ms", std::to_string(opening->shownMs));

  // Up from the built-in song wraps round to the last of them, every one playable.
  EXPECT_EQ(highlightedTitle(opening->select, 0), builtInSongTitle);
  player.press("Up");
  const RgbImage last = player.waitForCanvas(
      "select-last", [](const RgbImage& c) { return selectAt(c, 7); }, screenTimeout);
  EXPECT_EQ(highlightedTitle(last, visibleRows - 1), "Song 1000");
  EXPECT_EQ(run.game().standardError(), "");
  player.press("Escape");
  EXPECT_TRUE(titleShown(player.waitForCanvas(
                             "title-after-select", [](const RgbImage& c) { return titleShown(c, 0); }, screenTimeout),
                         0));
  closeCleanly(run);
}

}  // namespace
}  // namespace e2e
