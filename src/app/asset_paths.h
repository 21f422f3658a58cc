// Where the two data files are read from: the working directory's asset/
// folder first, exactly as the game has always read them; then the installed
// data folder, found from the executable's own folder so that a moved or
// unpacked install works; then an asset/ folder beside the executable.
#pragma once

#include <array>
#include <cstddef>

inline constexpr const char* assetFolder = "asset/";
inline constexpr const char* songFileName = "song.ogg";
inline constexpr const char* spriteSheetFileName = "spritesheet.png";

// Long enough for any path the system gives (PATH_MAX on Linux).
inline constexpr std::size_t maxAssetPathLength = 4096;
using AssetPath = std::array<char, maxAssetPathLength>;

struct AssetPaths {
  AssetPath song{};
  AssetPath spriteSheet{};
};

// The two files in the first of the three places that holds both. When none
// does, one line naming the places looked in goes to standard error and the
// working directory's paths come back: the game runs on without its assets.
AssetPaths findAssets();
