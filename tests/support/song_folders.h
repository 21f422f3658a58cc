// Song folders of a test's own, in the songs folder under the scratch data
// folder (XDG_DATA_HOME, set by ScratchData): a chart's text and an audio
// file beside it, which the stand-in's LoadMusicStream "decodes".
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

inline std::filesystem::path songsPath() {
  return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "bramblebeat" / "songs";
}

inline void writeFile(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A chart's text: its header lines, then its notes, one "TIME LANE" a line.
inline std::string chartText(std::string_view title, std::string_view notes, std::string_view more = "") {
  std::string text = "title = " + std::string(title) + "\naudio = song.ogg\n" + std::string(more);
  return text + "notes\n" + std::string(notes);
}

// A song folder with `chart` as its chart.txt and a song.ogg beside it.
inline std::filesystem::path writeSong(std::string_view folder, std::string_view chart) {
  const std::filesystem::path path = songsPath() / folder;
  writeFile(path / "chart.txt", chart);
  writeFile(path / "song.ogg", "OggS");
  return path;
}
