// The songs folder's entries and a song's files on Windows, through the UTF-16
// calls: CreateFileW follows a reparse point (a symbolic link, a junction) to
// what it leads to, names one that loops (ERROR_CANT_RESOLVE_FILENAME) or
// leads nowhere, and opens a device or a pipe at once; the handle's type then
// says it is not a regular file, and it is never read. Entries Windows hides
// (desktop.ini, Thumbs.db) are left out as dot files are on Linux.
#include <windows.h>

#include <algorithm>

#include "platform/song_files.h"

namespace {

// The most one ReadFile is asked for: its count is a DWORD.
constexpr std::size_t maxReadChunk = std::size_t{1} << 20U;

std::wstring wide(const std::string& path) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), text.data(), units);
  return text;
}

// A name that is not whole UTF-16 (an unpaired surrogate, which no program a
// player names folders with makes) comes out with U+FFFD in its place, and
// so names nothing.
std::string utf8(const wchar_t* name) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(bytes > 0 ? bytes - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name, -1, text.data(), bytes, nullptr, nullptr);
  return text;
}

PathKind kindOfError(DWORD error) {
  if (error == ERROR_CANT_RESOLVE_FILENAME) {
    return PathKind::LinkLoops;
  }
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::Missing : PathKind::Unreadable;
}

// What `path` leads to, opened with `access`, reparse points followed (a
// folder too: backup semantics opens folders). A pipe or a device opens
// without waiting; only reading one could wait.
HANDLE openFollowed(const std::string& path, DWORD access) {
  return CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// What an open handle is: only a file on a disk is a folder or a regular file.
PathKind kindOf(HANDLE file) {
  if (GetFileType(file) != FILE_TYPE_DISK) {
    return PathKind::Other;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file, &info) == 0) {
    return PathKind::Unreadable;
  }
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::RegularFile;
}

}  // namespace

std::string pathIn(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '\\' && path.back() != '/') {
    path += '\\';
  }
  path += name;
  return path;
}

bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(wide(pathIn(folder, "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return false;
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L".." || (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0) {
      continue;
    }
    std::string utf8Name = utf8(found.cFileName);
    const PathKind kind = pathKind(pathIn(folder, utf8Name));
    entries.push_back(FolderEntry{std::move(utf8Name), kind});
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
  return true;
}

PathKind pathKind(const std::string& path) {
  HANDLE file = openFollowed(path, FILE_READ_ATTRIBUTES);
  if (file == INVALID_HANDLE_VALUE) {
    return kindOfError(GetLastError());
  }
  const PathKind kind = kindOf(file);
  CloseHandle(file);
  return kind;
}

ReadResult readSongFile(const std::string& path, std::size_t limit, std::string& text) {
  // Opened once and judged by its handle: what is read is what was judged.
  HANDLE file = openFollowed(path, GENERIC_READ);
  if (file == INVALID_HANDLE_VALUE) {
    return readResultOf(kindOfError(GetLastError()));
  }
  if (const PathKind kind = kindOf(file); kind != PathKind::RegularFile) {
    CloseHandle(file);
    return readResultOf(kind);
  }
  text.resize(limit + 1);
  std::size_t length = 0;
  ReadResult result = ReadResult::Read;
  while (length < text.size()) {
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min(text.size() - length, maxReadChunk));
    if (ReadFile(file, text.data() + length, wanted, &got, nullptr) == 0) {
      result = ReadResult::Unreadable;
      break;
    }
    if (got == 0) {
      break;
    }
    length += got;
  }
  CloseHandle(file);
  text.resize(length);
  return result == ReadResult::Read && length > limit ? ReadResult::TooLarge : result;
}
