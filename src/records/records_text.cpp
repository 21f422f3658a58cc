// The plays' text form: writing a play's line, reading one back with every
// field checked, and the two figures of it that need working out (the error
// figure's rounding and the civil date).
#include "records/records_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include "platform/std_compat.h"
#include "songs/built_in_chart.h"
#include "state/limits.h"
#include "state/settings.h"

namespace {

// Hundredths of a millisecond kept in a figure: beyond 10^12 ms (some 30
// years) no play's figure goes, and each line stays within PlayLine.
constexpr std::int64_t maxHundredths = 100'000'000'000'000;
constexpr std::int64_t hundredthsPerUnit = 100;
// "-d.dddddddddddddddde-ddd" is the longest scientific form of a double.
constexpr std::size_t scientificCapacity = 32;
// The most digits a whole number may have: more are not the game's.
constexpr std::size_t maxNumberLength = 24;
// A decimal's digits, all told: 10^18 fits the whole number they make.
constexpr std::size_t maxDecimalDigits = 18;
constexpr std::array<double, maxDecimalDigits + 1> powersOfTen = [] {
  std::array<double, maxDecimalDigits + 1> powers{};
  double power = 1.0;
  for (double& p : powers) {
    p = power;
    power *= 10.0;  // exact to 10^22
  }
  return powers;
}();

constexpr std::int64_t secondsPerDay = 86400;
constexpr int secondsPerMinute = 60;
constexpr int minutesPerHour = 60;
constexpr int hoursPerDay = 24;
constexpr std::int64_t secondsPerHour = std::int64_t{secondsPerMinute} * minutesPerHour;
constexpr int monthsPerYear = 12;
// "2027-01-02T20:18:39Z"
constexpr std::size_t timeLength = 20;
static_assert(maxChartNotes <= std::numeric_limits<std::uint16_t>::max(), "a count fits its field");

std::string_view withoutCarriageReturn(std::string_view line) {
  if (line.ends_with('\r')) {
    line.remove_suffix(1);
  }
  return line;
}

// The shortest digits that read back as the magnitude, the first at 10^exponent.
struct ShortestDigits {
  std::array<char, scientificCapacity> digits{};
  int count = 0;
  int exponent = 0;

