// The files a player owns, the settings file and the plays kept, as the
// system sees them when the game writes one: a link to it elsewhere, a file
// the player made read-only or another user owns, its mode, new files a
// killed writer left beside it, and a base directory too long for a path.
// Each case runs through both writers, with the warning lines a player sees;
// the files live in a scratch folder of the test's own.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "records/play_records.h"
#include "records/records_text.h"
#include "settings/settings_store.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;

PlayRecord newPlay() {
  PlayRecord record{};
  std::snprintf(record.time.data(), record.time.size(), "%s", "2027-03-04T05:06:07Z");
  record.perfect = 100;
  record.good = 30;
  record.bad = 10;
  record.miss = 10;
  record.errorMs = 9.87;
  return record;
}

const std::string playsHeader = std::string(recordsHeader) + "\n";
const std::string earlierPlay = "2027-01-01T10:00:00Z\t90\t40\t10\t10\t10.00\t0.00\t0\t0.00\n";

// One of the files, and how the game writes it: the settings saved after a
// start with the offset changed, a play kept.
struct PlayerFile {
  const char* name;
  const char* variable;    // the XDG base directory it lies under
  const char* fallback;    // under HOME, when that is unset
  std::string before;      // a file the game wrote earlier, with a line of the player's
  std::string after;       // that file once written
  std::string fresh;       // the file written where there was none
  std::string notWritten;  // how a warning that it is not written ends
  void (*write)();
};

const std::vector<PlayerFile>& playerFiles() {
  static const std::vector<PlayerFile> files{
      {"settings.ini", "XDG_CONFIG_HOME", ".config", "# mine\naudio_offset_ms = 5\nmusic_volume_percent = 100\n",
       "# mine\naudio_offset_ms = -20\nmusic_volume_percent = 100\n",
       "audio_offset_ms = -20\nmusic_volume_percent = 100\n", "; the settings last until the game ends\n",
       [] {
         Settings settings = loadSettings();
         settings.audioOffsetMs = -20;
         saveSettings(settings);
       }},
      {"plays.tsv", "XDG_DATA_HOME", ".local/share", playsHeader + earlierPlay,
       playsHeader + earlierPlay + std::string(playLine(newPlay()).view()),
       playsHeader + std::string(playLine(newPlay()).view()), "; the play is not kept\n", [] { keepPlay(newPlay()); }},
  };
  return files;
}

class PlayerFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bramblebeat-player-file-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch = pattern;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      saved.emplace_back(name, value == nullptr ? std::nullopt : std::optional<std::string>(value));
    }
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    setenv("HOME", (scratch / "home").c_str(), 1);
  }

  void TearDown() override {
    for (const auto& [name, value] : saved) {
      value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    std::error_code ignored;
    fs::permissions(scratch, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(scratch);
  }

  [[nodiscard]] fs::path pathOf(const PlayerFile& file) const {
    return scratch / std::string(file.variable == std::string("XDG_CONFIG_HOME") ? "config" : "data") / "bramblebeat" /
           file.name;
  }

  // A fresh folder for the file, with nothing in it.
  fs::path freshFolder(const PlayerFile& file) const {
    const fs::path folder = pathOf(file).parent_path();
    fs::remove_all(folder.parent_path());
    fs::create_directories(folder);
    return folder;
  }

  static void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  static std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  // The file written, with what the game said on standard error.
  static std::string written(const PlayerFile& file) {
    testing::internal::CaptureStderr();
    file.write();
    return testing::internal::GetCapturedStderr();
  }

  // The same in a child process as nobody: a player without root's rights,
  // who owns the scratch folder now. Its standard error goes to a file.
  [[nodiscard]] std::string writtenAsNobody(const PlayerFile& file) const {
    const fs::path errFile = scratch / "child-stderr";
    const int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    EXPECT_GE(errFd, 0);
    const pid_t child = fork();
    if (child == 0) {
      dup2(errFd, STDERR_FILENO);
      if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) {
        _exit(2);
      }
      file.write();
      _exit(0);
    }
    ::close(errFd);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not become nobody: " << status;
    return readFile(errFile);
  }

  // Gives the scratch folder's tree to nobody; `keep` stays root's.
  void giveToNobody(const fs::path& keep) const {
    fs::permissions(scratch, fs::perms(0755));
    ASSERT_EQ(lchown(scratch.c_str(), nobody, nobody), 0);
    for (const auto& entry : fs::recursive_directory_iterator(scratch)) {
      if (entry.path() != keep) {
        ASSERT_EQ(lchown(entry.path().c_str(), nobody, nobody), 0) << entry.path();
      }
    }
  }

  static unsigned modeOf(const fs::path& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777U : 0U;
  }

  fs::path scratch;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(PlayerFileTest, ALinkedFileIsWrittenThroughToWhatItNames) {
  struct Case {
    const char* what;
    bool targetExists;
    // Makes the link(s) at `path` to `target`.
    void (*link)(const fs::path& path, const fs::path& target);
  };
  const std::vector<Case> cases{
      {"a relative link, as a dotfiles manager makes", true,
       [](const fs::path& path, const fs::path& target) {
         fs::create_symlink(fs::relative(target, path.parent_path()), path);
       }},
      {"an absolute link to a link", true,
       [](const fs::path& path, const fs::path& target) {
         fs::create_symlink(target, target.parent_path() / "middle");
         fs::create_symlink(target.parent_path() / "middle", path);
       }},
      {"a link to a file not made yet", false,
       [](const fs::path& path, const fs::path& target) { fs::create_symlink(target, path); }},
  };
  for (const PlayerFile& file : playerFiles()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(file.name) + ": " + c.what);
      const fs::path path = pathOf(file);
      const fs::path folder = freshFolder(file);
      const fs::path dotfiles = scratch / "dotfiles";
      fs::remove_all(dotfiles);
      fs::create_directories(dotfiles);
      const fs::path target = dotfiles / file.name;
      if (c.targetExists) {
        writeFile(target, file.before);
      }
      c.link(path, target);
      const fs::path linkText = fs::read_symlink(path);

      EXPECT_EQ(written(file), "");
      ASSERT_TRUE(fs::is_symlink(path)) << "the link was replaced by a file";
      EXPECT_EQ(fs::read_symlink(path), linkText);
      EXPECT_EQ(readFile(target), c.targetExists ? file.after : file.fresh);
      EXPECT_EQ(names(folder), std::vector<std::string>{file.name}) << "nothing left beside the link";
      for (const std::string& name : names(dotfiles)) {
        EXPECT_TRUE(name == file.name || name == "middle") << name << " left beside what it names";
      }
    }
  }
}

TEST_F(PlayerFileTest, AFileThePlayerMadeReadOnlyIsLeftWithOneWarning) {
  for (const PlayerFile& file : playerFiles()) {
    SCOPED_TRACE(file.name);
    const fs::path path = pathOf(file);
    freshFolder(file);
    writeFile(path, file.before);
    fs::permissions(path, fs::perms(0444));
    const std::string warning = "warning: cannot write " + path.string() + " (Permission denied)" + file.notWritten;

    // As whoever runs the test: root too, whom the folder's rights would let replace it.
    EXPECT_EQ(written(file), warning);
    EXPECT_EQ(readFile(path), file.before);
    EXPECT_EQ(modeOf(path), 0444U);
    EXPECT_EQ(names(path.parent_path()), std::vector<std::string>{file.name});

    // As a player without root's rights, who owns the file and its folder.
    if (geteuid() == 0) {
      giveToNobody({});
      EXPECT_EQ(writtenAsNobody(file), warning);
      EXPECT_EQ(readFile(path), file.before);
      EXPECT_EQ(modeOf(path), 0444U);
      EXPECT_EQ(names(path.parent_path()), std::vector<std::string>{file.name});
      fs::remove(scratch / "child-stderr");
    }
  }
}

