// The Windows build's settings file under Wine for an account named in
// Cyrillic and Chinese letters, which the system's code page (1252 here, as
// on a Western Windows) cannot hold: Wine makes that user's profile, so
// %APPDATA% is C:\users\<name>\AppData\Roaming. The settings are kept there
// and read back on the next start; a replacement refused while another
// program holds the file (file_holder.exe, as a virus scanner does) goes
// through once it lets go, and one refused for longer, or a read-only file,
// gives one warning and leaves the file as it was. Skipped, saying why, only
// when wine64 cannot start on this machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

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
// Long enough for the panel's slide, short of its value key's repeat.
constexpr milliseconds panelPause{300};
// A Wine program started beside the game, until it has the file open.
constexpr milliseconds holderStartTimeout{30000};
// Until a change closed on Options shows in the file or as a warning: far
// more than any brief retrying, so that one that never ends shows.
constexpr milliseconds keptTimeout{5000};

// Cyrillic and Chinese letters and a space, as account names have them.
const std::string userName = "Ольга 李四";
const std::string appDataWindows = "C:\\users\\" + userName + "\\AppData\\Roaming";

SharedServers* const servers = addSharedServers();

// The user's profile as Wine keeps it in the prefix.
fs::path profile() { return wine::prefix() / "drive_c/users" / userName; }
fs::path settingsFolder() { return profile() / "AppData/Roaming/bramblebeat"; }
fs::path settingsFile() { return settingsFolder() / "settings.ini"; }
const std::string settingsFileWindows = appDataWindows + "\\bramblebeat\\settings.ini";

// Wine takes the user's name from USER, read as UTF-8 by the locale; the
// ANSI code page stays 1252, which has none of the name's letters.
std::vector<std::pair<std::string, std::string>> userEnvironment() {
  return {{"USER", userName}, {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
}

std::size_t filesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The game's warnings on standard error that name the settings file.
std::vector<std::string> settingsWarnings(const std::string& standardError) {
  std::vector<std::string> warnings;
  for (const std::string& line : wine::programLines(standardError)) {
    if (line.starts_with("warning:") && line.find(settingsFileWindows) != std::string::npos) warnings.push_back(line);
  }
  return warnings;
}

// A moment file_holder.exe reported, in milliseconds from when the game's new
// file showed beside the one held; nothing if it reported none.
std::optional<double> holderMoment(const std::string& output, const std::string& what) {
  const std::regex line(what + " at ([0-9.]+)");
  std::smatch match;
  if (!std::regex_search(output, match, line)) return std::nullopt;
  return std::stod(match[1]);
}

class WindowsSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto why = wine::cannotStart()) GTEST_SKIP() << *why;
    ASSERT_TRUE(servers->failure.empty()) << servers->failure;
    ASSERT_TRUE(fs::exists(wine::prefixReadyMark()))
        << "no Wine prefix at " << wine::prefix() << ": the test windows_wine_prefix makes it";
    ASSERT_TRUE(fs::exists(wine::fileHolder())) << wine::fileHolder() << " was not built";
    ASSERT_EQ(wine::unzip(scratch_.path()), std::nullopt);
    fs::remove_all(profile());  // a fresh profile: no settings kept yet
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
    EXPECT_TRUE(titleShown(run_->firstFrame("title-first"), 0)) << "the game did not start on its title";
    return *run_;
  }

  void closeCleanly() {
    const auto status = run_->closeWindow(exitTimeout);
    ASSERT_TRUE(status.has_value()) << "the game still runs " << exitTimeout.count() << " ms after its window was "
                                    << "asked to close";
    EXPECT_TRUE(status->cleanExit()) << status->describe();
    run_.reset();
  }

  // From the title: O opens Options on the audio offset, a short Right
  // raises it by one step, Escape closes the panel, which keeps the change.
  void raiseAudioOffsetOnOptions() {
    Player& player = run_->player();
    player.press("o");
    std::this_thread::sleep_for(panelPause);
    player.press("Right");
    std::this_thread::sleep_for(panelPause);
    player.press("Escape");
    const RgbImage back = player.waitForCanvas(
        "title-after-options", [](const RgbImage& c) { return titleShown(c, 0); }, screenTimeout);
    ASSERT_TRUE(titleShown(back, 0)) << "Escape on Options did not bring back the title";
  }

  // file_holder.exe holding the settings file open, shared for reading only, as the
  // same Wine user; `hold` is its second argument.
  std::unique_ptr<Process> holdSettingsFile(const std::string& hold, const fs::path& output) {
    ProcessOptions options;
    options.argv = {wine::wine64().string(), wine::fileHolder().string(), settingsFileWindows, hold};
    for (const auto& [name, value] : wine::environment()) options.environment.set(name, value);
    for (const auto& [name, value] : userEnvironment()) options.environment.set(name, value);
    options.stdoutPath = output;
    options.stderrPath = output.string() + ".stderr";
    auto holder = std::make_unique<Process>(options);
    EXPECT_TRUE(pollUntil(holderStartTimeout, [&] { return readFile(output).starts_with("holding"); }))
        << "file_holder.exe did not open the settings file: " << readFile(options.stderrPath);
    return holder;
  }

  TempDir scratch_{"bramblebeat-windows-settings"};  // the unpacked zip, and file_holder.exe's reports
  std::unique_ptr<GameRun> run_;
};

