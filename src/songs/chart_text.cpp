// A chart's text form: the file as a whole checked first (its size and that
// it is UTF-8 text), then the header's "key = value" lines, the `notes` line
// and one note a line, the first broken rule refused with its line; and the
// same form written back, each time in the fewest digits that read back as it.
#include "songs/chart_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/std_compat.h"
#include "state/limits.h"
#include "state/timing_windows.h"

namespace {

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view blanks = " \t";
constexpr std::string_view notesLine = "notes";
constexpr std::int32_t maxOffsetMs = 10000;
// What a reason echoes of a field is cut to this many characters: the field may be anything.
constexpr std::size_t echoLength = 12;
// "d.dddddddddddddddde-ddd", the longest scientific form of a double's magnitude.
constexpr std::size_t scientificCapacity = 32;

enum class HeaderKey : std::uint8_t { Title, Artist, Audio, OffsetMs };
constexpr std::array<std::string_view, 4> headerKeyNames{"title", "artist", "audio", "offset_ms"};

std::string_view keyName(HeaderKey key) { return headerKeyNames[static_cast<std::size_t>(key)]; }

using Refusal = std::optional<ChartProblem>;

ChartProblem refusal(std::uint32_t line, std::string reason) { return {line, std::move(reason)}; }

// "10,000": a count as a player reads it.
// Built forward: GCC 12 at -O3 (the Windows build) takes an insert into the
// string for an overlapping copy and warns.
std::string countText(std::size_t count) {
  const std::string digits = std::to_string(count);
  std::string text;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    if (at > 0 && (digits.size() - at) % 3 == 0) {
      text += ',';
    }
    text += digits[at];
  }
  return text;
}

// A field as the player wrote it, for a reason: printable ASCII as it is, any
// other character as one '?', cut short. The text is UTF-8 by then.
std::string echoed(std::string_view text) {
  std::string shown;
  std::size_t characters = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte < 0xC0) {
      continue;  // a continuation byte: its character is shown already
    }
    if (characters == echoLength) {
      shown += "...";
      break;
    }
    shown += byte >= ' ' && byte <= '~' ? c : '?';
    ++characters;
  }
  return shown;
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string_view withoutUtf8Mark(std::string_view text) {
  if (text.starts_with(utf8Mark)) {
    text.remove_prefix(utf8Mark.size());
  }
  return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isDigit); }

// A UTF-8 lead byte's range, its sequence's length and the range its second
// byte must lie in, which leaves out overlong forms, surrogates and what lies
// beyond U+10FFFF; every later byte is a continuation, 80 to BF.
struct LeadBytes {
  unsigned char first, last;
  std::size_t length;
  unsigned char secondLow, secondHigh;
};
constexpr std::array<LeadBytes, 8> leadBytes{{
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},
}};

// The length of the UTF-8 sequence at text[at], or 0 when none is there.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : static_cast<unsigned char>(0);
  };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    return 1;
  }
  const auto* bytes = std::find_if(leadBytes.begin(), leadBytes.end(),
                                   [&](const LeadBytes& b) { return lead >= b.first && lead <= b.last; });
  if (bytes == leadBytes.end() || byte(1) < bytes->secondLow || byte(1) > bytes->secondHigh) {
    return 0;
  }
  for (std::size_t i = 2; i < bytes->length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) {
      return 0;
    }
  }
  return bytes->length;
}

// UTF-16: a byte-order mark, or a zero byte beside an ASCII character first.
bool isUtf16(std::string_view text) {
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    return true;
  }
  const auto ascii = [](char c) { return c > '\0' && static_cast<unsigned char>(c) < 0x80; };
  return text.size() >= 2 && ((text[0] == '\0' && ascii(text[1])) || (ascii(text[0]) && text[1] == '\0'));
}

// The line of the first byte that is not UTF-8 text, if any.
Refusal encodingProblem(std::string_view text) {
  std::uint32_t line = 1;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\0') {
      return refusal(line, "a NUL byte: not text");
    }
    line += text[at] == '\n' ? 1 : 0;
    const std::size_t length = sequenceLength(text, at);
    if (length == 0) {
      return refusal(line, "not UTF-8 text");
    }
    at += length;
  }
  return std::nullopt;
}

Refusal wholeFileProblem(std::string_view text) {
  if (text.size() > maxChartBytes) {
    return refusal(0, "more than " + countText(maxChartBytes) + " bytes");
  }
  if (isUtf16(text)) {
    return refusal(0, "not UTF-8 text");
  }
  if (withoutUtf8Mark(text).empty()) {
    return refusal(0, "empty");
  }
  return encodingProblem(text);
}

// What has been read so far, and which of the header's keys were given.
struct Reading {
  ChartText chart;
  std::array<bool, headerKeyNames.size()> given{};
  bool inNotes = false;
};

