// Where the plays are kept between runs: on the desktop the file
// $XDG_DATA_HOME/bramblebeat/plays.tsv, or ~/.local/share/bramblebeat/plays.tsv
// when XDG_DATA_HOME is unset or not an absolute path (as the XDG base
// directory rules say); on Windows %APPDATA%\bramblebeat\plays.tsv; in a
// browser the page's localStorage, under one key. A file is never left
// half-written: a new one is written beside it and renamed over it. Each
// system has its own file behind the calls below (platform/posix/records_place.cpp,
// platform/windows/, platform/web/).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr const char* recordsFolderName = "bramblebeat";
inline constexpr const char* recordsFileName = "plays.tsv";

// The place as warnings name it: the file's path, or "the page's localStorage".
inline constexpr std::size_t maxRecordsPlaceLength = 4096;
using RecordsPlace = std::array<char, maxRecordsPlaceLength>;

// The place by the environment as it is now; false when the environment gives
// no absolute folder for it (or the path is too long).
bool recordsPlace(RecordsPlace& place);
// The start of the warning line when recordsPlace finds none: why.
extern const char* const noRecordsPlaceWarning;

// Kept text longer than this is not the game's: it is neither read nor replaced.
inline constexpr std::size_t maxRecordsSize = std::size_t{16} << 20U;

// 0 with all the kept text in `text`, else the reason (an errno value: ENOENT
// when nothing is kept yet, EFBIG for more than maxRecordsSize bytes). `text`
// keeps room for `spare` bytes more, so that what is added to it before it is
// written back takes no second buffer.
int readRecords(const RecordsPlace& place, std::string& text, std::size_t spare);
// 0 when the place now holds `text`, else the reason (an errno value). The
// folders on the way are made; the old text stays whole until the new is.
int writeRecords(const RecordsPlace& place, std::string_view text);
