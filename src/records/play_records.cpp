// Keeping the plays: the kept text read whole, each line checked, the new
// play's line added after them, the oldest dropped beyond maxKeptPlays, and
// the text written back whole. Every line but the dropped ones stays as it
// was: a newer version's longer lines keep their columns, and a damaged line
// stays for the player to mend (it is only skipped when reading).
#include "records/play_records.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "platform/records_place.h"
#include "records/records_text.h"

namespace {

// Past this many damaged lines, one line says how many more there were: a
// file that is not the game's must not flood the terminal.
constexpr std::size_t maxDamageWarnings = 20;

// Calls `each(line, number)` for every line of `text` after its first
// `from` bytes, the line without its '\n', numbered from `firstNumber`; stops
// when `each` returns false. Gives the offset after the last line visited.
template <class Each>
std::size_t forEachLine(std::string_view text, std::size_t from, std::size_t firstNumber, Each each) {
  std::size_t number = firstNumber;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (!each(text.substr(from, (end == std::string_view::npos ? text.size() : end) - from), number++)) {
      return next;
    }
    from = next;
  }
  return from;
}

bool isBlank(std::string_view line) { return line.empty() || line == "\r"; }

// What reading the kept text found.
struct KeptPlays {
  std::size_t bodyStart = 0;  // the first byte after the header; 0 when there is none
  bool hasHeader = false;
  std::size_t plays = 0;  // lines read as plays
  std::optional<PlayRecord> best;
};

KeptPlays readKept(std::string_view text, const char* place) {
  KeptPlays kept;
  const std::size_t firstEnd = text.find('\n');
  if (isRecordsHeader(text.substr(0, firstEnd))) {
    kept.hasHeader = true;
    kept.bodyStart = firstEnd == std::string_view::npos ? text.size() : firstEnd + 1;
  }
  std::size_t damaged = 0;
  forEachLine(text, kept.bodyStart, kept.hasHeader ? 2 : 1, [&](std::string_view line, std::size_t number) {
    if (isBlank(line)) {
      return true;
    }
    const std::optional<PlayRecord> play = readPlayLine(line);
    if (!play) {
      if (++damaged <= maxDamageWarnings) {
        std::fprintf(stderr, "warning: %s line %zu is damaged; it is skipped\n", place, number);
      }
      return true;
    }
    ++kept.plays;
    if (!kept.best || beats(*play, *kept.best)) {
      kept.best = play;
    }
    return true;
  });
  if (damaged > maxDamageWarnings) {
    std::fprintf(stderr, "warning: %s has %zu more damaged lines; they are skipped\n", place,
                 damaged - maxDamageWarnings);
  }
  return kept;
}

// The offset after the line of the `count`th play from `from`: what goes to
// keep the newest.
std::size_t afterPlays(std::string_view text, std::size_t from, std::size_t count) {
  std::size_t seen = 0;
  return forEachLine(text, from, 0, [&](std::string_view line, std::size_t /*number*/) {
    seen += !isBlank(line) && readPlayLine(line) ? 1 : 0;
    return seen < count;
  });
}

std::optional<PlayRecord> keep(const PlayRecord& play) {
  RecordsPlace place{};
  if (!recordsPlace(place)) {
    std::fprintf(stderr, "%sthe play is not kept\n", noRecordsPlaceWarning);
    return std::nullopt;
  }
  if (!isSongName(songOf(play))) {
    // Not the name itself: its control bytes would reach the terminal.
    std::fprintf(stderr,
                 "warning: the play's song has a name no song folder may have (a control byte, or more than %zu "
                 "bytes); the play is not kept\n",
                 maxSongNameLength);
    return std::nullopt;
  }
  const PlayLine line = playLine(play);
  if (!readPlayLine(line.view().substr(0, line.length - 1))) {
    std::fprintf(stderr, "warning: the play \"%.*s\" would read back damaged; it is not kept\n",
                 static_cast<int>(line.length - 1), line.text.data());
    return std::nullopt;
  }

  std::string text;
  const int readError = readRecords(place, text, recordsHeader.size() + 1 + line.length + 1);
  if (readError == ENOENT) {
    text.clear();  // the first play: nothing kept yet
  } else if (readError == EFBIG) {
    std::fprintf(stderr, "warning: %s is longer than %zu bytes, no plays of the game's; the play is not kept\n",
                 place.data(), maxRecordsSize);
    return std::nullopt;
  } else if (readError != 0) {
    std::fprintf(stderr, "warning: cannot read %s (%s); the play is not kept\n", place.data(),
                 std::strerror(readError));
    return std::nullopt;
  }

  const KeptPlays kept = readKept(text, place.data());
  if (kept.plays + 1 > maxKeptPlays) {
    const std::size_t dropped = kept.plays + 1 - maxKeptPlays;
    text.erase(kept.bodyStart, afterPlays(text, kept.bodyStart, dropped) - kept.bodyStart);
  }
  if (!kept.hasHeader) {
    // Room made in place, then the header written into it.
    text.insert(text.begin(), recordsHeader.size() + 1, '\n');
    std::copy(recordsHeader.begin(), recordsHeader.end(), text.begin());
  }
  if (!text.empty() && text.back() != '\n') {
    text.push_back('\n');  // a last line cut short by hand stays a line of its own
  }
  text.append(line.view());

  const int writeError = writeRecords(place, text);
  if (writeError != 0) {
    std::fprintf(stderr, "warning: cannot write %s (%s); the play is not kept\n", place.data(),
                 std::strerror(writeError));
  }
  return kept.best;
}

}  // namespace

std::string_view songOf(const PlayRecord& play) {
  const auto end = std::find(play.song.begin(), play.song.end(), '\0');
  return {play.song.data(), static_cast<std::size_t>(end - play.song.begin())};
}

bool isSongNameByte(char c) {
  constexpr unsigned char firstPrintable = 0x20;
  constexpr unsigned char del = 0x7F;
  const auto byte = static_cast<unsigned char>(c);
  return byte >= firstPrintable && byte != del;
}

bool isSongName(std::string_view name) {
  return name.size() <= maxSongNameLength && std::all_of(name.begin(), name.end(), isSongNameByte);
}

bool beats(const PlayRecord& a, const PlayRecord& b) {
  if (a.perfect != b.perfect) {
    return a.perfect > b.perfect;
  }
  if (a.good != b.good) {
    return a.good > b.good;
  }
  if (a.bad != b.bad) {
    return a.bad > b.bad;
  }
  return errorFigureHundredths(a.errorMs) < errorFigureHundredths(b.errorMs);
}

std::array<char, 21> timeNowUtc() {
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  return utcTimeText(static_cast<std::int64_t>(now.time_since_epoch().count()));
}

std::optional<PlayRecord> keepPlay(const PlayRecord& play) {
  try {
    return keep(play);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "warning: no memory to keep the play; it is not kept\n");
    return std::nullopt;
  }
}
