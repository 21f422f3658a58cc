// The library of songs: the built-in one, then the folders of the player's
// songs folder, each holding chart.txt and the audio it names. Reading it
// opens each audio file for its header only; nothing is decoded.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "songs/built_in_chart.h"
#include "songs/chart_text.h"
#include "state/note.h"
#include "state/song_entry.h"

inline constexpr const char* builtInSongTitle = "Bramblebeat";

// A song's plays are kept under its folder's name, of at most this many
// bytes. Linux names hold no more; a Windows name, 255 UTF-16 units, can take
// up to 765 bytes of UTF-8, and the plays would be kept under part of it.
inline constexpr std::size_t maxSongFolderNameLength = 255;

// The most folders of the songs folder the library lists, the first by name:
// the select's rows are counted in 16 bits, and no player keeps more.
inline constexpr std::size_t maxLibraryFolders = 10000;

// Every song's play ends as long after its last note as the built-in song's does.
inline constexpr double endAfterLastNote = builtInSongEndTime - chartNotes.back().time;

// The library as the select lists it: the built-in song first, then the
// playable folders by title, then the refused ones by name. A refused folder
// gives one warning line on standard error, once a run. Empty (not even the
// built-in song) when the songs folder is missing or holds no entry: the
// game then plays the built-in song as it always has. Past maxLibraryFolders
// entries, the rest are left out with one warning line.
std::vector<SongEntry> readSongLibrary();

// One song folder, read as the library reads it; `notes` gets its chart's
// notes and `offsetMs` its offset when it can be played.
SongEntry readSongFolder(const std::string& songsPath, const std::string& name, std::vector<Note>& notes,
                         int& offsetMs);
