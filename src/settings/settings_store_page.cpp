// The browser's settings store: each setting under its own key in the page's
// localStorage (the keys of the desktop's file), its value the same decimal
// text. A browser that refuses storage (a private window, storage switched
// off) throws: that is one warning, and the game runs on.
#include <array>
#include <cstdio>

#include "platform/web_page.h"
#include "settings/settings_store.h"
#include "settings/settings_text.h"

namespace {

constexpr const char* place = "the page's localStorage";
// Room for any value the game writes, and for a few edited by hand.
constexpr int valueCapacity = 64;
using KeyText = std::array<char, 32>;

// The key with its zero byte, for the page's side.
KeyText keyText(const SettingField& field) {
  KeyText text{};
  std::snprintf(text.data(), text.size(), "%.*s", static_cast<int>(field.key.size()), field.key.data());
  return text;
}

}  // namespace

Settings loadSettings() {
  Settings settings;
  for (const SettingField& field : settingFields) {
    std::array<char, valueCapacity> value{};
    const int found = bramblebeatReadSetting(keyText(field).data(), value.data(), valueCapacity);
    if (found < 0) {
      std::fprintf(stderr, "warning: %s cannot be read; the defaults are used\n", place);
      return Settings{};
    }
    if (found > 0) {
      readSettingValue(field.key, value.data(), place, settings);
    }
  }
  return settings;
}

void saveSettings(const Settings& settings) {
  for (const SettingField& field : settingFields) {
    if (bramblebeatStoreSetting(keyText(field).data(), settingValueText(settings.*field.field).data()) == 0) {
      std::fprintf(stderr, "warning: %s cannot be written; the settings last until the page is left\n", place);
      return;
    }
  }
}
