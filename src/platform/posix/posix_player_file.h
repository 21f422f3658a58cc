// What the files a player owns share on POSIX systems (the settings file, the
// plays kept): their place under an XDG base directory, read without
// blocking, and replaced whole through a new file beside them (written,
// fsynced, renamed over the old one), so a crash or a full disk leaves the old
// file as it was.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace playerfile {

// An absolute path: only those name a place the XDG rules accept.
bool isAbsolute(const char* path);

// "<$variable>/<folder>/<file>" when the variable holds an absolute path, else
// "<$HOME><fallback>/<folder>/<file>" when HOME does: fallback is the folder
// the XDG rules give for an unset variable ("/.config", "/.local/share").
// A variable too long for the path is taken as unset, with a warning line on
// standard error that says so. False when neither gives a path that fits.
bool pathUnder(std::span<char> path, const char* variable, const char* fallback, const char* folder, const char* file);

// The size of the file at `path`: 0, or the reason (an errno value).
int sizeOf(const char* path, std::size_t& size);

// The file's bytes from its start into `into`, until its end or `into` is
// full: 0, or the reason (an errno value: ENOENT when there is no file).
int readInto(const char* path, std::span<char> into, std::size_t& length);

// 0 when the file at `path` now holds `text`, else the reason (an errno value).
// The folders on the way are made; the old file stays whole until the new one
// is, and the new one gets its mode. A link at `path` stays: the file it
// names is replaced. A file without write permission (one the player made
// read-only) is not replaced: EACCES. New files killed writers left beside it
// are removed first.
int replaceWhole(const char* path, std::string_view text);

// Every byte of `text` to `fd`, through short writes and interruptions:
// false with errno set when one fails (a write that takes nothing too).
bool writeWhole(int fd, std::string_view text);

}  // namespace playerfile
