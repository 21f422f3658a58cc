// The settings' text form: "key = value" lines of plain decimal integers, the
// keys and ranges of the table in state/settings.h.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "state/settings.h"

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
