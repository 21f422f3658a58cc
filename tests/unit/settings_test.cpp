// The settings kept between runs: where the file is, what reading it makes of
// good and bad contents (with the warning lines a player sees), and writing it
// whole through a file beside it. The files live in a scratch folder of the
// test's own, named by XDG_CONFIG_HOME or HOME.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings_file.h"
#include "settings/settings_store.h"
#include "settings/settings_text.h"
#include "state/settings.h"

namespace {

namespace fs = std::filesystem;

// ASCII text as UTF-16, as Notepad saves "Unicode" files: with or without its
// byte-order mark.
std::string utf16(std::string_view text, bool bigEndian, bool mark) {
  std::string bytes = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
  for (const char c : text) {
    // The braces build a string of exactly two characters, which keeps the zero byte; a literal
    // would end at it. 'a' becomes 00 61 big-endian and 61 00 little-endian.
    bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return bytes;
}

// A scratch folder, and the environment pointed into it.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp makes the folder and writes its name over the six X's, which is why it gets the
    // string's own buffer; the X's have to stay at the end of the pattern.
    std::string pattern = (fs::temp_directory_path() / "bramblebeat-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch = pattern;
    // The old values are read before the two setenv calls overwrite them, and TearDown puts them
    // back. Neither "config" nor "home" exists yet, so a test that needs one makes it or has
    // saving make it.
    saveVariable("XDG_CONFIG_HOME", savedConfig);
    saveVariable("HOME", savedHome);
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    setenv("HOME", (scratch / "home").c_str(), 1);
  }

  void TearDown() override {
    restoreVariable("XDG_CONFIG_HOME", savedConfig);
    restoreVariable("HOME", savedHome);
    fs::remove_all(scratch);
  }

  // The place that SetUp's XDG_CONFIG_HOME leads to. A test that unsets the variable or makes it
  // too long has to look under "home" itself.
  [[nodiscard]] fs::path filePath() const { return scratch / "config" / "bramblebeat" / "settings.ini"; }

  void writeFile(const std::string& contents) const {
    fs::create_directories(filePath().parent_path());
    // Binary, so "\r\n" and stray bytes reach the file unchanged. The unnamed stream closes at the
    // end of the statement, so the contents are in the file before the next load.
    std::ofstream(filePath(), std::ios::binary) << contents;
  }

  // Gives an empty string when the file is missing, as a stream that did not open yields no
  // characters.
  [[nodiscard]] std::string readFile() const {
    std::ifstream in(filePath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // loadSettings, with what it wrote on standard error.
  static Settings load(std::string& err) {
    // Only one capture of standard error can be open at a time, so callers must not hold one of
    // their own around `load` or `save`.
    testing::internal::CaptureStderr();
    const Settings settings = loadSettings();
    err = testing::internal::GetCapturedStderr();
    return settings;
  }

  static std::string save(const Settings& settings) {
    testing::internal::CaptureStderr();
    saveSettings(settings);
    return testing::internal::GetCapturedStderr();
  }

  fs::path scratch;

 private:
  // A variable that is unset is kept apart from one that is empty, so restoring can unset it
  // again. The value is copied because the pointer from getenv may not outlive a later setenv.
  static void saveVariable(const char* name, std::optional<std::string>& saved) {
    const char* value = std::getenv(name);
    saved = value == nullptr ? std::nullopt : std::optional<std::string>(value);
  }
  static void restoreVariable(const char* name, const std::optional<std::string>& saved) {
    if (saved) {
      setenv(name, saved->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  std::optional<std::string> savedConfig;
  std::optional<std::string> savedHome;
};

TEST_F(SettingsTest, TheFileLiesUnderAnAbsoluteXdgConfigHomeElseUnderHome) {
  // One byte over the limit: the slash and 4096 x's make the 4097 bytes named in the warnings.
  const std::string tooLong = "/" + std::string(maxSettingsPathLength, 'x');
  struct Case {
    const char* what;
    std::optional<std::string> config;
    std::optional<std::string> home;
    std::optional<std::string> path;  // none: no place for the file
    std::string warning;
  };
  // The suffix "/bramblebeat/settings.ini" takes 25 bytes, so a base of 4077 would come to 4102
  // and is refused although it fits the limit by itself. A relative or empty variable is passed
  // over silently, while an overlong one is warned about. The folders named here need not exist
  // for a path to be found.
  const std::vector<Case> cases{
      {"XDG_CONFIG_HOME", "/x/config", "/home/p", "/x/config/bramblebeat/settings.ini", ""},
      {"its trailing slash", "/x/config/", "/home/p", "/x/config/bramblebeat/settings.ini", ""},
      {"a relative XDG_CONFIG_HOME", "config", "/home/p", "/home/p/.config/bramblebeat/settings.ini", ""},
      {"an empty XDG_CONFIG_HOME", "", "/home/p/", "/home/p/.config/bramblebeat/settings.ini", ""},
      {"no XDG_CONFIG_HOME", std::nullopt, "/home/p", "/home/p/.config/bramblebeat/settings.ini", ""},
      {"an XDG_CONFIG_HOME too long for a path", tooLong, "/home/p", "/home/p/.config/bramblebeat/settings.ini",
       "warning: XDG_CONFIG_HOME is too long for a path (4097 bytes); it is taken as unset, and HOME is used\n"},
      {"one that leaves no room for the file's name", "/" + std::string(maxSettingsPathLength - 20, 'x'), "/home/p",
       "/home/p/.config/bramblebeat/settings.ini",
       "warning: XDG_CONFIG_HOME is too long for a path (4077 bytes); it is taken as unset, and HOME is used\n"},
      {"a HOME too long as well", tooLong, tooLong, std::nullopt,
       "warning: XDG_CONFIG_HOME is too long for a path (4097 bytes); it is taken as unset, and HOME is used\n"
       "warning: HOME is too long for a path (4097 bytes); it is taken as unset\n"},
      {"a relative HOME too", "config", "home", std::nullopt, ""},
      {"neither", std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.config ? setenv("XDG_CONFIG_HOME", c.config->c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    c.home ? setenv("HOME", c.home->c_str(), 1) : unsetenv("HOME");
    SettingsPath path{};
    testing::internal::CaptureStderr();
    const bool found = settingsFilePath(path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
    // Stops here on a mismatch, so the buffer is read only when a path was both expected and
    // reported.
    ASSERT_EQ(found, c.path.has_value());
    if (c.path) {
      EXPECT_EQ(std::string(path.data()), *c.path);
    }
  }
}

TEST_F(SettingsTest, AnXdgConfigHomeTooLongForAPathKeepsTheSettingsUnderHome) {
  setenv("XDG_CONFIG_HOME", ("/" + std::string(maxSettingsPathLength, 'x')).c_str(), 1);
  const std::string warning =
      "warning: XDG_CONFIG_HOME is too long for a path (4097 bytes); it is taken as unset, and HOME is used\n";
  // The long variable is judged anew on each call, so saving and loading both give the warning,
  // and both fall back to the same file under HOME.
  EXPECT_EQ(save(Settings{-20, 80}), warning);
  std::string err;
  EXPECT_EQ(load(err), (Settings{-20, 80}));
  EXPECT_EQ(err, warning);
  std::ifstream in(scratch / "home/.config/bramblebeat/settings.ini", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            "audio_offset_ms = -20\nmusic_volume_percent = 80\n");
}

TEST_F(SettingsTest, ReadingGivesEachGoodLineAndOneWarningPerBadLine) {
  const std::string file = filePath().string();
  // `warnings` holds the whole of standard error, so a line too many fails as surely as one
  // missing. `expected` starts from the defaults, 0 and 100, with the good lines put over them.
  struct Case {
    const char* what;
    std::optional<std::string> contents;  // none: no file
    Settings expected;
    std::string warnings;
  };
  const std::vector<Case> cases{
      {"missing: the first run", std::nullopt, Settings{}, ""},
      {"good", "audio_offset_ms = -20\nmusic_volume_percent = 80\n", Settings{-20, 80}, ""},
      {"the limits", "audio_offset_ms = 1000\nmusic_volume_percent = 0", Settings{1000, 0}, ""},
      {"spaces, comments, a sign and Windows line ends",
       "# mine\r\n\r\n; also mine\r\n\taudio_offset_ms=+35  \r\n  music_volume_percent =-0\r\n", Settings{35, 0}, ""},
      {"the last good line wins", "audio_offset_ms = 5\naudio_offset_ms = 7\naudio_offset_ms = x\n", Settings{7, 100},
       "warning: " + file + ":3: audio_offset_ms = \"x\" is not a whole number from -1000 to 1000; it stays 7\n"},
      {"unknown key", "volume = 50\naudio_offset_ms = 12\n", Settings{12, 100},
       "warning: " + file + ":1: unknown key \"volume\"; the line is ignored\n"},
      {"garbage", std::string("\x89PNG\r\n\x1a\n", 8) + "audio_offset_ms = 3\n= 4\n", Settings{3, 100},
       "warning: " + file + ":1: not a \"key = value\" line; it is ignored\n" + "warning: " + file +
           ":2: not a \"key = value\" line; it is ignored\n" + "warning: " + file +
           ":4: not a \"key = value\" line; it is ignored\n"},
      {"not a whole number", "music_volume_percent = 80.5\naudio_offset_ms = 20 ms\n", Settings{},
       "warning: " + file + ":1: music_volume_percent = \"80.5\" is not a whole number from 0 to 100; it stays 100\n" +
           "warning: " + file +
           ":2: audio_offset_ms = \"20 ms\" is not a whole number from -1000 to 1000; it stays 0\n"},
      {"out of range", "audio_offset_ms = -1001\nmusic_volume_percent = 101\naudio_offset_ms = 99999999999\n",
       Settings{},
       "warning: " + file + ":1: audio_offset_ms = \"-1001\" is not a whole number from -1000 to 1000; it stays 0\n" +
           "warning: " + file +
           ":2: music_volume_percent = \"101\" is not a whole number from 0 to 100; it stays 100\n" + "warning: " +
           file + ":3: audio_offset_ms = \"99999999999\" is not a whole number from -1000 to 1000; it stays 0\n"},
      {"an echo is cut and printable", "audio_offset_ms = \x01" + std::string(40, '9') + "\n", Settings{},
       "warning: " + file + ":1: audio_offset_ms = \"?" + std::string(31, '9') +
           "...\" is not a whole number from -1000 to 1000; it stays 0\n"},
      {"a UTF-8 byte-order mark, as Notepad writes",
       "\xEF\xBB\xBF"
       "audio_offset_ms = -20\r\nmusic_volume_percent = 80\r\n",
       Settings{-20, 80}, ""},
      {"a mark before a bad line: still line 1",
       "\xEF\xBB\xBF"
       "volume = 50\n",
       Settings{}, "warning: " + file + ":1: unknown key \"volume\"; the line is ignored\n"},
      {"UTF-16 little-endian", utf16("audio_offset_ms = -20\r\n", false, true), Settings{},
       "warning: " + file +
           " is UTF-16 text, which the game does not read (save it as UTF-8); the defaults are used\n"},
      {"UTF-16 big-endian", utf16("audio_offset_ms = -20\r\n", true, true), Settings{},
       "warning: " + file +
           " is UTF-16 text, which the game does not read (save it as UTF-8); the defaults are used\n"},
      {"UTF-16 without a mark", utf16("audio_offset_ms = -20\n", false, false), Settings{},
       "warning: " + file +
           " is UTF-16 text, which the game does not read (save it as UTF-8); the defaults are used\n"},
      {"too long to be ours", std::string(maxSettingsFileSize + 1, '\n'), Settings{},
       "warning: " + file + " is longer than 4096 bytes, no settings file of the game's; the defaults are used\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing the whole folder keeps one case's file from reaching the next, and leaves the case
    // without contents with no folder either.
    fs::remove_all(scratch / "config");
    if (c.contents) {
      writeFile(*c.contents);
    }
    std::string err;
    EXPECT_EQ(load(err), c.expected);
    EXPECT_EQ(err, c.warnings);
  }
}

TEST_F(SettingsTest, AnUnreadablePlaceGivesOneWarningAndTheDefaults) {
  struct Case {
    const char* what;
    void (*make)(const fs::path& scratch);
    std::string warning;  // after "warning: "
  };
  // Neither obstacle depends on permissions, so both also hold when the tests run as root. The
  // text in brackets is the system's own message for EISDIR and ENOTDIR.
  const std::vector<Case> cases{
      {"the file is a folder", [](const fs::path& s) { fs::create_directories(s / "config/bramblebeat/settings.ini"); },
       "cannot read " + filePath().string() + " (Is a directory); the defaults are used\n"},
      {"the config folder is a file", [](const fs::path& s) { std::ofstream(s / "config") << "audio_offset_ms = 5\n"; },
       "cannot read " + filePath().string() + " (Not a directory); the defaults are used\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(scratch / "config");
    c.make(scratch);
    std::string err;
    EXPECT_EQ(load(err), Settings{});
    EXPECT_EQ(err, "warning: " + c.warning);
  }
  // With both unset there is no path to name, so the warning gives the variables instead. TearDown
  // restores them.
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  std::string err;
  EXPECT_EQ(load(err), Settings{});
  EXPECT_EQ(err,
            "warning: no folder for the settings: neither XDG_CONFIG_HOME nor HOME is an absolute path; "
            "the defaults are used and nothing is kept\n");
}

TEST_F(SettingsTest, WritingMakesTheFoldersAndReplacesTheFileWhole) {
  // Neither the config folder nor "bramblebeat" exists at this point, so saving has to make both.
  EXPECT_EQ(save(Settings{-20, 80}), "");
  EXPECT_EQ(readFile(), "audio_offset_ms = -20\nmusic_volume_percent = 80\n");
  EXPECT_EQ(save(Settings{1000, 0}), "");
  EXPECT_EQ(readFile(), "audio_offset_ms = 1000\nmusic_volume_percent = 0\n");
  // Nothing but the file is left in its folder: the new one was renamed over it.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(filePath().parent_path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"settings.ini"});
  // And what is written reads back the same, also under HOME.
  std::string err;
  EXPECT_EQ(load(err), (Settings{1000, 0}));
  // Now the way through HOME has to make its folders too, ".config" included, and the old file
  // under "config" is out of reach.
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(save(Settings{-1000, 100}), "");
  EXPECT_EQ(load(err), (Settings{-1000, 100}));
  EXPECT_TRUE(fs::exists(scratch / "home/.config/bramblebeat/settings.ini"));
}

TEST_F(SettingsTest, AnUnwritablePlaceGivesOneWarningAndLeavesWhatWasThere) {
  // A file where the folder should be: refused even to root, unlike permissions.
  std::ofstream(scratch / "config") << "not a folder\n";
  EXPECT_EQ(save(Settings{-20, 80}), "warning: cannot write " + filePath().string() +
                                         " (Not a directory); the settings last until the game ends\n");
  EXPECT_FALSE(fs::is_directory(scratch / "config"));

  // A folder where the file should be: the rename fails, the temporary file goes.
  fs::remove(scratch / "config");
  // Creating "inside" makes settings.ini itself a folder, which a rename cannot replace with a
  // file.
  fs::create_directories(filePath() / "inside");
  EXPECT_EQ(save(Settings{-20, 80}), "warning: cannot write " + filePath().string() +
                                         " (Is a directory); the settings last until the game ends\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(filePath().parent_path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"settings.ini"});

  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  EXPECT_EQ(save(Settings{}),
            "warning: no folder for the settings: neither XDG_CONFIG_HOME nor HOME is an absolute path; "
            "the settings last until the game ends\n");
}

TEST(SettingsTextTest, EachValueOfTheRangeReadsBackAsWritten) {
  // Each field brings its key, its limits and a pointer to its member of Settings, so a new entry
  // in the table is tested here without a change to the loop. The offset alone gives 2001 values,
  // -1000 to 1000.
  for (const SettingField& field : settingFields) {
    SCOPED_TRACE(std::string(field.key));
    for (int value = field.minimum; value <= field.maximum; ++value) {
      Settings written;
      written.*field.field = static_cast<std::int16_t>(value);
      // 1 and 1 differ from the defaults, 0 and 100, so if the text lacked the key that `written`
      // leaves at its default, the two would not match.
      Settings read{1, 1};
      const std::string text = settingsTextWith("", written, everySetting);
      readSettingsText(text, "test", read);
      ASSERT_EQ(read, written) << text;
    }
  }
}

TEST(SettingsTextTest, KeepingSetsTheLinesOfTheChangedKeysAndLeavesEveryOtherLine) {
  // A mask's flags follow the order of `settingFields`: the offset first, the volume second.
  constexpr SettingMask offsetOnly{true, false};
  constexpr SettingMask volumeOnly{false, true};
  // A key in the mask has each of its lines rewritten from the value on; what stands before the
  // value is kept, but spaces after it go, so "=+35  " becomes "=-20". A key outside the mask
  // keeps its lines, even "loud", and is added only if the text has no line for it: in the
  // commented-out case the volume 80 appears under `offsetOnly`. Added lines take the file's line
  // ends and follow its last line.
  struct Case {
    const char* what;
    std::string before;
    SettingMask changed;
    std::string after;
  };
  // Each case keeps Settings{-20, 80}.
  const std::vector<Case> cases{
      {"a new file: every key, in the table's order", "", everySetting,
       "audio_offset_ms = -20\nmusic_volume_percent = 80\n"},
      {"comments, blank lines and a newer version's keys stay where they were",
       "# my sound: the television\n\n; rough\nvideo_scale = 3\naudio_offset_ms = 150\n\n"
       "music_volume_percent = 100\nnote_speed = fast\n",
       everySetting,
       "# my sound: the television\n\n; rough\nvideo_scale = 3\naudio_offset_ms = -20\n\n"
       "music_volume_percent = 80\nnote_speed = fast\n"},
      {"an unchanged key keeps the file's value: another game's", "audio_offset_ms = 150\nmusic_volume_percent = 30\n",
       offsetOnly, "audio_offset_ms = -20\nmusic_volume_percent = 30\n"},
      {"only the other", "audio_offset_ms = 150\nmusic_volume_percent = 30\n", volumeOnly,
       "audio_offset_ms = 150\nmusic_volume_percent = 80\n"},
      {"the player's spacing and sign place kept", "\taudio_offset_ms=+35  \nmusic_volume_percent   =   -0\n",
       everySetting, "\taudio_offset_ms=-20\nmusic_volume_percent   =   80\n"},
      {"every line of a changed key is set, a bad one too; an unchanged key's bad line stays",
       "audio_offset_ms = 5\nmusic_volume_percent = loud\naudio_offset_ms = x\n", offsetOnly,
       "audio_offset_ms = -20\nmusic_volume_percent = loud\naudio_offset_ms = -20\n"},
      {"a key commented out is the player's note", "# audio_offset_ms = 200\n", offsetOnly,
       "# audio_offset_ms = 200\naudio_offset_ms = -20\nmusic_volume_percent = 80\n"},
      {"a missing key is added at the end, changed or not", "# mine\nmusic_volume_percent = 30\n", offsetOnly,
       "# mine\nmusic_volume_percent = 30\naudio_offset_ms = -20\n"},
      {"a last line without its end gets one first", "music_volume_percent = 30", offsetOnly,
       "music_volume_percent = 30\naudio_offset_ms = -20\n"},
      {"a last line set without the end it lacked", "audio_offset_ms = 1\nmusic_volume_percent = 2", everySetting,
       "audio_offset_ms = -20\nmusic_volume_percent = 80"},
      {"Windows line ends kept, and given to an added line", "# mine\r\naudio_offset_ms = 150\r\n", everySetting,
       "# mine\r\naudio_offset_ms = -20\r\nmusic_volume_percent = 80\r\n"},
      {"a last line cut short after its \\r is finished as \\r\\n", "# mine\r\naudio_offset_ms = 150\r", offsetOnly,
       "# mine\r\naudio_offset_ms = -20\r\nmusic_volume_percent = 80\r\n"},
      {"a byte-order mark stays first, its line's key found",
       "\xEF\xBB\xBF"
       "audio_offset_ms = 150\r\nmusic_volume_percent = 100\r\n",
       everySetting,
       "\xEF\xBB\xBF"
       "audio_offset_ms = -20\r\nmusic_volume_percent = 80\r\n"},
      {"a mark alone", "\xEF\xBB\xBF", everySetting,
       "\xEF\xBB\xBF"
       "audio_offset_ms = -20\nmusic_volume_percent = 80\n"},
      {"lines that are not key = value stay", "\x89PNG\n= 4\naudio_offset_ms = 150\n", offsetOnly,
       "\x89PNG\n= 4\naudio_offset_ms = -20\nmusic_volume_percent = 80\n"},
  };
  const Settings kept{-20, 80};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string after = settingsTextWith(c.before, kept, c.changed);
    EXPECT_EQ(after, c.after);
    // What was set reads back as set.
    Settings read{1, 1};
    testing::internal::CaptureStderr();
    readSettingsText(after, "test", read);
    testing::internal::GetCapturedStderr();  // the bad lines some cases keep
    for (std::size_t i = 0; i < settingFields.size(); ++i) {
      // Keys outside the mask are skipped, as the file may rightly hold another value: 30 stays
      // where `kept` has 80.
      if (c.changed[i]) {
        EXPECT_EQ(read.*settingFields[i].field, kept.*settingFields[i].field) << settingFields[i].key;
      }
    }
  }
}

// The other game: a second process that starts (reads the file), changes one
// setting and saves it, run between this game's start and its save.
void anotherGameSets(std::int16_t Settings::*field, std::int16_t value) {
  // The child gets a copy of this process's memory, so what it loads and saves changes the file
  // but none of this game's state. It inherits the environment too and so finds the same file.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Loading first gives the child its own starting point, so that its save counts one field as
    // changed.
    Settings settings = loadSettings();
    settings.*field = value;
    saveSettings(settings);
    // _exit skips the exit handlers and the flushing of buffered output, which could otherwise
    // print the parent's pending text a second time, and it keeps the child from running on into
    // the remaining tests.
    _exit(0);
  }
  int status = 0;
  // Waiting here puts the child's save before whatever the caller does next, so the order of the
  // two games is fixed.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(SettingsTest, TwoGamesAtOnceKeepEachOthersChanges) {
  writeFile("# mine\naudio_offset_ms = 10\nmusic_volume_percent = 90\n");
  std::string err;
  Settings mine = load(err);
  ASSERT_EQ(mine, (Settings{10, 90}));
  anotherGameSets(&Settings::musicVolumePercent, 40);
  ASSERT_EQ(readFile(), "# mine\naudio_offset_ms = 10\nmusic_volume_percent = 40\n");
  mine.audioOffsetMs = 25;
  // `mine` still holds the volume 90 from its load, yet the file keeps 40: saving writes just the
  // fields changed since this game last loaded or saved, here the offset from 10 to 25.
  EXPECT_EQ(save(mine), "");
  EXPECT_EQ(readFile(), "# mine\naudio_offset_ms = 25\nmusic_volume_percent = 40\n") << "its volume stays";

  // And again, the other game now changing what this one changed before:
  // this game's later change of the other setting leaves it.
  anotherGameSets(&Settings::audioOffsetMs, -5);
  mine.musicVolumePercent = 70;
  // By now the offset 25 counts as saved, so only the volume, 90 to 70, is a change; the other
  // game's -5 stays in the file though `mine` holds 25.
  EXPECT_EQ(save(mine), "");
  EXPECT_EQ(readFile(), "# mine\naudio_offset_ms = -5\nmusic_volume_percent = 70\n");

  // A save of what the file already holds for this game's changes writes nothing.
  const auto before = fs::last_write_time(filePath());
  // Setting the time an hour back makes a rewrite visible however soon it comes, since writing
  // would bring the time up to the present.
  fs::last_write_time(filePath(), before - std::chrono::hours(1));
  EXPECT_EQ(save(mine), "");
  EXPECT_EQ(fs::last_write_time(filePath()), before - std::chrono::hours(1));
}

TEST_F(SettingsTest, SavingKeepsWhatItCannotReadAsItWas) {
  const std::string file = filePath().string();
  const std::string lasts = "the settings last until the game ends\n";
  struct Case {
    const char* what;
    std::string contents;
    std::string warning;
  };
  const std::vector<Case> cases{
      {"UTF-16", utf16("# mine\r\naudio_offset_ms = -20\r\n", false, true),
       "warning: " + file + " is UTF-16 text, which the game does not change; " + lasts},
      {"too long to be ours", std::string(maxSettingsFileSize + 1, '#'),
       "warning: " + file + " is longer than 4096 bytes, no settings file of the game's; it is left as it is and " +
           lasts},
      {"ours, but no room for a missing key",
       "audio_offset_ms = 1\n" + std::string(maxSettingsFileSize - 21, '#') + "\n",
       "warning: " + file + " would grow past 4096 bytes, which the game does not read; it is left as it is and " +
           lasts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(c.contents);
    EXPECT_EQ(save(Settings{-20, 80}), c.warning);
    EXPECT_EQ(readFile(), c.contents);
  }
}

}  // namespace
