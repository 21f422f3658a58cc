// The desktop's settings file: $XDG_CONFIG_HOME/bramblebeat/settings.ini, or
// ~/.config/bramblebeat/settings.ini when XDG_CONFIG_HOME is unset or not an
// absolute path (as the XDG base directory rules say), or too long for a path
// (with a warning that says so); on Windows
// %APPDATA%\bramblebeat\settings.ini. It is never left half-written: a new
// one is written beside it and renamed over it. Each system has its own file
// behind the calls below (platform/posix/settings_file.cpp, platform/windows/).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

inline constexpr const char* settingsFolderName = "bramblebeat";
inline constexpr const char* settingsFileName = "settings.ini";

// Long enough for any path the system gives (PATH_MAX on Linux).
inline constexpr std::size_t maxSettingsPathLength = 4096;
using SettingsPath = std::array<char, maxSettingsPathLength>;

// The file's path by the environment as it is now; false when the
// environment gives no absolute folder for it (or the path is too long).
bool settingsFilePath(SettingsPath& path);
// The start of the warning line when settingsFilePath finds no place: why.
extern const char* const noSettingsFolderWarning;

// A settings file longer than this is not one the game wrote: it is not read.
inline constexpr std::size_t maxSettingsFileSize = 4096;
using SettingsFileText = std::array<char, maxSettingsFileSize + 1>;

// 0 with the file's bytes in `text`, else the reason (an errno value: ENOENT
// when there is no file yet, EFBIG for a file too long to be one the game wrote).
int readSettingsFile(const SettingsPath& path, SettingsFileText& text, std::size_t& length);
// 0 when the file at `path` now holds `text`, else the reason (an errno value).
// The folders on the way are made; the old file stays whole until the new one
// is. A file the player made read-only is not replaced: EACCES.
int writeSettingsFile(const SettingsPath& path, std::string_view text);
