// The settings file on Linux and other POSIX systems: its place by the XDG
// base directory rules, read without blocking, and replaced whole through a
// new file beside it (platform/posix/posix_player_file.h).
#include <cerrno>
#include <string_view>

#include "platform/posix/posix_player_file.h"
#include "platform/settings_file.h"

const char* const noSettingsFolderWarning =
    "warning: no folder for the settings: neither XDG_CONFIG_HOME nor HOME is an absolute path; ";

int writeSettingsFile(const SettingsPath& path, std::string_view text) {
  return playerfile::replaceWhole(path.data(), text);
}

int readSettingsFile(const SettingsPath& path, SettingsFileText& text, std::size_t& length) {
  const int error = playerfile::readInto(path.data(), text, length);
  return error == 0 && length > maxSettingsFileSize ? EFBIG : error;
}

bool settingsFilePath(SettingsPath& path) {
  return playerfile::pathUnder(path, "XDG_CONFIG_HOME", "/.config", settingsFolderName, settingsFileName);
}
