// The desktop's settings store: the settings file, read at start-up and
// written whole when the settings change, through a new file beside it that
// is renamed over it, so that a crash or a full disk leaves the old file.
// Where the file is and how it is written are the system's (platform/settings_file.h).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/settings_file.h"
#include "settings/settings_store.h"
#include "settings/settings_text.h"

Settings loadSettings() {
  Settings settings;
  SettingsPath path{};
  if (!settingsFilePath(path)) {
    std::fprintf(stderr, "%sthe defaults are used and nothing is kept\n", noSettingsFolderWarning);
    return settings;
  }
  SettingsFileText text{};
  std::size_t length = 0;
  const int error = readSettingsFile(path, text, length);
  if (error == ENOENT) {
    return settings;  // the first run: nothing kept yet
  }
  if (error == EFBIG) {
    std::fprintf(stderr,
                 "warning: %s is longer than %zu bytes, no settings file of the game's; the defaults are used\n",
                 path.data(), maxSettingsFileSize);
  } else if (error != 0) {
    std::fprintf(stderr, "warning: cannot read %s (%s); the defaults are used\n", path.data(), std::strerror(error));
  } else {
    readSettingsText(std::string_view(text.data(), length), path.data(), settings);
  }
  return settings;
}

void saveSettings(const Settings& settings) {
  SettingsPath path{};
  if (!settingsFilePath(path)) {
    std::fprintf(stderr, "%sthe settings last until the game ends\n", noSettingsFolderWarning);
    return;
  }
  const SettingsText text = settingsText(settings);
  const int error = writeSettingsFile(path, text.data());
  if (error != 0) {
    std::fprintf(stderr, "warning: cannot write %s (%s); the settings last until the game ends\n", path.data(),
                 std::strerror(error));
  }
}
