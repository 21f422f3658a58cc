// The settings' text form: "key = value" lines of plain decimal integers, the
// keys and ranges of the table in state/settings.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "state/settings.h"

// Reads the text of a settings file into `settings`: "key = value" lines,
// spaces around either allowed; blank lines and lines starting with '#' or ';'
// are skipped, and so is a UTF-8 byte-order mark at the start (Windows'
// Notepad writes one). A line that is not key = value, names no known key, or
// holds no whole number in the key's range is ignored, with one warning line
// on standard error naming `place` and the line: that key keeps what it had
// (its default, unless an earlier line set it).
void readSettingsText(std::string_view text, std::string_view place, Settings& settings);

// Whether the text is UTF-16 (a byte-order mark, or a zero byte beside an
// ASCII character first): none of its lines can be read as they are, so the
// file is neither read nor changed.
bool isUtf16Text(std::string_view text);

// One key's value text, checked as a line of a file is (the browser keeps
// each key apart); a warning names `place`. An unknown key is ignored silently.
void readSettingValue(std::string_view key, std::string_view value, std::string_view place, Settings& settings);

// A value's text: "-20", "80".
using SettingValueText = std::array<char, 8>;
SettingValueText settingValueText(std::int16_t value);

// Which settings a save sets, in the order of settingFields.
using SettingMask = std::array<bool, settingFields.size()>;
inline constexpr SettingMask everySetting = [] {
  SettingMask all{};
  all.fill(true);
  return all;
}();

// The text of a settings file after `settings` is kept in it: each setting
// `changed` marks has every line of its key given its value (what stands
// before the value and the line's end as they were); a setting with no line
// gets one, "key = value", added at the end with the line end of the text's
// first line. Every other line (comments, blank lines, keys of a newer
// version, bad lines) stays as it was, where it was. An empty text gives one
// line per setting, in the table's order.
std::string settingsTextWith(std::string_view text, const Settings& settings, const SettingMask& changed);