  [[nodiscard]] int at(int position) const {
    const int index = exponent - position;
    return index >= 0 && index < count ? digits[static_cast<std::size_t>(index)] - '0' : 0;
  }
};

ShortestDigits shortestDigits(double magnitude) {
  std::array<char, scientificCapacity> text{};
  const char* const end =
      std::to_chars(text.data(), text.data() + text.size(), magnitude, std::chars_format::scientific).ptr;
  ShortestDigits result;
  const char* p = text.data();
  for (; p != end && *p != 'e'; ++p) {
    if (*p != '.') {
      result.digits[static_cast<std::size_t>(result.count++)] = *p;
    }
  }
  ++p;  // past 'e'
  const bool negativeExponent = p != end && *p == '-';
  ++p;  // past the exponent's sign, which to_chars always writes
  int exponent = 0;
  std::from_chars(p, end, exponent);
  result.exponent = negativeExponent ? -exponent : exponent;
  return result;
}

// The magnitude of `value` in hundredths, rounded as the error figure is; at
// most maxHundredths, and 0 for what is not finite.
std::int64_t hundredthsOf(double value) {
  const double magnitude = std::fabs(value);
  if (!std::isfinite(magnitude)) {
    return 0;
  }
  if (magnitude * hundredthsPerUnit >= static_cast<double>(maxHundredths)) {
    return maxHundredths;
  }
  const ShortestDigits shortest = shortestDigits(magnitude);
  std::int64_t hundredths = 0;
  for (int position = std::max(shortest.exponent, 0); position >= -2; --position) {
    hundredths = hundredths * 10 + shortest.at(position);
  }
  return hundredths + (shortest.at(-3) >= 5 ? 1 : 0);
}

// "12.35", "-0.40": the value with two decimals, rounded as the error figure is.
char* writeDecimal(char* out, const char* end, double value) {
  const std::int64_t hundredths = hundredthsOf(value);
  const bool negative = std::signbit(value) && std::isfinite(value);
  const int length = std::snprintf(out, static_cast<std::size_t>(end - out), "%s%lld.%02lld", negative ? "-" : "",
                                   static_cast<long long>(hundredths / hundredthsPerUnit),
                                   static_cast<long long>(hundredths % hundredthsPerUnit));
  return out + std::clamp(length, 0, static_cast<int>(end - out));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A plain whole number, a '-' before it allowed when `allowSign`: "150", "-20".
bool readWhole(std::string_view text, bool allowSign, long& value) {
  const bool negative = allowSign && text.starts_with('-');
  const std::string_view digits = text.substr(negative ? 1 : 0);
  if (digits.empty() || digits.size() > maxNumberLength || !std::all_of(digits.begin(), digits.end(), isDigit)) {
    return false;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

// A decimal as the game writes them: "12.35", "-0.40", "7"; no exponent, no
// spaces, no "nan", at most maxDecimalDigits digits. Read by hand, not by
// strtod: a locale another library sets must not change the point.
bool readDecimal(std::string_view text, double& value) {
  const bool negative = text.starts_with('-');
  const std::string_view unsignedText = text.substr(negative ? 1 : 0);
  const std::size_t point = unsignedText.find('.');
  const std::string_view whole = unsignedText.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{"0"} : unsignedText.substr(point + 1);
  if (whole.empty() || fraction.empty() || whole.size() + fraction.size() > maxDecimalDigits ||
      !std::all_of(whole.begin(), whole.end(), isDigit) || !std::all_of(fraction.begin(), fraction.end(), isDigit)) {
    return false;
  }
  std::uint64_t digits = 0;
  for (const std::string_view part : {whole, fraction}) {
    for (const char c : part) {
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    }
  }
  // Both exact for what the game writes (under 2^53, a power of ten to 10^22):
  // the quotient is the nearest double, as strtod's would be.
  const double magnitude = static_cast<double>(digits) / powersOfTen[fraction.size()];
  value = negative ? -magnitude : magnitude;
  return true;
}

bool isLeapYear(long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(long year, long month) {
  constexpr std::array<int, monthsPerYear> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

// "YYYY-MM-DDTHH:MM:SSZ" naming a real moment (no leap second: the game writes none).
bool readTime(std::string_view text, std::array<char, 21>& time) {
  constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != timeLength) {
    return false;
  }
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd' ? !isDigit(text[i]) : text[i] != shape[i]) {
      return false;
    }
  }
  const auto number = [&](std::size_t at, std::size_t length) {
    long value = 0;
    std::from_chars(text.data() + at, text.data() + at + length, value);
    return value;
  };
  const long year = number(0, 4);
  const long month = number(5, 2);
  const long day = number(8, 2);
  if (month < 1 || month > monthsPerYear || day < 1 || day > daysInMonth(year, month) || number(11, 2) >= hoursPerDay ||
      number(14, 2) >= minutesPerHour || number(17, 2) >= secondsPerMinute) {
    return false;
  }
  time = {};
  std::copy(text.begin(), text.end(), time.begin());
  return true;
}

// The count a count's column holds.
std::uint16_t PlayRecord::*countField(PlayColumn column) {
  switch (column) {
    case PlayColumn::Perfect:
      return &PlayRecord::perfect;
    case PlayColumn::Good:
      return &PlayRecord::good;
    case PlayColumn::Bad:
      return &PlayRecord::bad;
    default:
      return &PlayRecord::miss;
  }
}

// One field of the line into its place in `play`; false when it is not of
// its column's form or range.
bool readField(PlayColumn column, std::string_view text, PlayRecord& play) {
  long whole = 0;
  switch (column) {
    case PlayColumn::Time:
      return readTime(text, play.time);
    case PlayColumn::Perfect:
    case PlayColumn::Good:
    case PlayColumn::Bad:
    case PlayColumn::Miss:
      if (!readWhole(text, false, whole) || whole > static_cast<long>(maxChartNotes)) {
        return false;
      }
      play.*countField(column) = static_cast<std::uint16_t>(whole);
      return true;
    case PlayColumn::ErrorMs:
      return readDecimal(text, play.errorMs) && play.errorMs >= 0.0;
    case PlayColumn::MeanErrorMs:
      return readDecimal(text, play.meanErrorMs);
    case PlayColumn::AudioOffsetMs:
      if (!readWhole(text, true, whole) || whole < minAudioOffsetMs || whole > maxAudioOffsetMs) {
        return false;
      }
      play.audioOffsetMs = static_cast<std::int16_t>(whole);
      return true;
    case PlayColumn::OutputLatencyMs:
      return readDecimal(text, play.outputLatencyMs) && play.outputLatencyMs >= 0.0;
    case PlayColumn::Song:
      if (!isSongName(text)) {
        return false;
      }
      std::copy(text.begin(), text.end(), play.song.begin());
      return true;
  }
  return false;
}

// The song's name up to its first byte no name may hold: a tab or a line end
// written would split the line.
char* writeSong(char* out, const char* end, const PlayRecord& play) {
  const std::string_view name = songOf(play);
  const auto length =
      std::min(static_cast<std::size_t>(std::find_if_not(name.begin(), name.end(), isSongNameByte) - name.begin()),
               static_cast<std::size_t>(end - out));
  return std::copy_n(name.begin(), length, out);
}

// The built-in song's plays count every note of its chart; another song's
// chart holds from one note to the most a chart may.
bool countsAddUp(const PlayRecord& play) {
  const unsigned total = unsigned{play.perfect} + play.good + play.bad + play.miss;
  return songOf(play).empty() ? total == chartNoteCount : total >= 1 && total <= maxChartNotes;
}

// One field of `play` as its column writes it.
char* writeField(char* out, const char* end, PlayColumn column, const PlayRecord& play) {
  const auto whole = [&](int value) {
    const int length = std::snprintf(out, static_cast<std::size_t>(end - out), "%d", value);
    return out + std::clamp(length, 0, static_cast<int>(end - out));
  };
  switch (column) {
    case PlayColumn::Time:
      return out + std::snprintf(out, static_cast<std::size_t>(end - out), "%.20s", play.time.data());
    case PlayColumn::Perfect:
    case PlayColumn::Good:
    case PlayColumn::Bad:
    case PlayColumn::Miss:
      return whole(play.*countField(column));
    case PlayColumn::ErrorMs:
      return writeDecimal(out, end, play.errorMs);
    case PlayColumn::MeanErrorMs:
      return writeDecimal(out, end, play.meanErrorMs);
    case PlayColumn::AudioOffsetMs:
      return whole(play.audioOffsetMs);
    case PlayColumn::OutputLatencyMs:
      return writeDecimal(out, end, play.outputLatencyMs);
    case PlayColumn::Song:
      return writeSong(out, end, play);
  }
  return out;
}

}  // namespace

RecordsHeaderKind recordsHeaderKind(std::string_view line) {
  line = withoutCarriageReturn(line);
  if (line == songlessRecordsHeader) {
    return RecordsHeaderKind::Songless;
  }
  const bool current =
      line.starts_with(recordsHeader) && (line.size() == recordsHeader.size() || line[recordsHeader.size()] == '\t');
  return current ? RecordsHeaderKind::Current : RecordsHeaderKind::None;
}

bool isRecordsHeader(std::string_view line) { return recordsHeaderKind(line) != RecordsHeaderKind::None; }

PlayLine playLine(const PlayRecord& play) {
  PlayLine line{};
  char* out = line.text.data();
  // Room for the '\n' and snprintf's zero.
  const char* const end = line.text.data() + line.text.size() - 1;
  for (std::size_t i = 0; i < playColumnCount; ++i) {
    if (i != 0) {
      *out++ = '\t';
    }
    out = writeField(out, end, static_cast<PlayColumn>(i), play);
  }
  *out++ = '\n';
  line.length = static_cast<std::size_t>(out - line.text.data());
  return line;
}

std::optional<PlayRecord> readPlayLine(std::string_view line) {
  line = withoutCarriageReturn(line);
  PlayRecord play{};
  bool more = true;  // a field follows
  for (std::size_t i = 0; i < playColumnCount; ++i) {
    if (!more && i == songlessColumnCount) {
      break;  // a line of the versions before the song column: the built-in song's
    }
    const std::size_t tab = line.find('\t');
    if (!more || !readField(static_cast<PlayColumn>(i), line.substr(0, tab), play)) {
      return std::nullopt;
    }
    more = tab != std::string_view::npos;
    line = more ? line.substr(tab + 1) : std::string_view{};
  }
  if (!countsAddUp(play)) {
    return std::nullopt;
  }
  return play;
}

std::int64_t errorFigureHundredths(double ms) {
  if (!std::isfinite(ms)) {
    return std::numeric_limits<std::int64_t>::max();
  }
  const std::int64_t hundredths = hundredthsOf(ms);
  return std::signbit(ms) ? -hundredths : hundredths;
}

std::array<char, 21> utcTimeText(std::int64_t unixSeconds) {
  // Days since 1970-01-01 to a civil date, in eras of 400 years (146097 days)
  // that begin on a 1 March, so the leap day falls last in each year.
  constexpr std::int64_t daysPerEra = 146097;
  constexpr std::int64_t yearsPerEra = 400;
  constexpr std::int64_t marchFirstOfYear0 = 719468;  // days from 0000-03-01 to 1970-01-01
  const std::int64_t days = (unixSeconds >= 0 ? unixSeconds : unixSeconds - (secondsPerDay - 1)) / secondsPerDay;
  const std::int64_t secondOfDay = unixSeconds - days * secondsPerDay;
  const std::int64_t z = days + marchFirstOfYear0;
  const std::int64_t era = (z >= 0 ? z : z - (daysPerEra - 1)) / daysPerEra;
  const std::int64_t dayOfEra = z - era * daysPerEra;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / (daysPerEra - 1)) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
  const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  const std::int64_t year = yearOfEra + era * yearsPerEra + (month <= 2 ? 1 : 0);

  // The years of the four digits the form has: a clock that far out is wrong.
  constexpr std::int64_t lastYear = 9999;
  std::array<char, 21> text{};
  char* at = text.data();
  const auto put = [&](std::int64_t value, int width, char after) {
    for (int i = width - 1; i >= 0; --i) {
      at[i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    at += width;
    *at++ = after;
  };
  put(std::clamp<std::int64_t>(year, 0, lastYear), 4, '-');
  put(month, 2, '-');
  put(day, 2, 'T');
  put(secondOfDay / secondsPerHour, 2, ':');
  put(secondOfDay / secondsPerMinute % minutesPerHour, 2, ':');
  put(secondOfDay % secondsPerMinute, 2, 'Z');
  return text;
}
