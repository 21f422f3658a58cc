// The files a player owns on Windows: their place under %APPDATA%, reading,
// and the replacement by MoveFileEx of a new file written beside the old one.
#include "platform/windows/player_file.h"

#include <windows.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace playerfile {

namespace {

constexpr char separator = '\\';
// Long enough for any path the game makes (MAX_PATH is far shorter).
constexpr std::size_t maxPathLength = 4096;
using Path = std::array<char, maxPathLength>;

// "C:\Users\p\AppData\Roaming", or a network share's "\\server\share".
bool isAbsolute(const char* path) {
  if (path == nullptr) {
    return false;
  }
  const std::string_view text = path;
  const bool drive = text.size() >= 3 && text[1] == ':' && (text[2] == '\\' || text[2] == '/');
  return drive || text.starts_with("\\\\");
}

// The errno value closest to a Windows error, for the warning's strerror.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return EIO;
  }
}

int lastError() { return errnoOf(GetLastError()); }

// Every missing folder on the way to the file's own; one that cannot be made
// shows when the file is opened, with its reason.
void makeFolders(const char* path) {
  Path folder{};
  const int length = std::snprintf(folder.data(), folder.size(), "%s", path);
  if (length < 0 || static_cast<std::size_t>(length) >= folder.size()) {
    return;
  }
  for (std::size_t i = 3; i < folder.size() && folder[i] != '\0'; ++i) {
    if (folder[i] == separator) {
      folder[i] = '\0';
      CreateDirectoryA(folder.data(), nullptr);
      folder[i] = separator;
    }
  }
}

}  // namespace

bool pathUnderAppData(std::span<char> path, const char* folder, const char* file) {
  const char* appData = std::getenv("APPDATA");
  if (!isAbsolute(appData)) {
    return false;
  }
  std::string_view base = appData;
  while (base.ends_with('\\') || base.ends_with('/')) {
    base.remove_suffix(1);
  }
  const int length = std::snprintf(path.data(), path.size(), "%.*s%c%s%c%s", static_cast<int>(base.size()), base.data(),
                                   separator, folder, separator, file);
  return length >= 0 && static_cast<std::size_t>(length) < path.size();
}

int replaceWhole(const char* path, std::string_view text) {
  makeFolders(path);
  Path temporary{};
  const int length = std::snprintf(temporary.data(), temporary.size(), "%s.%lu.tmp", path,
                                   static_cast<unsigned long>(GetCurrentProcessId()));
  if (length < 0 || static_cast<std::size_t>(length) >= temporary.size()) {
    return ENAMETOOLONG;
  }
  HANDLE file = CreateFileA(temporary.data(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return lastError();
  }
  DWORD written = 0;
  const auto size = static_cast<DWORD>(text.size());
  int error = 0;
  if (WriteFile(file, text.data(), size, &written, nullptr) == 0 || FlushFileBuffers(file) == 0) {
    error = lastError();
  } else if (written != size) {
    error = EIO;  // a write that takes less is a failure too
  }
  if (CloseHandle(file) == 0 && error == 0) {
    error = lastError();
  }
  if (error == 0 && MoveFileExA(temporary.data(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    error = lastError();
  }
  if (error != 0) {
    DeleteFileA(temporary.data());
  }
  return error;
}

int sizeOf(const char* path, std::size_t& size) {
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (GetFileAttributesExA(path, GetFileExInfoStandard, &attributes) == 0) {
    return lastError();
  }
  size = (static_cast<std::size_t>(attributes.nFileSizeHigh) << 32U) | attributes.nFileSizeLow;
  return 0;
}

int readInto(const char* path, std::span<char> into, std::size_t& length) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return lastError();
  }
  length = 0;
  int error = 0;
  while (length < into.size()) {
    DWORD got = 0;
    if (ReadFile(file, into.data() + length, static_cast<DWORD>(into.size() - length), &got, nullptr) == 0) {
      error = lastError();
      break;
    }
    if (got == 0) {
      break;
    }
    length += got;
  }
  CloseHandle(file);
  return error;
}

}  // namespace playerfile
