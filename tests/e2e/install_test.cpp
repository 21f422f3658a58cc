// The game as users get it: this build's Debian package unpacked into a
// private root (dpkg-deb -x, nothing installed on the system), and this build
// installed by `cmake --install` into a temporary prefix. Each holds its files
// where the desktop looks for them and, started from an unrelated working
// directory, finds its installed assets, shows the title, gives its window the
// installed icon and closes with status 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "harness/game_run.h"
#include "harness/golden.h"
#include "harness/shared_servers.h"
#include "harness/sheet.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr milliseconds toolTimeout{120000};
constexpr milliseconds exitTimeout{5000};
// The window icon passes through 5 bits a channel (see src/app/window_icon.cpp).
constexpr int iconChannelTolerance = 4;

// Every file an install holds, relative to its prefix.
const std::set<std::string> installedFiles{
    "games/bramblebeat",
    "share/games/bramblebeat/song.ogg",
    "share/games/bramblebeat/spritesheet.png",
    "share/applications/bramblebeat.desktop",
    "share/icons/hicolor/16x16/apps/bramblebeat.png",
    "share/icons/hicolor/32x32/apps/bramblebeat.png",
    "share/icons/hicolor/48x48/apps/bramblebeat.png",
    "share/icons/hicolor/64x64/apps/bramblebeat.png",
    "share/icons/hicolor/128x128/apps/bramblebeat.png",
    "share/icons/hicolor/256x256/apps/bramblebeat.png",
    "share/metainfo/" BRAMBLEBEAT_APP_ID ".metainfo.xml",
    "share/man/man6/bramblebeat.6.gz",
    "share/doc/bramblebeat/copyright",
    "share/doc/bramblebeat/changelog.gz",
};

SharedServers* const servers = addSharedServers();

// Runs a tool to its end; its standard error if it failed, nothing if it succeeded.
std::optional<std::string> runTool(const std::vector<std::string>& argv, const TempDir& scratch) {
  ProcessOptions options;
  options.argv = argv;
  options.stdoutPath = scratch / "tool-stdout.txt";
  options.stderrPath = scratch / "tool-stderr.txt";
  Process tool(options);
  const auto status = tool.waitExit(toolTimeout);
  if (!status) return argv.front() + " did not finish in time";
  if (!status->cleanExit()) {
    return argv.front() + " " + status->describe() + ":\n" + readFile(scratch / "tool-stdout.txt") +
           readFile(scratch / "tool-stderr.txt");
  }
  return std::nullopt;
}

std::set<std::string> filesUnder(const fs::path& prefix) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(prefix)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), prefix).string());
  }
  return files;
}

enum class Kind { DebianPackage, CMakeInstall };

std::string kindName(const ::testing::TestParamInfo<Kind>& kind) {
  return kind.param == Kind::DebianPackage ? "DebianPackage" : "CMakeInstall";
}

class InstalledGame : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(servers->failure.empty()) << servers->failure;
    if (GetParam() == Kind::DebianPackage) {
      ASSERT_TRUE(fs::exists(BRAMBLEBEAT_TEST_PACKAGE)) << BRAMBLEBEAT_TEST_PACKAGE << " was not built";
      prefix_ = root_ / "usr";
      const auto failed = runTool({"dpkg-deb", "-x", BRAMBLEBEAT_TEST_PACKAGE, root_.path().string()}, scratch_);
      ASSERT_EQ(failed, std::nullopt);
    } else {
      prefix_ = root_ / "opt-bramblebeat";
      const auto failed =
          runTool({BRAMBLEBEAT_CMAKE, "--install", BRAMBLEBEAT_BUILD_DIR, "--prefix", prefix_.string()}, scratch_);
      ASSERT_EQ(failed, std::nullopt);
    }
  }

  TempDir root_{"bramblebeat-installed"};
  TempDir scratch_{"bramblebeat-install-tools"};
  fs::path prefix_;
};

TEST_P(InstalledGame, HoldsEveryFileWhereTheDesktopLooksForIt) {
  EXPECT_EQ(filesUnder(prefix_), installedFiles);
  if (GetParam() == Kind::DebianPackage) {
    EXPECT_EQ(filesUnder(root_.path()).size(), installedFiles.size()) << "files outside /usr";
  }
}

TEST_P(InstalledGame, StartedElsewhereShowsTheTitleWithTheIconAndClosesWithStatus0) {
  TempDir elsewhere{"bramblebeat-elsewhere"};  // no asset/ here, and not the executable's folder
  GameRun::Options options{servers->display.get(), servers->pulse.get(), elsewhere.path(), {}, currentTestName()};
  options.executable = prefix_ / "games/bramblebeat";
  GameRun run(options);

  const RgbImage title = run.firstFrame("title");
  ASSERT_FALSE(title.empty()) << "no frame was presented";
  EXPECT_EQ(differenceFromGolden(title, "title"), std::nullopt) << "the installed assets were not found";

  const auto icon = run.x().icon(run.window());
  ASSERT_TRUE(icon.has_value()) << "the window has no _NET_WM_ICON";
  const auto installedIcon = SpriteSheet::load(prefix_ / "share/icons/hicolor/64x64/apps/bramblebeat.png");
  ASSERT_TRUE(installedIcon.has_value());
  EXPECT_EQ(iconDifference(*icon, *installedIcon, iconChannelTolerance), std::nullopt);

  const auto status = run.closeWindow(exitTimeout);
  ASSERT_TRUE(status.has_value()) << "the game still runs after its window was asked to close";
  EXPECT_TRUE(status->cleanExit()) << status->describe();
  EXPECT_EQ(run.game().standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, InstalledGame, ::testing::Values(Kind::DebianPackage, Kind::CMakeInstall), kindName);

// The metainfo, the desktop entry and the icons together, as a software centre reads them.
TEST(DebianPackage, AppStreamAcceptsTheUnpackedTree) {
  TempDir root{"bramblebeat-appstream"};
  TempDir scratch{"bramblebeat-appstream-tools"};
  ASSERT_EQ(runTool({"dpkg-deb", "-x", BRAMBLEBEAT_TEST_PACKAGE, root.path().string()}, scratch), std::nullopt);
  EXPECT_EQ(runTool({"appstreamcli", "validate-tree", "--no-net", "--pedantic", root.path().string()}, scratch),
            std::nullopt);
}

}  // namespace
}  // namespace e2e
