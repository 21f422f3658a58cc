// The player's settings: what they are, their keys, ranges and defaults (the
// one table the game, its stores and the tests share), and their text form,
// "key = value" lines of plain decimal integers. Where they are kept between
// runs is the settings store's concern (app/settings_store.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::int16_t minAudioOffsetMs = -1000;
inline constexpr std::int16_t maxAudioOffsetMs = 1000;
inline constexpr std::int16_t defaultAudioOffsetMs = 0;
inline constexpr std::int16_t minMusicVolumePercent = 0;
inline constexpr std::int16_t maxMusicVolumePercent = 100;
inline constexpr std::int16_t defaultMusicVolumePercent = 100;

struct Settings {
  // Added to the output latency the platform reports: positive when the sound
  // is heard later than that (Bluetooth headphones, a television).
  std::int16_t audioOffsetMs = defaultAudioOffsetMs;
  // The music's volume, and the calibration click's.
  std::int16_t musicVolumePercent = defaultMusicVolumePercent;

  bool operator==(const Settings&) const = default;
};

// One setting as it is kept: its key (in the file and in a browser's
// localStorage alike), its range and default, and its field.
struct SettingField {
  std::string_view key;
  std::int16_t minimum;
  std::int16_t maximum;
  std::int16_t defaultValue;
  std::int16_t Settings::*field;
};

inline constexpr std::array<SettingField, 2> settingFields{{
    {"audio_offset_ms", minAudioOffsetMs, maxAudioOffsetMs, defaultAudioOffsetMs, &Settings::audioOffsetMs},
    {"music_volume_percent", minMusicVolumePercent, maxMusicVolumePercent, defaultMusicVolumePercent,
     &Settings::musicVolumePercent},
}};

// The gain raylib's SetMusicVolume takes for the volume: 1 is full.
constexpr float musicGain(const Settings& settings) {
  return static_cast<float>(settings.musicVolumePercent) / static_cast<float>(maxMusicVolumePercent);
}

// Reads the text of a settings file into `settings`: "key = value" lines,
// spaces around either allowed; blank lines and lines starting with '#' or ';'
// are skipped. A line that is not key = value, names no known key, or holds
// no whole number in the key's range is ignored, with one warning line on
// standard error naming `place` and the line: that key keeps what it had
// (its default, unless an earlier line set it).
void readSettingsText(std::string_view text, std::string_view place, Settings& settings);

// One key's value text, checked as a line of a file is (the browser keeps
// each key apart); a warning names `place`. An unknown key is ignored silently.
void readSettingValue(std::string_view key, std::string_view value, std::string_view place, Settings& settings);

// A value's text: "-20", "80".
using SettingValueText = std::array<char, 8>;
SettingValueText settingValueText(std::int16_t value);

// The text kept for `settings`: one "key = value" line per setting, in the
// table's order, with its terminating zero.
using SettingsText = std::array<char, 128>;
SettingsText settingsText(const Settings& settings);
