// What the files a player owns share on Windows (the settings file, the plays
// kept): their place under %APPDATA%, reading, and the replacement through a
// new file beside them that MoveFileEx puts in the old one's place (rename()
// on Windows refuses to replace a file that exists). Every path here is UTF-8,
// as the game's warnings print it; the calls use Windows' UTF-16 ones.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace playerfile {

// "%APPDATA%\<folder>\<file>"; false when APPDATA is not an absolute path or
// the path does not fit.
bool pathUnderAppData(std::span<char> path, const char* folder, const char* file);

// The size of the file at `path`: 0, or the reason (an errno value).
int sizeOf(const char* path, std::size_t& size);

// The file's bytes from its start into `into`, until its end or `into` is
// full: 0, or the reason (an errno value: ENOENT when there is no file). An
// open another program refuses for a moment is tried again briefly.
int readInto(const char* path, std::span<char> into, std::size_t& length);

// 0 when the file at `path` now holds `text`, else the reason (an errno value).
// The folders on the way are made; the old file stays whole until the new one is.
// A replacement another program refuses for a moment is tried again briefly;
// a read-only file is not replaced (EACCES at once).
int replaceWhole(const char* path, std::string_view text);

}  // namespace playerfile
