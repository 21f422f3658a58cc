// Keeping the plays: the kept text read whole, each line checked, the new
// play's line added after them, the oldest dropped beyond maxKeptPlays, and
// the text written back whole. Every line but the dropped ones stays as it
// was: a newer version's longer lines keep their columns, an earlier
// version's shorter ones stay short (only their header gains the song's
// column), and a damaged line stays for the player to mend (it is only
// skipped when reading). The best of each song is read the same way, and
// nothing written.
#include "records/play_records.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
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
struct KeptText {
  std::size_t bodyStart = 0;  // the first byte after the header; 0 when there is none
  RecordsHeaderKind header = RecordsHeaderKind::None;
};

// Calls `each(play)` for every play of the kept text, in order. A damaged line
// is skipped with a warning naming it.
template <class Each>
KeptText forEachKeptPlay(std::string_view text, const char* place, Each each) {
  KeptText kept;
  const std::size_t firstEnd = text.find('\n');
  kept.header = recordsHeaderKind(text.substr(0, firstEnd));
  const bool hasHeader = kept.header != RecordsHeaderKind::None;
  if (hasHeader) {
    kept.bodyStart = firstEnd == std::string_view::npos ? text.size() : firstEnd + 1;
  }
  std::size_t damaged = 0;
  forEachLine(text, kept.bodyStart, hasHeader ? 2 : 1, [&](std::string_view line, std::size_t number) {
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
    each(*play);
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

// The place, or false with one warning line ending in `outcome`.
bool findPlace(RecordsPlace& place, const char* outcome) {
  if (!recordsPlace(place)) {
    std::fprintf(stderr, "%s%s\n", noRecordsPlaceWarning, outcome);
    return false;
  }
  return true;
}

// The kept text, empty when nothing is kept yet, with room for `spare` bytes
// more; false, with one warning line ending in `outcome`, when it cannot be read.
bool readKeptText(const RecordsPlace& place, std::string& text, std::size_t spare, const char* outcome) {
  const int readError = readRecords(place, text, spare);
  if (readError == ENOENT) {
    text.clear();  // nothing kept yet
    return true;
  }
  if (readError == EFBIG) {
    std::fprintf(stderr, "warning: %s is longer than %zu bytes, no plays of the game's; %s\n", place.data(),
                 maxRecordsSize, outcome);
    return false;
  }
  if (readError != 0) {
    std::fprintf(stderr, "warning: cannot read %s (%s); %s\n", place.data(), std::strerror(readError), outcome);
    return false;
  }
  return true;
}

constexpr const char* notKept = "the play is not kept";
constexpr const char* noBests = "no best plays are read";

std::optional<PlayRecord> keep(const PlayRecord& play) {
  RecordsPlace place{};
  if (!findPlace(place, notKept)) {
    return std::nullopt;
  }
  const std::string_view song = songOf(play);
  if (!isSongName(song)) {
    // Not the name itself: its control bytes would reach the terminal.
    std::fprintf(stderr,
                 "warning: the play's song has a name no song folder may have (a control byte, or more than %zu "
                 "bytes); %s\n",
                 maxSongNameLength, notKept);
    return std::nullopt;
  }
  const PlayLine line = playLine(play);
  if (!readPlayLine(line.view().substr(0, line.length - 1))) {
    std::fprintf(stderr, "warning: the play \"%.*s\" would read back damaged; it is not kept\n",
                 static_cast<int>(line.length - 1), line.text.data());
    return std::nullopt;
  }

  std::string text;
  if (!readKeptText(place, text, recordsHeader.size() + 1 + line.length + 1, notKept)) {
    return std::nullopt;
  }
  std::size_t plays = 0;
  std::optional<PlayRecord> best;
  const KeptText kept = forEachKeptPlay(text, place.data(), [&](const PlayRecord& earlier) {
    ++plays;
    if (songOf(earlier) == song && (!best || beats(earlier, *best))) {
      best = earlier;
    }
  });
  if (plays + 1 > maxKeptPlays) {
    const std::size_t dropped = plays + 1 - maxKeptPlays;
    text.erase(kept.bodyStart, afterPlays(text, kept.bodyStart, dropped) - kept.bodyStart);
  }
  if (kept.header == RecordsHeaderKind::Songless) {
    // The song's column named once; the earlier lines stay as they were, read as the built-in song's.
    text.replace(0, songlessRecordsHeader.size(), recordsHeader);
  } else if (kept.header == RecordsHeaderKind::None) {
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
    std::fprintf(stderr, "warning: cannot write %s (%s); %s\n", place.data(), std::strerror(writeError), notKept);
  }
  return best;
}

std::vector<SongBest> readBests() {
  RecordsPlace place{};
  std::string text;
  if (!findPlace(place, noBests) || !readKeptText(place, text, 0, noBests)) {
    return {};
  }
  // One entry per song, however many plays it has; the first of equal plays stays best, as keepPlay has it.
  std::map<std::string, PlayRecord, std::less<>> bySong;
  forEachKeptPlay(text, place.data(), [&](const PlayRecord& play) {
    const auto at = bySong.find(songOf(play));
    if (at == bySong.end()) {
      bySong.emplace(songOf(play), play);
    } else if (beats(play, at->second)) {
      at->second = play;
    }
  });
  std::vector<SongBest> bests;
  bests.reserve(bySong.size());
  for (const auto& [song, play] : bySong) {
    bests.push_back(SongBest{play});
  }
  return bests;
}

}  // namespace

std::string_view songOf(const PlayRecord& play) {
  const char* const end = std::find(play.song.data(), play.song.data() + play.song.size(), '\0');
  return {play.song.data(), static_cast<std::size_t>(end - play.song.data())};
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

std::vector<SongBest> bestOfEachSong() {
  try {
    return readBests();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "warning: no memory to read the plays; %s\n", noBests);
    return {};
  }
}

const SongBest* findSongBest(std::span<const SongBest> bests, std::string_view song) {
  const auto at = std::lower_bound(bests.begin(), bests.end(), song,
                                   [](const SongBest& best, std::string_view name) { return best.song() < name; });
  return at != bests.end() && at->song() == song ? &*at : nullptr;
}
