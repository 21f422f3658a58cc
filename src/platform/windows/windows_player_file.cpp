// The files a player owns on Windows: their place under %APPDATA%, reading,
// and the replacement by MoveFileEx of a new file written beside the old one.
// Paths are UTF-8 in the game's char arrays and UTF-16 at every Windows call:
// the ANSI calls turn letters outside the system's code page (a Cyrillic or
// Chinese account name in %APPDATA%) into '?', a path no file has.
#include "platform/windows/windows_player_file.h"

#include <windows.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <string_view>

namespace playerfile {

namespace {

constexpr char separator = '\\';
// Long enough for any path the game makes (MAX_PATH is far shorter). A path
// takes no more UTF-16 units than UTF-8 bytes.
constexpr std::size_t maxPathLength = 4096;
using Path = std::array<char, maxPathLength>;
using WidePath = std::array<wchar_t, maxPathLength>;

// A virus scanner or the search indexer that has the new file or the old
// one open refuses the replacement for a moment, as it does a read: a few
// tries, a short pause apart, and a refusal that lasts longer gives its
// warning after some 350 ms.
constexpr int briefTries = 8;
constexpr DWORD briefPauseMs = 50;
// The new file beside the old one: "<file>.<pid>.tmp", the process's own, so
// that a leftover of a killed writer can be told from a running game's.
constexpr const wchar_t* newFileEnd = L".tmp";
// Process numbers are 32-bit on Windows.
constexpr unsigned long long maxProcessId = 0xFFFFFFFFULL;

// "C:\Users\p\AppData\Roaming", or a network share's "\\server\share".
bool isAbsolute(std::string_view path) {
  const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  return drive || path.starts_with("\\\\");
}

// The errno value closest to a Windows error, for the warning's strerror.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INSUFFICIENT_BUFFER:
      return ENAMETOOLONG;
    case ERROR_NO_UNICODE_TRANSLATION:
      return EILSEQ;
    default:
      return EIO;
  }
}

int lastError() { return errnoOf(GetLastError()); }

// The refusals another program's open handle makes, which pass once it closes.
bool passesSoon(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// `call` (true when it worked) again while it is refused for a moment:
// ERROR_SUCCESS, or the last Windows error.
template <typename Call>
DWORD briefly(Call call) {
  for (int tried = 1;; ++tried) {
    if (call()) {
      return ERROR_SUCCESS;
    }
    const DWORD error = GetLastError();
    if (!passesSoon(error) || tried == briefTries) {
      return error;
    }
    Sleep(briefPauseMs);
  }
}

// The UTF-8 path as Windows' calls take it: 0, or the reason (an errno value).
int toWide(const char* path, WidePath& wide) {
  const int units =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), static_cast<int>(wide.size()));
  return units > 0 ? 0 : lastError();
}

// Every missing folder on the way to the file's own; one that cannot be made
// shows when the file is opened, with its reason.
void makeFolders(WidePath folder) {
  for (std::size_t i = 3; i < folder.size() && folder[i] != L'\0'; ++i) {
    if (folder[i] == L'\\') {
      folder[i] = L'\0';
      CreateDirectoryW(folder.data(), nullptr);
      folder[i] = L'\\';
    }
  }
}

// A file the player made read-only is theirs to keep as it is: not replaced,
// and at once, since waiting will not change it. A folder in its place will not go either.
int lastingRefusal(const WidePath& path) {
  const DWORD attributes = GetFileAttributesW(path.data());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return 0;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return EISDIR;
  }
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? EACCES : 0;
}

