// The capture files on Windows. A draft is made with CREATE_NEW under a name
// of this process's own and given its capture's name by MoveFileExW without
// MOVEFILE_REPLACE_EXISTING, which fails when the new name exists. A
// recording's file is opened with _O_EXCL.
#include "platform/capture_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>

namespace {

// Names tried for a draft before giving up: another draft of this process's
// number is left only by an earlier process that was killed while writing.
constexpr int draftAttempts = 100;
// The capture names and drafts are short and ASCII.
using WideName = std::array<wchar_t, 64>;

bool widen(const char* name, WideName& wide) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide.data(), static_cast<int>(wide.size())) != 0;
}

// The errno value closest to a Windows error, for the warning's strerror.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

bool writeWhole(HANDLE file, std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) == 0) {
      return false;
    }
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);  // a write that takes nothing is a failure too
      return false;
    }
    bytes = bytes.subspan(written);
  }
  return true;
}

}  // namespace

int writeCaptureDraft(std::span<const unsigned char> bytes, CaptureDraft& draft) {
  WideName wide{};
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < draftAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
    std::snprintf(draft.data(), draft.size(), "capture-%lu-%d.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                  attempt);
    if (!widen(draft.data(), wide)) {
      return EINVAL;
    }
    file = CreateFileW(wide.data(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      return errnoOf(GetLastError());
    }
  }
  if (file == INVALID_HANDLE_VALUE) {
    return EEXIST;
  }
  int error = writeWhole(file, bytes) ? 0 : errnoOf(GetLastError());
  if (CloseHandle(file) == 0 && error == 0) {
    error = errnoOf(GetLastError());
  }
  if (error != 0) {
    DeleteFileW(wide.data());
  }
  return error;
}

int claimCaptureName(const CaptureDraft& draft, const char* name) {
  WideName from{};
  WideName to{};
  if (!widen(draft.data(), from) || !widen(name, to)) {
    return EINVAL;
  }
  if (MoveFileExW(from.data(), to.data(), MOVEFILE_WRITE_THROUGH) != 0) {
    return 0;
  }
  const DWORD error = GetLastError();
  // A folder of that name refuses the move as access denied.
  if (error == ERROR_ACCESS_DENIED && GetFileAttributesW(to.data()) != INVALID_FILE_ATTRIBUTES) {
    return EEXIST;
  }
  return errnoOf(error);
}

void discardCaptureDraft(const CaptureDraft& draft) {
  WideName wide{};
  if (widen(draft.data(), wide)) {
    DeleteFileW(wide.data());
  }
}

int openNewCaptureFile(const char* name, int& error) {
  const int fd = _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  error = fd < 0 ? errno : 0;
  return fd;
}

void closeCaptureFile(int fd) { _close(fd); }
