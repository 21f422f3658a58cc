// Reading the library: each folder of the songs folder checked as a whole
// (its chart read and its every rule held, its audio opened for its length),
// so that the select lists exactly what plays, and why the rest does not.
#include "songs/song_library.h"

#include <raylib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <variant>

#include "platform/song_files.h"
#include "songs/chart_text.h"
#include "state/game_state.h"

namespace {

// Turns the entries of a folder on disk into a sorted list of songs, each one playable or carrying
// the reason it is not. The listing is filtered and trimmed first, then each name goes through
// checks of the name, the path, the chart and the audio, ending at the first that fails. The
// checks answer with a string, empty when there is no objection, and that string becomes the
// entry's refusal. What has been warned about is kept in the game record, so reading the library
// again does not repeat the warnings.
constexpr double millisecondsPerSecond = 1000.0;

bool hidden(const std::string& name) { return name.starts_with('.'); }

// A tab or a line break would break the plays file's lines, where the name is kept.
bool nameFits(const std::string& name) {
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, so UTF-8 names are accepted.
    return byte < 0x20U || byte == 0x7FU;
  });
}

std::string entryRefusal(PathKind kind) {
  switch (kind) {
    case PathKind::Folder:
      return {};
    case PathKind::RegularFile:
    case PathKind::Other:
      return "not a folder";
    case PathKind::Missing:
      return "a link that leads nowhere";
    case PathKind::LinkLoops:
      return "a link that loops";
    case PathKind::Unreadable:
      // Leaves the switch for the closing return, which also gives a reason for a value that no
      // case names.
      break;
  }
  return "cannot be read";
}

std::string fileRefusal(const std::string& what, ReadResult result) {
  switch (result) {
    case ReadResult::Read:
      return {};
    case ReadResult::Missing:
      return what + ": not found";
    case ReadResult::NotRegular:
      return what + ": not a regular file";
    case ReadResult::LinkLoops:
      return what + ": a link that loops";
    case ReadResult::TooLarge:
      // The size is written out here, not taken from maxChartBytes, so the two have to change
      // together.
      return what + ": larger than 1 MiB";
    case ReadResult::Unreadable:
      break;
  }
  return what + ": cannot be read";
}

// The audio's length in seconds, read from its header by opening it as a
// stream; the reason when it cannot be played.
std::string audioRefusal(const std::string& path, const std::string& what, double& length) {
  // The path is looked at before raylib opens it, because a failed load shows only as a null
  // ctxData and could not tell these reasons apart.
  switch (pathKind(path)) {
    case PathKind::RegularFile:
      break;
    case PathKind::Missing:
      return what + ": not found";
    case PathKind::LinkLoops:
      return what + ": a link that loops";
    case PathKind::Folder:
    case PathKind::Other:
      return what + ": not a regular file";
    case PathKind::Unreadable:
      return what + ": cannot be read";
  }
  Music music = LoadMusicStream(path.c_str());
  if (music.ctxData == nullptr) {
    return what + ": does not decode";
  }
  const unsigned rate = music.stream.sampleRate;
  // A rate of 0 must not be divided by; it gives length 0 and so the refusal below. For example,
  // 2646000 frames at 44100 a second make 60.0 s.
  length = rate == 0 ? 0.0 : static_cast<double>(music.frameCount) / rate;
  UnloadMusicStream(music);
  return length > 0.0 ? std::string{} : what + ": holds no sound";
}

// What the chart's text gives, into `entry`; the reason when it cannot be played.
std::string readChart(const std::string& folderPath, SongEntry& entry, std::vector<Note>& notes, int& offsetMs) {
  std::string text;
  const ReadResult read = readSongFile(pathIn(folderPath, chartFileName), maxChartBytes, text);
  if (read != ReadResult::Read) {
    return fileRefusal(std::string(chartFileName), read);
  }
  auto readText = readChartText(text);
  if (const auto* problem = std::get_if<ChartProblem>(&readText)) {
    return chartProblemText(*problem);
  }
  auto& chart = std::get<ChartText>(readText);
  const std::string what = "audio " + chart.header.audio;
  // The length is written straight into the entry, so one refused further down for its last note
  // still carries it.
  if (std::string refusal = audioRefusal(pathIn(folderPath, chart.header.audio), what, entry.audioLength);
      !refusal.empty()) {
    return refusal;
  }
  // Where the last note lies in the audio: its time moved by the offset.
  const double lastInAudio = chart.notes.back().time + chart.header.offsetMs / millisecondsPerSecond;
  // A note exactly at the end is refused too: with a last note at 62.5 s and an offset of -500 ms,
  // it lies at 62.0 s, which audio of 62.0 s does not reach.
  if (lastInAudio >= entry.audioLength) {
    std::array<char, 128> reason{};
    // The file name is printed by its length because a string_view promises no terminating null.
    std::snprintf(reason.data(), reason.size(), "%.*s line %u: the last note lies past the audio's end (%.1f s)",
                  static_cast<int>(chartFileName.size()), chartFileName.data(), chart.lastNoteLine, entry.audioLength);
    return reason.data();
  }
  entry.title = std::move(chart.header.title);
  entry.artist = std::move(chart.header.artist);
  entry.audioFile = std::move(chart.header.audio);
  // Counted before the notes are moved out below. No refusal follows from here on, so a refused
  // chart leaves the caller's notes and offset untouched by this function.
  entry.noteCount = static_cast<std::uint32_t>(chart.notes.size());
  notes = std::move(chart.notes);
  offsetMs = chart.header.offsetMs;
  return {};
}

