// The settings' text form: reading "key = value" lines with a warning for each
// bad one, and writing them back.
#include "settings/settings_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

namespace {

constexpr std::string_view blanks = " \t\r";
// What a warning echoes of a line is cut to this many characters: the line may be
// anything, a picture saved under the wrong name included.
constexpr std::size_t echoLength = 32;

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

const SettingField* fieldFor(std::string_view key) {
  const auto* found =
      std::find_if(settingFields.begin(), settingFields.end(), [&](const SettingField& f) { return f.key == key; });
  return found == settingFields.end() ? nullptr : found;
}

// A plain decimal integer, its sign optional: "80", "-20", "+80". Anything
// else, or a number too long for an int, gives nothing.
bool parseWholeNumber(std::string_view text, int& value) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) {
      return false;
    }
  }
  const char* const last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  return error == std::errc{} && end == last && !text.empty();
}

// Text as the player wrote it, for a warning: printable characters only, cut short.
using Echo = std::array<char, echoLength + 4>;  // "..." and the zero byte
Echo echoed(std::string_view text) {
  Echo shown{};
  const std::size_t length = std::min(text.size(), echoLength);
  char* end = std::transform(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), shown.begin(),
                             [](char c) { return c >= ' ' && c <= '~' ? c : '?'; });
  if (text.size() > echoLength) {
    std::copy_n("...", 3, end);
  }
  return shown;
}

// One warning line, "warning: place:line: what", written at once; a place
// without lines (the browser's store) gives line 0 and no number.
void warn(std::string_view place, int line, const char* what) {
  std::array<char, 16> at{};
  if (line > 0) {
    std::snprintf(at.data(), at.size(), ":%d", line);
  }
  std::fprintf(stderr, "warning: %.*s%s: %s\n", static_cast<int>(place.size()), place.data(), at.data(), what);
}

void readValue(const SettingField& field, std::string_view value, std::string_view place, int line,
               Settings& settings) {
  int number = 0;
  if (parseWholeNumber(value, number) && number >= field.minimum && number <= field.maximum) {
    settings.*field.field = static_cast<std::int16_t>(number);
    return;
  }
  std::array<char, 160> what{};
  std::snprintf(what.data(), what.size(), "%.*s = \"%s\" is not a whole number from %d to %d; it stays %d",
                static_cast<int>(field.key.size()), field.key.data(), echoed(value).data(), field.minimum,
                field.maximum, settings.*field.field);
  warn(place, line, what.data());
}

void readLine(std::string_view text, std::string_view place, int line, Settings& settings) {
  text = trimmed(text);
  if (text.empty() || text.starts_with('#') || text.starts_with(';')) {
    return;
  }
  const std::size_t equals = text.find('=');
  const std::string_view key = equals == std::string_view::npos ? std::string_view{} : trimmed(text.substr(0, equals));
  if (key.empty()) {
    warn(place, line, "not a \"key = value\" line; it is ignored");
    return;
  }
  const SettingField* field = fieldFor(key);
  if (field == nullptr) {
    std::array<char, 96> what{};
    std::snprintf(what.data(), what.size(), "unknown key \"%s\"; the line is ignored", echoed(key).data());
    warn(place, line, what.data());
    return;
  }
  readValue(*field, trimmed(text.substr(equals + 1)), place, line, settings);
}

}  // namespace

void readSettingsText(std::string_view text, std::string_view place, Settings& settings) {
  int line = 1;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    readLine(text.substr(0, end), place, line, settings);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++line;
  }
}

void readSettingValue(std::string_view key, std::string_view value, std::string_view place, Settings& settings) {
  if (const SettingField* field = fieldFor(key)) {
    readValue(*field, trimmed(value), place, 0, settings);
  }
}

SettingValueText settingValueText(std::int16_t value) {
  SettingValueText text{};
  // Five characters at most ("-1000"): it always fits.
  std::to_chars(text.data(), text.data() + text.size() - 1, value);
  return text;
}

SettingsText settingsText(const Settings& settings) {
  SettingsText text{};
  std::size_t length = 0;
  for (const SettingField& field : settingFields) {
    const SettingValueText value = settingValueText(settings.*field.field);
    const int written = std::snprintf(text.data() + length, text.size() - length, "%.*s = %s\n",
                                      static_cast<int>(field.key.size()), field.key.data(), value.data());
    // Two short lines: they always fit, and a cut one would stay cut.
    length = std::min(length + static_cast<std::size_t>(std::max(written, 0)), text.size() - 1);
  }
  return text;
}
