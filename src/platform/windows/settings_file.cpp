// The settings file on Windows: %APPDATA%\bramblebeat\settings.ini, written
// through a new file beside it that MoveFileEx puts in the old one's place
// (rename() on Windows refuses to replace a file that exists).
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/settings_file.h"

namespace {

constexpr char separator = '\\';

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
void makeFolders(const SettingsPath& path) {
  SettingsPath folder = path;
  for (std::size_t i = 3; i < folder.size() && folder[i] != '\0'; ++i) {
    if (folder[i] == separator) {
      folder[i] = '\0';
      CreateDirectoryA(folder.data(), nullptr);
      folder[i] = separator;
    }
  }
}

}  // namespace

const char* const noSettingsFolderWarning = "warning: no folder for the settings: APPDATA is not an absolute path; ";

bool settingsFilePath(SettingsPath& path) {
  const char* appData = std::getenv("APPDATA");
  if (!isAbsolute(appData)) {
    return false;
  }
  std::string_view base = appData;
  while (base.ends_with('\\') || base.ends_with('/')) {
    base.remove_suffix(1);
  }
  const int length = std::snprintf(path.data(), path.size(), "%.*s%c%s%c%s", static_cast<int>(base.size()), base.data(),
                                   separator, settingsFolderName, separator, settingsFileName);
  return length >= 0 && static_cast<std::size_t>(length) < path.size();
}

int writeSettingsFile(const SettingsPath& path, std::string_view text) {
  makeFolders(path);
  SettingsPath temporary{};
  const int length = std::snprintf(temporary.data(), temporary.size(), "%s.%lu.tmp", path.data(),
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
  if (error == 0 &&
      MoveFileExA(temporary.data(), path.data(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    error = lastError();
  }
  if (error != 0) {
    DeleteFileA(temporary.data());
  }
  return error;
}

int readSettingsFile(const SettingsPath& path, SettingsFileText& text, std::size_t& length) {
  HANDLE file = CreateFileA(path.data(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return lastError();
  }
  length = 0;
  int error = 0;
  while (length < text.size()) {
    DWORD got = 0;
    if (ReadFile(file, text.data() + length, static_cast<DWORD>(text.size() - length), &got, nullptr) == 0) {
      error = lastError();
      break;
    }
    if (got == 0) {
      break;
    }
    length += got;
  }
  CloseHandle(file);
  return error == 0 && length > maxSettingsFileSize ? EFBIG : error;
}