// Keyed by folder name alone: a folder refused later in the run for a different reason stays
// silent.
void warnOnce(const std::string& songsPath, const SongEntry& entry) {
  if (std::find(game.songsWarned.begin(), game.songsWarned.end(), entry.folder) != game.songsWarned.end()) {
    return;
  }
  game.songsWarned.push_back(entry.folder);
  std::fprintf(stderr, "warning: the song folder %s cannot be played: %s\n", pathIn(songsPath, entry.folder).c_str(),
               entry.refusal.c_str());
}

// Only ASCII letters change; the bytes of other UTF-8 characters are compared as they are.
char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Titles that differ only in case, such as "Moss" and "moss", come before each other in neither
// direction, so the folder name decides. This keeps the order strict, as std::sort requires.
bool titleBefore(const SongEntry& a, const SongEntry& b) {
  const bool before = std::lexicographical_compare(a.title.begin(), a.title.end(), b.title.begin(), b.title.end(),
                                                   [](char x, char y) { return lowered(x) < lowered(y); });
  const bool after = std::lexicographical_compare(b.title.begin(), b.title.end(), a.title.begin(), a.title.end(),
                                                  [](char x, char y) { return lowered(x) < lowered(y); });
  return before || (!after && a.folder < b.folder);
}

// The built-in song first, the playable ones by title, the refused ones by name.
bool listedBefore(const SongEntry& a, const SongEntry& b) {
  // A flag decides only where the two entries differ; equal flags fall through to the next key.
  if (a.builtIn() != b.builtIn()) {
    return a.builtIn();
  }
  if (a.playable() != b.playable()) {
    return a.playable();
  }
  return a.playable() ? titleBefore(a, b) : a.folder < b.folder;
}

// No file is opened for this entry: its length is the time at which the built-in play ends, and
// its folder stays at the default.
SongEntry builtInEntry() {
  SongEntry entry;
  entry.title = builtInSongTitle;
  entry.audioLength = builtInSongEndTime;
  entry.noteCount = chartNoteCount;
  return entry;
}

}  // namespace

SongEntry readSongFolder(const std::string& songsPath, const std::string& name, std::vector<Note>& notes,
                         int& offsetMs) {
  SongEntry entry;
  entry.folder = name;
  entry.title = name;
  const std::string folderPath = pathIn(songsPath, name);
  if (!nameFits(name)) {
    entry.refusal = "its name holds a tab, a line break or another control character";
  } else if (name.size() > maxSongFolderNameLength) {
    entry.refusal = "its name is longer than " + std::to_string(maxSongFolderNameLength) + " bytes";
  } else if (std::string refusal = entryRefusal(pathKind(folderPath)); !refusal.empty()) {
    entry.refusal = std::move(refusal);
  } else {
    entry.refusal = readChart(folderPath, entry, notes, offsetMs);
  }
  if (!entry.playable()) {
    entry.title = name;
    // The library passes one vector for folder after folder, so without this a refused song would
    // hand back the notes of the one read before it.
    notes.clear();
  }
  return entry;
}

std::vector<SongEntry> readSongLibrary() {
  std::vector<SongEntry> songs;
  std::string songsPath;
  std::vector<FolderEntry> entries;
  if (!songsFolder(songsPath) || !listFolder(songsPath, entries)) {
    return songs;
  }
  // Done before the check and the count below, so hidden entries neither use up places nor appear
  // as refused.
  std::erase_if(entries, [](const FolderEntry& entry) { return hidden(entry.name); });
  // Loose files alone give an empty list. Once there is one folder, they stay in and are refused
  // as "not a folder".
  if (std::none_of(entries.begin(), entries.end(),
                   [](const FolderEntry& entry) { return entry.kind == PathKind::Folder; })) {
    return songs;
  }
  if (entries.size() > maxLibraryFolders) {
    // Sorting before the cut makes the choice independent of the listing's order: of 10003
    // entries, the last three by name go. The order shown comes from the final sort.
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    if (!game.songsOverflowWarned) {
      game.songsOverflowWarned = true;
      std::fprintf(stderr, "warning: the songs folder %s holds %zu entries; the first %zu by name are listed\n",
                   songsPath.c_str(), entries.size(), maxLibraryFolders);
    }
    entries.resize(maxLibraryFolders);
  }
  songs.reserve(entries.size() + 1);
  songs.push_back(builtInEntry());
  std::vector<Note> notes;
  for (const FolderEntry& folder : entries) {
    int offsetMs = 0;
    songs.push_back(readSongFolder(songsPath, folder.name, notes, offsetMs));
    if (!songs.back().playable()) {
      warnOnce(songsPath, songs.back());
    }
  }
  std::sort(songs.begin(), songs.end(), listedBefore);
  return songs;
}
