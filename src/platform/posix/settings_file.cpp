// The settings file on Linux and other POSIX systems: its place by the XDG
// base directory rules, read without blocking, and replaced whole through a
// new file beside it (mkstemp, fsync, rename).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/settings_file.h"

namespace {

constexpr mode_t folderMode = 0700;  // what the XDG rules ask of a folder they make

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// "/home/p/" and "/home/p" alike.
std::string_view withoutTrailingSlashes(std::string_view folder) {
  while (folder.ends_with('/')) {
    folder.remove_suffix(1);
  }
  return folder;
}

bool formatPath(SettingsPath& path, std::string_view base, const char* within) {
  base = withoutTrailingSlashes(base);
  const int length = std::snprintf(path.data(), path.size(), "%.*s%s/%s/%s", static_cast<int>(base.size()), base.data(),
                                   within, settingsFolderName, settingsFileName);
  return length >= 0 && static_cast<std::size_t>(length) < path.size();
}

// Every missing folder on the way to the file's own, as mkdir -p makes them.
// One that cannot be made shows when the file is opened, with its reason.
void makeFolders(const SettingsPath& path) {
  SettingsPath folder = path;
  for (std::size_t i = 1; i < folder.size() && folder[i] != '\0'; ++i) {
    if (folder[i] == '/') {
      folder[i] = '\0';
      mkdir(folder.data(), folderMode);
      folder[i] = '/';
    }
  }
}

bool writeWhole(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      errno = written == 0 ? EIO : errno;  // a write that takes nothing is a failure too
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

const char* const noSettingsFolderWarning =
    "warning: no folder for the settings: neither XDG_CONFIG_HOME nor HOME is an absolute path; ";

int writeSettingsFile(const SettingsPath& path, std::string_view text) {
  makeFolders(path);
  SettingsPath temporary{};
  const int length = std::snprintf(temporary.data(), temporary.size(), "%s.XXXXXX", path.data());
  if (length < 0 || static_cast<std::size_t>(length) >= temporary.size()) {
    return ENAMETOOLONG;
  }
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    return errno;
  }
  int error = writeWhole(fd, text) && fsync(fd) == 0 ? 0 : errno;
  if (close(fd) != 0 && error == 0) {
    error = errno;
  }
  if (error == 0 && std::rename(temporary.data(), path.data()) != 0) {
    error = errno;
  }
  if (error != 0) {
    unlink(temporary.data());
  }
  return error;
}

int readSettingsFile(const SettingsPath& path, SettingsFileText& text, std::size_t& length) {
  // Not blocking: a pipe left at the path must not hang the start.
  const int fd = open(path.data(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return errno;
  }
  length = 0;
  int error = 0;
  while (length < text.size()) {
    const ssize_t got = read(fd, text.data() + length, text.size() - length);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      error = errno;
    }
    if (got <= 0) {
      break;
    }
    length += static_cast<std::size_t>(got);
  }
  close(fd);
  return error == 0 && length > maxSettingsFileSize ? EFBIG : error;
}

bool settingsFilePath(SettingsPath& path) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (isAbsolute(config)) {
    return formatPath(path, config, "");
  }
  const char* home = std::getenv("HOME");
  return isAbsolute(home) && formatPath(path, home, "/.config");
}
