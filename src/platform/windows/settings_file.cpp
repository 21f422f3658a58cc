// The settings file on Windows: %APPDATA%\bramblebeat\settings.ini, written
// through a new file beside it that MoveFileEx puts in the old one's place
// (platform/windows/windows_player_file.h).
#include <cerrno>
#include <string_view>

#include "platform/settings_file.h"
#include "platform/windows/windows_player_file.h"

const char* const noSettingsFolderWarning = "warning: no folder for the settings: APPDATA is not an absolute path; ";

bool settingsFilePath(SettingsPath& path) {
  return playerfile::pathUnderAppData(path, settingsFolderName, settingsFileName);
}

int writeSettingsFile(const SettingsPath& path, std::string_view text) {
  return playerfile::replaceWhole(path.data(), text);
}

int readSettingsFile(const SettingsPath& path, SettingsFileText& text, std::size_t& length) {
  const int error = playerfile::readInto(path.data(), text, length);
  return error == 0 && length > maxSettingsFileSize ? EFBIG : error;
}