TEST_F(WindowsSettings, AreKeptUnderAnAppDataNamedInCyrillicAndChineseAndReadBackOnTheNextStart) {
  // Each start raises the audio offset by a step from what it read: 2 on the
  // second start only if the first one's 1 was read back from the same file.
  for (const char* kept : {"audio_offset_ms = 1", "audio_offset_ms = 2"}) {
    SCOPED_TRACE(kept);
    // Before the second start, the new file of a writer killed before its
    // replacement (a process number no process has): the save removes it.
    if (fs::exists(settingsFile()))
      std::ofstream(settingsFolder() / "settings.ini.4294967292.tmp") << "audio_offset_ms = 9\n";
    start();
    ASSERT_NO_FATAL_FAILURE(raiseAudioOffsetOnOptions());
    ASSERT_TRUE(pollUntil(keptTimeout, [&] { return readFile(settingsFile()).find(kept) != std::string::npos; }))
        << "no " << kept << " in " << settingsFile() << " (it holds: " << readFile(settingsFile())
        << "); the game's standard error:\n"
        << run_->game().standardError();
    EXPECT_EQ(filesIn(settingsFolder()), 1U) << "a temporary file was left beside " << settingsFile();
    EXPECT_EQ(wine::programLines(run_->game().standardError()), std::vector<std::string>{})
        << "its whole standard error:\n"
        << run_->game().standardError();
    ASSERT_NO_FATAL_FAILURE(closeCleanly());
  }
}

// One start, the settings file first written unhindered (an audio offset of
// 1); then each case raises the offset once more on Options.
TEST_F(WindowsSettings, AReplacementRefusedForAMomentGoesThroughAndOneRefusedForLongerOrOfAReadOnlyFileWarnsOnce) {
  struct Case {
    const char* what;
    const char* hold;  // file_holder.exe's second argument; nullptr: not held
    bool readOnly;     // the file made read-only first
    bool replaced;     // else the file stays as it was, with one warning
  };
  const Case cases[] = {
      {"held for 100 ms", "100", false, true},
      {"held until the game gives up", "until-gone", false, false},
      {"read-only", nullptr, true, false},
  };
  start();
  ASSERT_NO_FATAL_FAILURE(raiseAudioOffsetOnOptions());
  int offset = 1;
  int kept = offset;
  ASSERT_TRUE(pollUntil(keptTimeout, [&] { return fs::exists(settingsFile()); })) << "no " << settingsFile();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t warningsBefore = settingsWarnings(run_->game().standardError()).size();
    const fs::path report = scratch_ / (std::string("holder-") + (c.hold != nullptr ? c.hold : "none") + ".txt");
    std::unique_ptr<Process> holder;
    if (c.hold != nullptr) holder = holdSettingsFile(c.hold, report);
    if (c.readOnly) fs::permissions(settingsFile(), fs::perms::owner_read | fs::perms::group_read);
    ASSERT_NO_FATAL_FAILURE(raiseAudioOffsetOnOptions());
    ++offset;
    if (c.replaced) kept = offset;

    if (holder) {
      const auto ended = holder->waitExit(keptTimeout);
      if (!ended) holder->stop();
      ASSERT_TRUE(ended && ended->cleanExit()) << "file_holder.exe: " << readFile(report.string() + ".stderr");
      const std::string said = readFile(report);
      const auto released = holderMoment(said, "released");
      const auto gone = holderMoment(said, "new file gone");
      ASSERT_TRUE(released && gone) << "file_holder.exe reported:\n" << said;
      std::printf("%s: the game's new file went %.1f ms after it showed; the file held was let go at %.1f ms\n", c.what,
                  *gone, *released);
      ::testing::Test::RecordProperty(std::string(c.what) + ": new file gone after ms", std::to_string(*gone));
      // Held from before the game's first try: a replacement went through
      // only on a later one.
      if (c.replaced) {
        EXPECT_GE(*gone, *released) << "the file was replaced while held";
      }
    }
    const std::size_t warningsAfter = warningsBefore + (c.replaced ? 0 : 1);
    const auto settled = [&] {
      return settingsWarnings(run_->game().standardError()).size() >= warningsAfter &&
             readFile(settingsFile()).find("audio_offset_ms = " + std::to_string(kept)) != std::string::npos;
    };
    EXPECT_TRUE(pollUntil(keptTimeout, settled)) << settingsFile() << " holds:\n"
                                                 << readFile(settingsFile()) << "the game's standard error:\n"
                                                 << run_->game().standardError();
    // A moment more, for a second warning to show.
    std::this_thread::sleep_for(panelPause);
    EXPECT_EQ(settingsWarnings(run_->game().standardError()).size(), warningsAfter) << "the game's standard error:\n"
                                                                                    << run_->game().standardError();
    EXPECT_EQ(filesIn(settingsFolder()), 1U) << "a temporary file was left beside " << settingsFile();
  }
  EXPECT_EQ(wine::programLines(run_->game().standardError()), settingsWarnings(run_->game().standardError()))
      << "besides the settings' warnings, the game printed:\n"
      << run_->game().standardError();
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
}

}  // namespace
}  // namespace e2e
