// Where the assets are read from, through the stand-in's files and folders:
// the working directory wins, the installed data folder comes next, then the
// folder beside the executable; with none, one line on standard error and the
// working directory's paths as before.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/asset_paths.h"
#include "app/assets.h"
#include "state/game_state.h"
#include "support/raylib_stub.h"

namespace {

// An install unpacked under /opt/unpacked, started from a folder of music.
constexpr const char* executableFolder = "/opt/unpacked/usr/games/";
// Shows up only in the warning's text. The paths to the files themselves stay relative to it, as
// "asset/...".
constexpr const char* workingDirectory = "/home/player/music";

// The two paths the loader should ask raylib for when it settles on this place. `name` serves only
// the failure messages.
struct Place {
  const char* name;
  std::string song;
  std::string sheet;
};

// The paths are compared as text, so the spelling counts. The installed ones come from the
// executable's folder: /opt/unpacked/usr/games/ loses its last part, and share/games/bramblebeat/
// is added to /opt/unpacked/usr/.
const Place workingPlace{"the working directory", "asset/song.ogg", "asset/spritesheet.png"};
const Place installedPlace{"the installed data folder", "/opt/unpacked/usr/share/games/bramblebeat/song.ogg",
                           "/opt/unpacked/usr/share/games/bramblebeat/spritesheet.png"};
const Place besidePlace{"the folder beside the executable", "/opt/unpacked/usr/games/asset/song.ogg",
                        "/opt/unpacked/usr/games/asset/spritesheet.png"};

// Names the three folders in the order they are tried, the working directory's in full. The test
// compares the whole text, down to the newline.
const std::string noAssetsLine =
    "warning: no song.ogg and spritesheet.png in /home/player/music/asset/, "
    "/opt/unpacked/usr/share/games/bramblebeat/ or /opt/unpacked/usr/games/asset/; the game runs without them\n";

// `files` is everything FileExists will find. `chosen` points at one of the Place constants above,
// which last for the whole run, and `standardError` is the complete expected output, empty when a
// place is found.
struct LookupCase {
  const char* name;
  std::set<std::string> files;
  const Place* chosen;
  std::string standardError;
};

// GoogleTest builds the test's name from this, so each case name must be unique and hold only
// letters and digits.
std::string caseName(const ::testing::TestParamInfo<LookupCase>& info) { return info.param.name; }

class AssetLookup : public ::testing::TestWithParam<LookupCase> {
 protected:
  // loadAssets writes into the global `game`, so both it and the stub start afresh for each case.
  void SetUp() override {
    resetStub();
    game = GameState{};
    stub.applicationDirectory = executableFolder;
    stub.workingDirectory = workingDirectory;
  }
};

TEST_P(AssetLookup, LoadsBothFilesFromTheFirstPlaceHoldingBoth) {
  const LookupCase& c = GetParam();
  stub.existingFiles = c.files;
  // The capture has to start before loadAssets, which prints the warning while it looks for the
  // files.
  testing::internal::CaptureStderr();
  loadAssets();
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(stub.named("LoadMusicStream")[0].text, c.chosen->song) << "expected " << c.chosen->name;
  EXPECT_EQ(stub.named("LoadImage")[0].text, c.chosen->sheet) << "expected " << c.chosen->name;
  // Compares everything printed, so a second line fails too. The fresh stub's 756 x 583 picture
  // and 4800000 frames keep the loader's other warnings out of it.
  EXPECT_EQ(err, c.standardError);
}

// The first three cases take away the winning place one at a time. In the last, each file exists
// somewhere but no folder holds both, so the result is the same as with no files: the working
// directory's paths and the warning.
INSTANTIATE_TEST_SUITE_P(
    Places, AssetLookup,
    ::testing::Values(LookupCase{"WorkingDirectoryWinsOverBoth",
                                 {"asset/song.ogg", "asset/spritesheet.png", installedPlace.song, installedPlace.sheet,
                                  besidePlace.song, besidePlace.sheet},
                                 &workingPlace,
                                 ""},
                      LookupCase{"InstalledFolderComesNext",
                                 {installedPlace.song, installedPlace.sheet, besidePlace.song, besidePlace.sheet},
                                 &installedPlace,
                                 ""},
                      LookupCase{"BesideTheExecutableLast", {besidePlace.song, besidePlace.sheet}, &besidePlace, ""},
                      // Both files come from one place: half a set in the working directory is passed over.
                      LookupCase{"APlaceWithOneFileIsPassedOver",
                                 {"asset/song.ogg", installedPlace.song, installedPlace.sheet},
                                 &installedPlace,
                                 ""},
                      LookupCase{"NoneHoldsThemOneLineAndTheWorkingDirectoryAsBefore", {}, &workingPlace, noAssetsLine},
                      LookupCase{"HalfSetsEverywhereCountAsNone",
                                 {"asset/spritesheet.png", installedPlace.song, besidePlace.sheet},
                                 &workingPlace,
                                 noAssetsLine}),
    caseName);

// The installed folder is named without "..", from wherever the executable lies.
struct FolderCase {
  const char* executableFolder;
  // Holds the folder with its trailing slash, not a file: the test appends the file names to it.
  const char* installedSong;
};

class InstalledFolder : public ::testing::TestWithParam<FolderCase> {};

// Checks the folder twice: first as the warning spells it when nothing is found, then as the start
// of the song's path once both files are there.
TEST_P(InstalledFolder, IsShareGamesBramblebeatBesideTheGamesFolder) {
  resetStub();
  stub.applicationDirectory = GetParam().executableFolder;
  // An empty set, not an unset one: unset, every file would exist, the working directory would win
  // and no warning would name the folder.
  stub.existingFiles = std::set<std::string>{};
  testing::internal::CaptureStderr();
  findAssets();
  const std::string err = testing::internal::GetCapturedStderr();
  // The space before and the " or " after pin the whole entry, here the middle one of the three.
  // "/usr/games/../share/games/bramblebeat/" would not match " /usr/share/games/bramblebeat/ or ".
  EXPECT_NE(err.find(std::string(" ") + GetParam().installedSong + " or "), std::string::npos) << err;

  // Both files are needed, since a place with only one is passed over. The working directory has
  // neither, so the search moves on to the installed folder.
  stub.existingFiles = std::set<std::string>{std::string(GetParam().installedSong) + "song.ogg",
                                             std::string(GetParam().installedSong) + "spritesheet.png"};
  const AssetPaths found = findAssets();
  // Built from data(), so the text is compared up to its first null character.
  EXPECT_EQ(std::string(found.song.data()), std::string(GetParam().installedSong) + "song.ogg");
}

// The last folder of the executable's path is dropped before share/games/bramblebeat/ is added:
// /usr/local/games/ gives /usr/local/, and /games/ gives the root.
INSTANTIATE_TEST_SUITE_P(Folders, InstalledFolder,
                         ::testing::Values(FolderCase{"/usr/games/", "/usr/share/games/bramblebeat/"},
                                           FolderCase{"/usr/local/games/", "/usr/local/share/games/bramblebeat/"},
                                           FolderCase{"/games/", "/share/games/bramblebeat/"},
                                           // Nothing to climb out of: the path stays as it is, and still works.
                                           FolderCase{"/", "/../share/games/bramblebeat/"}));

}  // namespace
