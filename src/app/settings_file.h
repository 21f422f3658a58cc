// The desktop's settings file: $XDG_CONFIG_HOME/bramblebeat/settings.ini, or
// ~/.config/bramblebeat/settings.ini when XDG_CONFIG_HOME is unset or not an
// absolute path (as the XDG base directory rules say). It is never left
// half-written: a new one is written beside it and renamed over it.
#pragma once

#include <array>
#include <cstddef>

inline constexpr const char* settingsFolderName = "bramblebeat";
inline constexpr const char* settingsFileName = "settings.ini";

// Long enough for any path the system gives (PATH_MAX on Linux).
inline constexpr std::size_t maxSettingsPathLength = 4096;
using SettingsPath = std::array<char, maxSettingsPathLength>;

// The file's path by the environment as it is now; false when neither
// variable gives an absolute folder (or the path is too long).
bool settingsFilePath(SettingsPath& path);

// A settings file longer than this is not one the game wrote: it is not read.
inline constexpr std::size_t maxSettingsFileSize = 4096;
