// A song of the library as the select lists it: the built-in song, or a
// folder of the player's songs folder, playable or refused with its reason.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct SongEntry {
  std::string folder;        // the folder's name; empty for the built-in song
  std::string title;         // what the select shows: the chart's title, or the folder's name when refused
  std::string artist;        // may be empty
  std::string audioFile;     // the audio's file name in the folder
  std::string refusal;       // why the folder cannot be played ("chart.txt line 12: ..."); empty when it can
  double audioLength = 0.0;  // seconds
  std::uint32_t noteCount = 0;
  // The player's best play of it, from the plays kept: Perfect, Good, Bad, Miss.
  bool bestKnown = false;
  std::array<std::uint16_t, 4> bestCounts{};

  [[nodiscard]] bool playable() const { return refusal.empty(); }
  [[nodiscard]] bool builtIn() const { return folder.empty(); }
};