// A title, artist or audio name is drawn or opened: a control character in
// one (a stray '\r' most likely) is a mistake, and would not be written back.
bool hasControlCharacter(std::string_view value) {
  return std::any_of(value.begin(), value.end(),
                     [](char c) { return (c >= '\0' && c < ' ' && c != '\t') || c == '\x7F'; });
}

// A name in the chart's own folder: no folder in it, no drive ("C:x.ogg" on
// Windows), not the folder itself or the one above.
bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string_view::npos;
}

// A whole number from -maxOffsetMs to maxOffsetMs, a '-' before it allowed.
bool readOffset(std::string_view text, std::int32_t& offsetMs) {
  const bool negative = text.starts_with('-');
  const std::string_view digits = text.substr(negative ? 1 : 0);
  if (!allDigits(digits)) {
    return false;
  }
  std::int32_t magnitude = 0;
  for (const char c : digits) {
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > maxOffsetMs) {
      return false;
    }
  }
  offsetMs = negative ? -magnitude : magnitude;
  return true;
}

Refusal readHeaderValue(HeaderKey key, std::string_view value, std::uint32_t line, ChartHeader& header) {
  if (key != HeaderKey::OffsetMs && hasControlCharacter(value)) {
    return refusal(line, std::string{keyName(key)} + " holds a control character");
  }
  switch (key) {
    case HeaderKey::Title:
      if (value.empty()) {
        return refusal(line, "title is empty");
      }
      header.title = value;
      break;
    case HeaderKey::Artist:
      header.artist = value;
      break;
    case HeaderKey::Audio:
      if (value.empty()) {
        return refusal(line, "audio is empty");
      }
      if (!isPlainFileName(value)) {
        return refusal(line, "audio is not a file name in the chart's folder");
      }
      header.audio = value;
      break;
    case HeaderKey::OffsetMs:
      if (!readOffset(value, header.offsetMs)) {
        return refusal(line, "offset_ms is not a whole number from -" + std::to_string(maxOffsetMs) + " to " +
                                 std::to_string(maxOffsetMs));
      }
      break;
  }
  return std::nullopt;
}

Refusal readHeaderLine(Reading& reading, std::string_view text, std::uint32_t line) {
  const std::size_t equals = text.find('=');
  const std::string_view key = equals == std::string_view::npos ? std::string_view{} : trimmed(text.substr(0, equals));
  if (key.empty()) {
    return refusal(line, "not a key = value line");
  }
  const auto* known = std::find(headerKeyNames.begin(), headerKeyNames.end(), key);
  if (known == headerKeyNames.end()) {
    return std::nullopt;  // a newer version's key
  }
  const auto index = static_cast<std::size_t>(known - headerKeyNames.begin());
  if (reading.given[index]) {
    return refusal(line, std::string{key} + " given twice");
  }
  reading.given[index] = true;
  return readHeaderValue(static_cast<HeaderKey>(index), trimmed(text.substr(equals + 1)), line, reading.chart.header);
}

// The header's required keys, once it has ended (at `line`, 0 for the file's end).
Refusal missingKey(const Reading& reading, std::uint32_t line) {
  for (const HeaderKey key : {HeaderKey::Title, HeaderKey::Audio}) {
    if (!reading.given[static_cast<std::size_t>(key)]) {
      return refusal(line, "no " + std::string{keyName(key)});
    }
  }
  return std::nullopt;
}

// The fields of a note's line (trimmed), split at runs of blanks: the first
// two, and how many there are, counted to three.
struct NoteFields {
  std::string_view time;
  std::string_view lane;
  int count = 0;
};

NoteFields noteFields(std::string_view text) {
  NoteFields fields;
  while (!text.empty() && fields.count < 3) {
    const std::size_t end = std::min(text.find_first_of(blanks), text.size());
    (fields.count == 0 ? fields.time : fields.lane) = text.substr(0, end);
    ++fields.count;
    text.remove_prefix(end);
    text.remove_prefix(std::min(text.find_first_not_of(blanks), text.size()));
  }
  return fields;
}

// Digits, then a '.' and more digits if any: no sign, exponent, "inf" or hex.
bool isPlainDecimal(std::string_view text) {
  const std::size_t point = text.find('.');
  return allDigits(text.substr(0, point)) && (point == std::string_view::npos || allDigits(text.substr(point + 1)));
}

// The nearest double to a plain decimal. One too small for a double reads as
// 0; one too large for it is refused.
Refusal readTime(std::string_view text, std::uint32_t line, double& time) {
  if (!isPlainDecimal(text)) {
    return refusal(line, "time " + echoed(text) + " is not a plain decimal");
  }
  const std::errc error = std::from_chars(text.data(), text.data() + text.size(), time, std::chars_format::fixed).ec;
  const bool belowOne = text.substr(0, text.find('.')).find_first_not_of('0') == std::string_view::npos;
  if (error == std::errc::result_out_of_range && belowOne) {
    time = 0.0;
    return std::nullopt;
  }
  if (error != std::errc{} || !std::isfinite(time)) {
    return refusal(line, "time " + echoed(text) + " is too large");
  }
  return std::nullopt;
}

