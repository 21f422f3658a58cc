// Finding the assets: three places in a fixed order, paths built in fixed
// buffers, and the one warning line when none of them holds the files.
#include "app/asset_paths.h"

#include <raylib.h>

#include <cstdio>
#include <string_view>

#ifndef BRAMBLEBEAT_DATA_FROM_BINARY
#error "BRAMBLEBEAT_DATA_FROM_BINARY: the installed data folder relative to the executable's, set by the build"
#endif

namespace {

// Set by the install rules, so the two cannot disagree.
constexpr std::string_view installedDataFolder = BRAMBLEBEAT_DATA_FROM_BINARY;
constexpr std::string_view up = "../";

// folder + rest into out; false if it does not fit.
bool join(AssetPath& out, std::string_view folder, std::string_view rest) {
  const int length = std::snprintf(out.data(), out.size(), "%.*s%.*s", static_cast<int>(folder.size()), folder.data(),
                                   static_cast<int>(rest.size()), rest.data());
  return length >= 0 && static_cast<std::size_t>(length) < out.size();
}

// "/usr/games/" gives "/usr/"; empty when there is no plain last folder to take off.
std::string_view parentOf(std::string_view folder) {
  if (!folder.ends_with('/')) {
    return {};
  }
  const std::string_view inner = folder.substr(0, folder.size() - 1);
  const std::size_t slash = inner.rfind('/');
  if (slash == std::string_view::npos) {
    return {};
  }
  const std::string_view last = inner.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") {
    return {};
  }
  return folder.substr(0, slash + 1);
}

// `relative` from `folder`, its leading "../" taken off the folder's end, so the
// warning names a plain path: "/usr/games/" and "../share/x/" give "/usr/share/x/".
bool resolve(AssetPath& out, std::string_view folder, std::string_view relative) {
  while (relative.starts_with(up)) {
    const std::string_view parent = parentOf(folder);
    if (parent.empty()) {
      break;
    }
    folder = parent;
    relative.remove_prefix(up.size());
  }
  return join(out, folder, relative);
}

bool holdsBoth(AssetPaths& paths, std::string_view folder) {
  return join(paths.song, folder, songFileName) && join(paths.spriteSheet, folder, spriteSheetFileName) &&
         FileExists(paths.song.data()) && FileExists(paths.spriteSheet.data());
}

void reportMissing(const AssetPath& installed, const AssetPath& beside) {
  const char* cwd = GetWorkingDirectory();
  const std::string_view workingDirectory = cwd == nullptr ? "." : cwd;
  const char* separator = workingDirectory.ends_with('/') ? "" : "/";
  // Where the data is installed beside the program (Windows), that place is named once.
  if (std::string_view(installed.data()) == std::string_view(beside.data())) {
    std::fprintf(stderr, "warning: no %s and %s in %.*s%s%s or %s; the game runs without them\n", songFileName,
                 spriteSheetFileName, static_cast<int>(workingDirectory.size()), workingDirectory.data(), separator,
                 assetFolder, beside.data());
    return;
  }
  std::fprintf(stderr, "warning: no %s and %s in %.*s%s%s, %s or %s; the game runs without them\n", songFileName,
               spriteSheetFileName, static_cast<int>(workingDirectory.size()), workingDirectory.data(), separator,
               assetFolder, installed.data(), beside.data());
}

}  // namespace

AssetPaths findAssets() {
  AssetPaths paths;
  if (holdsBoth(paths, assetFolder)) {
    return paths;
  }
  const std::string_view executableFolder = GetApplicationDirectory();
  AssetPath installed{};
  AssetPath beside{};
  if (resolve(installed, executableFolder, installedDataFolder) && holdsBoth(paths, installed.data())) {
    return paths;
  }
  if (resolve(beside, executableFolder, assetFolder) && holdsBoth(paths, beside.data())) {
    return paths;
  }
  reportMissing(installed, beside);
  join(paths.song, assetFolder, songFileName);
  join(paths.spriteSheet, assetFolder, spriteSheetFileName);
  return paths;
}
