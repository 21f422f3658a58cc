// The files a player owns on POSIX systems: their place, reading, and the
// replacement through a new file beside the old one.
#include "platform/posix/player_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace playerfile {

namespace {

constexpr mode_t folderMode = 0700;  // what the XDG rules ask of a folder they make
// Long enough for any path the system gives (PATH_MAX on Linux).
constexpr std::size_t maxPathLength = 4096;
using Path = std::array<char, maxPathLength>;

// "/home/p/" and "/home/p" alike.
std::string_view withoutTrailingSlashes(std::string_view folder) {
  while (folder.ends_with('/')) {
    folder.remove_suffix(1);
  }
  return folder;
}

bool formatPath(std::span<char> path, std::string_view base, const char* within, const char* folder, const char* file) {
  base = withoutTrailingSlashes(base);
  const int length = std::snprintf(path.data(), path.size(), "%.*s%s/%s/%s", static_cast<int>(base.size()), base.data(),
                                   within, folder, file);
  return length >= 0 && static_cast<std::size_t>(length) < path.size();
}

// Every missing folder on the way to the file's own, as mkdir -p makes them.
// One that cannot be made shows when the file is opened, with its reason.
void makeFolders(const char* path) {
  Path folder{};
  const int length = std::snprintf(folder.data(), folder.size(), "%s", path);
  if (length < 0 || static_cast<std::size_t>(length) >= folder.size()) {
    return;
  }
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

// What replaceThroughUnnamedFile gives when the system or the file system
// makes no unnamed files: the caller makes a named one instead.
constexpr int noUnnamedFiles = -1;

// The new file made with a name from the start (mkstemp): a writer killed
// before its rename leaves it behind.
int replaceThroughNamedFile(const char* path, std::string_view text) {
  Path temporary{};
  const int length = std::snprintf(temporary.data(), temporary.size(), "%s.XXXXXX", path);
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
  if (error == 0 && std::rename(temporary.data(), path) != 0) {
    error = errno;
  }
  if (error != 0) {
    unlink(temporary.data());
  }
  return error;
}

// The new file made without a name (Linux's O_TMPFILE), named only once it is
// written and flushed, and renamed over the old one straight after: a writer
// killed while it writes leaves nothing behind, where a named file would stay
// for good. Naming it goes through /proc/self/fd, as linkat asks of a program
// without privileges.
int replaceThroughUnnamedFile([[maybe_unused]] const char* path, [[maybe_unused]] std::string_view text) {
#ifdef O_TMPFILE
  Path folder{};
  const int length = std::snprintf(folder.data(), folder.size(), "%s", path);
  if (length < 0 || static_cast<std::size_t>(length) >= folder.size()) {
    return ENAMETOOLONG;
  }
  char* const slash = std::strrchr(folder.data(), '/');
  if (slash == nullptr || slash == folder.data()) {
    return noUnnamedFiles;
  }
  *slash = '\0';
  const int fd = open(folder.data(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    // A kernel without O_TMPFILE opens the folder itself, which refuses writing.
    return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? noUnnamedFiles : errno;
  }
  if (!writeWhole(fd, text) || fsync(fd) != 0) {
    const int error = errno;
    close(fd);
    return error;  // the unnamed file goes with its descriptor
  }
  // The process's own name for it: a leftover of an earlier process of the
  // same number, killed between naming and renaming, is replaced.
  Path named{};
  Path self{};
  const int namedLength = std::snprintf(named.data(), named.size(), "%s.%ld.new", path, static_cast<long>(getpid()));
  std::snprintf(self.data(), self.size(), "/proc/self/fd/%d", fd);
  if (namedLength < 0 || static_cast<std::size_t>(namedLength) >= named.size()) {
    close(fd);
    return ENAMETOOLONG;
  }
  unlink(named.data());
  const bool linked = linkat(AT_FDCWD, self.data(), AT_FDCWD, named.data(), AT_SYMLINK_FOLLOW) == 0;
  int error = close(fd) == 0 ? 0 : errno;
  if (!linked) {
    return noUnnamedFiles;  // no /proc: written again, through a named file
  }
  if (error == 0 && std::rename(named.data(), path) != 0) {
    error = errno;
  }
  if (error != 0) {
    unlink(named.data());
  }
  return error;
#else
  return noUnnamedFiles;
#endif
}

}  // namespace

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

bool pathUnder(std::span<char> path, const char* variable, const char* fallback, const char* folder, const char* file) {
  const char* base = std::getenv(variable);
  if (isAbsolute(base)) {
    return formatPath(path, base, "", folder, file);
  }
  const char* home = std::getenv("HOME");
  return isAbsolute(home) && formatPath(path, home, fallback, folder, file);
}

int replaceWhole(const char* path, std::string_view text) {
  makeFolders(path);
  const int error = replaceThroughUnnamedFile(path, text);
  return error == noUnnamedFiles ? replaceThroughNamedFile(path, text) : error;
}

int sizeOf(const char* path, std::size_t& size) {
  struct stat status {};
  if (stat(path, &status) != 0) {
    return errno;
  }
  size = static_cast<std::size_t>(status.st_size);
  return 0;
}

int readInto(const char* path, std::span<char> into, std::size_t& length) {
  // Not blocking: a pipe left at the path must not hang the game.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return errno;
  }
  length = 0;
  int error = 0;
  while (length < into.size()) {
    const ssize_t got = read(fd, into.data() + length, into.size() - length);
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
  return error;
}

}  // namespace playerfile
