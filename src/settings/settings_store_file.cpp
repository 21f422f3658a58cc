// The desktop's settings store: the settings file, read at start-up and, when
// the settings change, read again and written back with only the lines of
// the changed keys rewritten, through a new file beside it that is renamed
// over it, so that a crash or a full disk leaves the old file. Where the file
// is and how it is written are the system's (platform/settings_file.h).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/settings_file.h"
#include "settings/settings_store.h"
#include "settings/settings_text.h"

namespace {

// The settings as this game last read or wrote them, and the file they were
// in: a save sets only those that differ, so that what another game running
// at the same time wrote meanwhile to the others stays.
struct KnownSettings {
  SettingsPath path{};
  Settings settings;
  bool known = false;
};
KnownSettings known;

void remember(const SettingsPath& path, const Settings& settings) {
  known.path = path;
  known.settings = settings;
  known.known = true;
}

SettingMask changedSince(const SettingsPath& path, const Settings& settings) {
  if (!known.known || std::strcmp(known.path.data(), path.data()) != 0) {
    return everySetting;
  }
  SettingMask changed{};
  for (std::size_t i = 0; i < settingFields.size(); ++i) {
    changed[i] = settings.*settingFields[i].field != known.settings.*settingFields[i].field;
  }
  return changed;
}

}  // namespace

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
  const std::string_view read(text.data(), error == 0 ? length : 0);
  if (error == EFBIG) {
    std::fprintf(stderr,
                 "warning: %s is longer than %zu bytes, no settings file of the game's; the defaults are used\n",
                 path.data(), maxSettingsFileSize);
  } else if (error != 0 && error != ENOENT) {  // none: the first run, nothing kept yet
    std::fprintf(stderr, "warning: cannot read %s (%s); the defaults are used\n", path.data(), std::strerror(error));
  } else if (isUtf16Text(read)) {
    std::fprintf(stderr,
                 "warning: %s is UTF-16 text, which the game does not read (save it as UTF-8); the defaults are used\n",
                 path.data());
  } else {
    readSettingsText(read, path.data(), settings);
  }
  remember(path, settings);
  return settings;
}

void saveSettings(const Settings& settings) {
  SettingsPath path{};
  if (!settingsFilePath(path)) {
    std::fprintf(stderr, "%sthe settings last until the game ends\n", noSettingsFolderWarning);
    return;
  }
  // Read again just before it is written: the player or another game may
  // have changed it since.
  SettingsFileText text{};
  std::size_t length = 0;
  const int readError = readSettingsFile(path, text, length);
  const std::string_view before(text.data(), readError == 0 ? length : 0);
  const char* const lastsThisRun = "the settings last until the game ends";
  if (readError == EFBIG) {
    std::fprintf(stderr,
                 "warning: %s is longer than %zu bytes, no settings file of the game's; it is left as it is and %s\n",
                 path.data(), maxSettingsFileSize, lastsThisRun);
    return;
  }
  if (readError != 0 && readError != ENOENT) {
    std::fprintf(stderr, "warning: cannot write %s (%s); %s\n", path.data(), std::strerror(readError), lastsThisRun);
    return;
  }
  if (isUtf16Text(before)) {
    std::fprintf(stderr, "warning: %s is UTF-16 text, which the game does not change; %s\n", path.data(), lastsThisRun);
    return;
  }
  const std::string after = settingsTextWith(before, settings, changedSince(path, settings));
  if (readError == 0 && after == before) {
    remember(path, settings);
    return;  // it holds them already
  }
  if (after.size() > maxSettingsFileSize) {
    std::fprintf(stderr,
                 "warning: %s would grow past %zu bytes, which the game does not read; it is left as it is and %s\n",
                 path.data(), maxSettingsFileSize, lastsThisRun);
    return;
  }
  const int error = writeSettingsFile(path, after);
  if (error != 0) {
    std::fprintf(stderr, "warning: cannot write %s (%s); %s\n", path.data(), std::strerror(error), lastsThisRun);
    return;
  }
  remember(path, settings);
}
