// The player's settings: what they are, their keys, ranges and defaults (the
// one table the game, its stores and the tests share). Their text form is in
// settings/settings_text.h, where they are kept in settings/settings_store.h.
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
