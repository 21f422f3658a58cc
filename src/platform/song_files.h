// The player's songs folder and the files in it: where it is, its entries,
// and reading a song's files. Every path is UTF-8. Only regular files are
// read, opened without blocking: a FIFO, a device or a link that loops in
// place of a song's file is named as such and never waited on. Behind these
// calls: platform/posix/song_files.cpp (Linux and the browser's file system),
// platform/windows/song_files.cpp, and each system's songs_place.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* songsFolderName = "songs";

// The songs folder by the environment as it is now: on Linux
// $XDG_DATA_HOME/bramblebeat/songs (~/.local/share/bramblebeat/songs when that
// is unset), on Windows %APPDATA%\bramblebeat\songs, in a browser the folder
// the page keeps in its IndexedDB. False when the environment names none.
bool songsFolder(std::string& path);

// `folder` and `name` joined with the system's separator.
std::string pathIn(std::string_view folder, std::string_view name);

// What a path holds, links followed.
enum class PathKind : std::uint8_t { Folder, RegularFile, Other, Missing, LinkLoops, Unreadable };

struct FolderEntry {
  std::string name;
  PathKind kind;
};

// The entries of `folder` but "." and "..", in no order; on Windows not
// those it hides either (desktop.ini, Thumbs.db). False when the folder
// cannot be listed (missing, not a folder): the caller treats that as a
// folder with no songs.
bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries);

// What is at `path`.
PathKind pathKind(const std::string& path);

enum class ReadResult : std::uint8_t { Read, Missing, NotRegular, LinkLoops, TooLarge, Unreadable };

// Why a file could not be read, from what its path was found to hold.
constexpr ReadResult readResultOf(PathKind kind) {
  switch (kind) {
    case PathKind::Missing:
      return ReadResult::Missing;
    case PathKind::LinkLoops:
      return ReadResult::LinkLoops;
    case PathKind::Folder:
    case PathKind::Other:
      return ReadResult::NotRegular;
    case PathKind::RegularFile:
    case PathKind::Unreadable:
      break;
  }
  return ReadResult::Unreadable;
}

// The regular file at `path`, whole into `text`, when it holds at most
// `limit` bytes; a larger one is read no further than limit + 1 bytes.
ReadResult readSongFile(const std::string& path, std::size_t limit, std::string& text);
