// The settings' text form on any bytes: no crash or sanitizer report; what
// is read lies in each setting's range; in a file that is not UTF-16, the
// values a save keeps are what the saved text reads back as, and saving them
// again changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "settings/settings_text.h"
#include "state/settings.h"

namespace {

constexpr std::string_view place = "fuzz";

Settings readFrom(std::string_view text) {
  Settings settings{};
  readSettingsText(text, place, settings);
  return settings;
}

// The values and the mask a save is given, from the input's bytes (FNV-1a):
// every value in its range, every mask.
std::uint64_t hashOf(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  }
  return hash;
}

void checkInRange(const Settings& settings) {
  for (const SettingField& field : settingFields) {
    const std::int16_t value = settings.*field.field;
    fuzzCheck(value >= field.minimum && value <= field.maximum, "a setting read is in its range");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkInRange(readFrom(text));
  if (isUtf16Text(text)) {
    return 0;  // the game neither reads nor saves into such a file
  }

  std::uint64_t hash = hashOf(text);
  Settings wanted{};
  SettingMask changed{};
  for (std::size_t i = 0; i < settingFields.size(); ++i) {
    const SettingField& field = settingFields[i];
    const auto span = static_cast<std::uint64_t>(field.maximum - field.minimum + 1);
    wanted.*field.field = static_cast<std::int16_t>(field.minimum + static_cast<std::int64_t>(hash % span));
    hash /= span;
    changed[i] = (hash & 1U) != 0;
    hash >>= 1U;
  }

  const std::string saved = settingsTextWith(text, wanted, changed);
  const Settings savedRead = readFrom(saved);
  for (std::size_t i = 0; i < settingFields.size(); ++i) {
    const SettingField& field = settingFields[i];
    fuzzCheck(!changed[i] || savedRead.*field.field == wanted.*field.field, "a changed setting reads back as saved");
  }

  const std::string whole = settingsTextWith(text, wanted, everySetting);
  fuzzCheck(readFrom(whole) == wanted, "every setting saved reads back as saved");
  fuzzCheck(settingsTextWith(whole, wanted, everySetting) == whole, "saving the same settings again changes nothing");
  return 0;
}