// Whether the process named in a new file's name is gone, or is this one (an
// earlier process of the same number, whose file was never moved): such a
// file is a leftover of a writer killed before its replacement.
bool writerGone(std::wstring_view pidText) {
  unsigned long long pid = 0;
  for (const wchar_t digit : pidText) {
    pid = pid * 10 + static_cast<unsigned long long>(digit - L'0');
    if (digit < L'0' || digit > L'9' || pid > maxProcessId) {
      return false;  // not a name this game gives
    }
  }
  if (pidText.empty() || pid == 0) {
    return false;
  }
  if (pid == GetCurrentProcessId()) {
    return true;
  }
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) {
    return GetLastError() == ERROR_INVALID_PARAMETER;  // no process of that number
  }
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// Removes the new files killed writers left beside `target`; one of a game
// still running may be moved any moment and stays.
void removeLeftovers(const WidePath& target) {
  const std::wstring_view path = target.data();
  const std::size_t slash = path.rfind(L'\\');
  if (slash == std::wstring_view::npos) {
    return;
  }
  WidePath pattern{};
  const int length = std::swprintf(pattern.data(), pattern.size(), L"%ls.*%ls", target.data(), newFileEnd);
  if (length < 0 || static_cast<std::size_t>(length) >= pattern.size()) {
    return;
  }
  const std::wstring_view name = path.substr(slash + 1);
  const std::wstring_view end = newFileEnd;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern.data(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return;
  }
  do {
    std::wstring_view other = found.cFileName;
    if (other.size() <= name.size() + 1 + end.size() || !other.starts_with(name) || !other.ends_with(end)) {
      continue;
    }
    if (writerGone(other.substr(name.size() + 1, other.size() - name.size() - 1 - end.size()))) {
      WidePath leftover{};
      if (std::swprintf(leftover.data(), leftover.size(), L"%.*ls%ls", static_cast<int>(slash + 1), target.data(),
                        found.cFileName) > 0) {
        DeleteFileW(leftover.data());
      }
    }
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
}

}  // namespace

bool pathUnderAppData(std::span<char> path, const char* folder, const char* file) {
  WidePath wide{};
  const DWORD units = GetEnvironmentVariableW(L"APPDATA", wide.data(), static_cast<DWORD>(wide.size()));
  if (units == 0 || units >= wide.size()) {
    return false;
  }
  Path appData{};
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), -1, appData.data(),
                          static_cast<int>(appData.size()), nullptr, nullptr) == 0) {
    return false;
  }
  std::string_view base = appData.data();
  if (!isAbsolute(base)) {
    return false;
  }
  while (base.ends_with('\\') || base.ends_with('/')) {
    base.remove_suffix(1);
  }
  const int length = std::snprintf(path.data(), path.size(), "%.*s%c%s%c%s", static_cast<int>(base.size()), base.data(),
                                   separator, folder, separator, file);
  return length >= 0 && static_cast<std::size_t>(length) < path.size();
}

int replaceWhole(const char* path, std::string_view text) {
  WidePath target{};
  if (const int error = toWide(path, target); error != 0) {
    return error;
  }
  if (const int refusal = lastingRefusal(target); refusal != 0) {
    return refusal;
  }
  makeFolders(target);
  removeLeftovers(target);
  WidePath temporary{};
  const int length = std::swprintf(temporary.data(), temporary.size(), L"%ls.%lu%ls", target.data(),
                                   static_cast<unsigned long>(GetCurrentProcessId()), newFileEnd);
  if (length < 0 || static_cast<std::size_t>(length) >= temporary.size()) {
    return ENAMETOOLONG;
  }
  HANDLE file = CreateFileW(temporary.data(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  if (error == 0) {
    error = errnoOf(briefly([&] {
      return MoveFileExW(temporary.data(), target.data(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }));
  }
  if (error != 0) {
    DeleteFileW(temporary.data());
  }
  return error;
}

int sizeOf(const char* path, std::size_t& size) {
  WidePath wide{};
  if (const int error = toWide(path, wide); error != 0) {
    return error;
  }
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (GetFileAttributesExW(wide.data(), GetFileExInfoStandard, &attributes) == 0) {
    return lastError();
  }
  size = (static_cast<std::size_t>(attributes.nFileSizeHigh) << 32U) | attributes.nFileSizeLow;
  return 0;
}

int readInto(const char* path, std::span<char> into, std::size_t& length) {
  WidePath wide{};
  if (const int error = toWide(path, wide); error != 0) {
    return error;
  }
  // Refused for a moment as a replacement is: read at start-up, the defaults
  // in its place would be written over the player's settings at the next change.
  HANDLE file = INVALID_HANDLE_VALUE;
  const DWORD opened = briefly([&] {
    file = CreateFileW(wide.data(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    return file != INVALID_HANDLE_VALUE;
  });
  if (opened != ERROR_SUCCESS) {
    return errnoOf(opened);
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
