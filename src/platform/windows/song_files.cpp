// The songs folder's entries and a song's files on Windows, through the UTF-16
// calls: a reparse point that leads nowhere is missing, a device or pipe is
// not a regular file, and neither is read.
#include <windows.h>

#include "platform/song_files.h"

namespace {

std::wstring wide(const std::string& path) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), text.data(), units);
  return text;
}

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
    if (name == L"." || name == L"..") {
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
  // Opening follows links: what it opens is what the path leads to.
  HANDLE file =
      CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return kindOfError(GetLastError());
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  if (!known || type != FILE_TYPE_DISK) {
    return PathKind::Other;
  }
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::RegularFile;
}

ReadResult readSongFile(const std::string& path, std::size_t limit, std::string& text) {
  const PathKind kind = pathKind(path);
  if (kind == PathKind::Missing) {
    return ReadResult::Missing;
  }
  if (kind == PathKind::LinkLoops) {
    return ReadResult::LinkLoops;
  }
  if (kind != PathKind::RegularFile) {
    return kind == PathKind::Unreadable ? ReadResult::Unreadable : ReadResult::NotRegular;
  }
  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return ReadResult::Unreadable;
  }
  text.resize(limit + 1);
  std::size_t length = 0;
  ReadResult result = ReadResult::Read;
  while (length < text.size()) {
    DWORD got = 0;
    if (ReadFile(file, text.data() + length, static_cast<DWORD>(text.size() - length), &got, nullptr) == 0) {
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