Refusal readNote(Reading& reading, std::string_view text, std::uint32_t line) {
  std::vector<Note>& notes = reading.chart.notes;
  if (notes.size() == maxChartNotes) {
    return refusal(line, "more than " + countText(maxChartNotes) + " notes");
  }
  const NoteFields fields = noteFields(text);
  if (fields.count != 2) {
    return refusal(line, "not a time and a lane");
  }
  double time = 0.0;
  if (Refusal problem = readTime(fields.time, line, time)) {
    return problem;
  }
  if (fields.lane != "0" && fields.lane != "1") {
    return refusal(line, "lane " + echoed(fields.lane) + " is not 0 or 1");
  }
  if (!notes.empty() && time <= notes.back().time) {
    return refusal(line, "not later than the note before");
  }
  // As the play measures it: a press this soon after the last one is not taken.
  if (!notes.empty() && time - notes.back().time < repressGuard) {
    return refusal(line, "less than 1/6 s after the note before");
  }
  notes.push_back(Note{time, static_cast<std::uint8_t>(fields.lane == "1" ? 1 : 0)});
  reading.chart.lastNoteLine = line;
  return std::nullopt;
}

// One line, without its line end and the blanks around it.
Refusal readLine(Reading& reading, std::string_view text, std::uint32_t line) {
  if (text.empty() || text.starts_with('#')) {
    return std::nullopt;
  }
  if (reading.inNotes) {
    return readNote(reading, text, line);
  }
  if (text == notesLine) {
    reading.inNotes = true;
    return missingKey(reading, line);
  }
  return readHeaderLine(reading, text, line);
}

// The magnitude's shortest digits written out in full: "12.5", "0.004375", "100".
void appendPlainDecimal(std::string& text, double magnitude) {
  std::array<char, scientificCapacity> scientific{};
  const char* const end =
      std::to_chars(scientific.data(), scientific.data() + scientific.size(), magnitude, std::chars_format::scientific)
          .ptr;
  const std::string_view form{scientific.data(), static_cast<std::size_t>(end - scientific.data())};
  // "d.ddde+xx": the digits without the point, the first at 10^exponent.
  const std::size_t e = form.find('e');
  std::string digits{form.substr(0, e)};
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  int exponent = 0;
  std::from_chars(form.data() + e + 2, form.data() + form.size(), exponent);
  if (form[e + 1] == '-') {
    text.append("0.").append(static_cast<std::size_t>(exponent - 1), '0').append(digits);
    return;
  }
  const auto wholeDigits = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= wholeDigits) {
    text.append(digits).append(wholeDigits - digits.size(), '0');
    return;
  }
  text.append(digits.substr(0, wholeDigits)).append(".").append(digits.substr(wholeDigits));
}

// A time as the reader reads it back; one it refuses (below 0, not finite)
// is written so that it is refused, not changed.
void appendTime(std::string& text, double time) {
  if (!std::isfinite(time)) {
    text.append(std::isnan(time) ? "nan" : (time < 0.0 ? "-inf" : "inf"));
    return;
  }
  if (time < 0.0) {
    text.append("-");
  }
  appendPlainDecimal(text, std::fabs(time));
}

}  // namespace

std::variant<ChartText, ChartProblem> readChartText(std::string_view text) {
  if (Refusal problem = wholeFileProblem(text)) {
    return *std::move(problem);
  }
  text = withoutUtf8Mark(text);
  Reading reading;
  std::uint32_t line = 0;
  while (!text.empty()) {
    ++line;
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view content = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (content.ends_with('\r')) {
      content.remove_suffix(1);
    }
    if (Refusal problem = readLine(reading, trimmed(content), line)) {
      return *std::move(problem);
    }
  }
  if (!reading.inNotes) {
    return missingKey(reading, 0).value_or(refusal(0, "no notes line"));
  }
  if (reading.chart.notes.empty()) {
    return refusal(0, "no notes");
  }
  return std::move(reading.chart);
}

std::string chartProblemText(const ChartProblem& problem) {
  std::string text{chartFileName};
  if (problem.line != 0) {
    text.append(" line ").append(std::to_string(problem.line));
  }
  return text.append(": ").append(problem.reason);
}

std::string chartTextOf(const ChartHeader& header, std::span<const Note> notes) {
  std::string text;
  const auto headerLine = [&](HeaderKey key, std::string_view value) {
    text.append(keyName(key)).append(" = ").append(value).append("\n");
  };
  headerLine(HeaderKey::Title, header.title);
  if (!header.artist.empty()) {
    headerLine(HeaderKey::Artist, header.artist);
  }
  headerLine(HeaderKey::Audio, header.audio);
  headerLine(HeaderKey::OffsetMs, std::to_string(header.offsetMs));
  text.append(notesLine).append("\n");
  for (const Note& note : notes) {
    appendTime(text, note.time);
    text.append(" ").append(std::to_string(note.lane)).append("\n");
  }
  return text;
}
