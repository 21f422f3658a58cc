// A large library for the song select's benchmarks: numbered song folders,
// each with a chart of 150 notes naming the audio beside it, and plays kept
// over all the songs, so that opening the select reads as much as a
// player's large library makes it read. Each benchmark puts the audio file in
// place itself.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "records/records_text.h"
#include "songs/built_in_chart.h"

namespace large_library {

inline constexpr int notesPerChart = 150;
// The notes lie from 1 s to 30.8 s: every audio file must be longer.
inline constexpr double firstNoteTime = 1.0;
inline constexpr double noteSpacing = 0.2;
inline constexpr double lastNoteTime = firstNoteTime + (notesPerChart - 1) * noteSpacing;
inline constexpr int keptPlays = 5000;

// Folder `number` (from 1): "song00001".
inline std::string folderName(int number) {
  std::array<char, 16> name{};
  std::snprintf(name.data(), name.size(), "song%05d", number);
  return name.data();
}

// The chart of folder `number`. Titles do not follow the folders' order, so
// the library's sort by title has work to do.
inline std::string chartOf(int number, std::string_view audio) {
  constexpr int titleStride = 7919;  // a prime: numbers 1 to 10,000 get distinct titles
  constexpr int titleRange = 10007;
  std::string text = "title = Song " + std::to_string(number * titleStride % titleRange) +
                     "\nartist = The Benchmark Band\naudio = " + std::string(audio) + "\noffset_ms = 35\n\nnotes\n";
  for (int i = 0; i < notesPerChart; ++i) {
    std::array<char, 32> line{};
    std::snprintf(line.data(), line.size(), "%.2f %d\n", firstNoteTime + i * noteSpacing, i % 2);
    text += line.data();
  }
  return text;
}

// `keptPlays` plays in turn of the built-in song and of folders 1 to `folders`,
// written whole to `playsFile`.
inline void writePlays(const std::filesystem::path& playsFile, int folders) {
  constexpr std::int64_t firstPlayTime = 1'800'000'000;
  std::string text = std::string(recordsHeader) + "\n";
  for (int i = 0; i < keptPlays; ++i) {
    PlayRecord play{};
    play.time = utcTimeText(firstPlayTime + i);
    const int song = i % (folders + 1);
    const auto notes = static_cast<std::uint16_t>(song == 0 ? chartNoteCount : notesPerChart);
    play.good = static_cast<std::uint16_t>(i % 9);
    play.perfect = static_cast<std::uint16_t>(notes - play.good);
    play.errorMs = 10.0 + (i % 13);
    if (song != 0) {
      const std::string name = folderName(song);
      name.copy(play.song.data(), name.size());
    }
    text += playLine(play).view();
  }
  std::filesystem::create_directories(playsFile.parent_path());
  std::ofstream(playsFile, std::ios::binary) << text;
}

}  // namespace large_library
