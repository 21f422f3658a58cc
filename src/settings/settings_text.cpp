// The settings' text form: reading "key = value" lines with a warning for each
// bad one, and keeping new values in a file's text with the player's own lines
// as they were.
#include "settings/settings_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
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

// What a line of the file is: nothing to read (blank, a comment), not a
// "key = value" line, or one, with where its value starts.
enum class LineKind : std::uint8_t { Nothing, NotKeyValue, KeyValue };
struct LineParts {
  LineKind kind = LineKind::Nothing;
  std::string_view key;
  std::size_t valueStart = 0;  // in the line, past the '=' and the blanks after it
};

LineParts lineParts(std::string_view line) {
  const std::string_view text = trimmed(line);
  if (text.empty() || text.starts_with('#') || text.starts_with(';')) {
    return {};
  }
  const std::size_t equals = line.find('=');
  const std::string_view key = equals == std::string_view::npos ? std::string_view{} : trimmed(line.substr(0, equals));
  if (key.empty()) {
    return {LineKind::NotKeyValue, {}, 0};
  }
  const std::size_t value = line.find_first_not_of(" \t", equals + 1);
  return {LineKind::KeyValue, key, value == std::string_view::npos ? line.size() : value};
}

void readLine(std::string_view text, std::string_view place, int line, Settings& settings) {
  const LineParts parts = lineParts(text);
  if (parts.kind == LineKind::Nothing) {
    return;
  }
  if (parts.kind == LineKind::NotKeyValue) {
    warn(place, line, "not a \"key = value\" line; it is ignored");
    return;
  }
  const SettingField* field = fieldFor(parts.key);
  if (field == nullptr) {
    std::array<char, 96> what{};
    std::snprintf(what.data(), what.size(), "unknown key \"%s\"; the line is ignored", echoed(parts.key).data());
    warn(place, line, what.data());
    return;
  }
  readValue(*field, trimmed(text.substr(parts.valueStart)), place, line, settings);
}

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";

std::string_view withoutUtf8Mark(std::string_view text) {
  if (text.starts_with(utf8Mark)) {
    text.remove_prefix(utf8Mark.size());
  }
  return text;
}

std::size_t fieldIndex(const SettingField& field) { return static_cast<std::size_t>(&field - settingFields.data()); }

}  // namespace

void readSettingsText(std::string_view text, std::string_view place, Settings& settings) {
  text = withoutUtf8Mark(text);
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

bool isUtf16Text(std::string_view text) {
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    return true;
  }
  const auto ascii = [](char c) { return c > '\0' && static_cast<unsigned char>(c) < 0x80; };
  return text.size() >= 2 && ((text[0] == '\0' && ascii(text[1])) || (ascii(text[0]) && text[1] == '\0'));
}

std::string settingsTextWith(std::string_view text, const Settings& settings, const SettingMask& changed) {
  std::string kept;
  kept.reserve(text.size() + settingFields.size() * 32);
  SettingMask hasLine{};
  // The mark stays at the start, outside the first line's parts.
  const std::string_view lines = withoutUtf8Mark(text);
  kept.append(text.substr(0, text.size() - lines.size()));
  for (std::size_t from = 0; from < lines.size();) {
    const std::size_t newline = lines.find('\n', from);
    const std::size_t next = newline == std::string_view::npos ? lines.size() : newline + 1;
    std::string_view line = lines.substr(from, next - from);
    from = next;
    // Its end, "\r\n", "\n" or none, kept as it was.
    const std::size_t endLength = line.ends_with("\r\n") ? 2 : (line.ends_with('\n') || line.ends_with('\r') ? 1 : 0);
    const std::string_view end = line.substr(line.size() - endLength);
    line.remove_suffix(endLength);
    const LineParts parts = lineParts(line);
    const SettingField* field = parts.kind == LineKind::KeyValue ? fieldFor(parts.key) : nullptr;
    if (field != nullptr) {
      hasLine[fieldIndex(*field)] = true;
    }
    if (field != nullptr && changed[fieldIndex(*field)]) {
      kept.append(line.substr(0, parts.valueStart)).append(settingValueText(settings.*field->field).data());
    } else {
      kept.append(line);
    }
    kept.append(end);
  }
  const std::size_t firstNewline = lines.find('\n');
  const std::string_view lineEnd =
      firstNewline != std::string_view::npos && firstNewline > 0 && lines[firstNewline - 1] == '\r' ? "\r\n" : "\n";
  for (const SettingField& field : settingFields) {
    if (hasLine[fieldIndex(field)]) {
      continue;
    }
    // A last line cut short after its '\r' is given the rest of its "\r\n":
    // another line end after it would make that '\r' part of the line.
    if (!lines.empty() && !kept.ends_with('\n')) {
      kept.append(kept.ends_with('\r') ? "\n" : lineEnd);
    }
    kept.append(field.key).append(" = ").append(settingValueText(settings.*field.field).data()).append(lineEnd);
  }
  return kept;
}