TEST_F(PlayerFileTest, AFileAnotherUserOwnsIsLeftWithOneWarning) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "making a file another user owns takes root; the test runs as uid " << geteuid();
  }
  // A game once run with sudo left a file of root's, 0644, in the player's
  // own folder: its folder would let the player replace it, the file not.
  for (const PlayerFile& file : playerFiles()) {
    SCOPED_TRACE(file.name);
    const fs::path path = pathOf(file);
    freshFolder(file);
    writeFile(path, file.before);
    fs::permissions(path, fs::perms(0644));
    giveToNobody(path);
    EXPECT_EQ(writtenAsNobody(file),
              "warning: cannot write " + path.string() + " (Permission denied)" + file.notWritten);
    EXPECT_EQ(readFile(path), file.before);
    EXPECT_EQ(names(path.parent_path()), std::vector<std::string>{file.name});
    fs::remove(scratch / "child-stderr");
  }
}

TEST_F(PlayerFileTest, AReplacedFileKeepsItsMode) {
  for (const PlayerFile& file : playerFiles()) {
    for (const unsigned mode : {0644U, 0600U, 0640U, 0604U}) {
      SCOPED_TRACE(std::string(file.name) + " " + std::to_string(mode));
      const fs::path path = pathOf(file);
      freshFolder(file);
      writeFile(path, file.before);
      fs::permissions(path, fs::perms(mode));
      EXPECT_EQ(written(file), "");
      EXPECT_EQ(readFile(path), file.after);
      EXPECT_EQ(modeOf(path), mode);
    }
    // A first file is the player's alone.
    const fs::path path = pathOf(file);
    freshFolder(file);
    EXPECT_EQ(written(file), "");
    EXPECT_EQ(modeOf(path), 0600U);
  }
}

TEST_F(PlayerFileTest, ANewFileAKilledWriterLeftIsRemovedByTheNextWrite) {
  // The number of a process that has ended: this test's own child, waited for.
  const pid_t ended = fork();
  if (ended == 0) {
    _exit(0);
  }
  ASSERT_GT(ended, 0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  for (const PlayerFile& file : playerFiles()) {
    SCOPED_TRACE(file.name);
    const fs::path path = pathOf(file);
    const fs::path folder = freshFolder(file);
    writeFile(path, file.before);
    const std::string name = file.name;
    const std::vector<std::string> leftovers{
        name + "." + std::to_string(ended) + ".new",     // its writer gone
        name + "." + std::to_string(getpid()) + ".new",  // an earlier process of this one's number
    };
    const std::vector<std::string> others{
        name + ".1.new",    // a writer that runs (process 1 always does): it may rename it any moment
        name + ".bak",      // the player's
        name + ".12x.new",  // not a name the game gives
    };
    for (const std::string& other : leftovers) {
      writeFile(folder / other, "half a fi");
    }
    for (const std::string& other : others) {
      writeFile(folder / other, "mine");
    }
    EXPECT_EQ(written(file), "");
    EXPECT_EQ(readFile(path), file.after);
    std::vector<std::string> expected = others;
    expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(folder), expected);
  }
}

TEST_F(PlayerFileTest, ABaseDirectoryTooLongForAPathIsTakenAsUnset) {
  for (const PlayerFile& file : playerFiles()) {
    SCOPED_TRACE(file.name);
    const std::string tooLong = "/" + std::string(5000, 'x');
    setenv(file.variable, tooLong.c_str(), 1);
    const std::string warning = std::string("warning: ") + file.variable +
                                " is too long for a path (5001 bytes); it is taken as unset, and HOME is used\n";
    const std::string err = written(file);
    EXPECT_TRUE(err.starts_with(warning)) << err;
    EXPECT_EQ(err.find("no folder"), std::string::npos) << err;
    EXPECT_EQ(readFile(scratch / "home" / file.fallback / "bramblebeat" / file.name), file.fresh);
  }
}

}  // namespace
