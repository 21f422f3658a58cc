// The files a player owns on POSIX systems: their place, reading, and the
// replacement through a new file beside the old one.
#include "platform/posix/posix_player_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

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

// What replaceThroughUnnamedFile gives when the system or the file system
// makes no unnamed files: the caller makes a named one instead.
constexpr int noUnnamedFiles = -1;
// As many links as Linux follows in one path before it gives up (ELOOP).
constexpr int maxLinksFollowed = 40;
constexpr std::string_view newFileEnd = ".new";

// The name the new file has beside `target` once it is named: the process's
// own, "<target>.<pid>.new", so that a leftover can be told from the new file
// of a game running at the same time.
int newFileName(const char* target, Path& name) {
  const int length = std::snprintf(name.data(), name.size(), "%s.%ld%.*s", target, static_cast<long>(getpid()),
                                   static_cast<int>(newFileEnd.size()), newFileEnd.data());
  return length >= 0 && static_cast<std::size_t>(length) < name.size() ? 0 : ENAMETOOLONG;
}

// The file `path` names once the links at its end are followed (a dotfiles
// manager's link to a file elsewhere): the new file is written beside that
// one and renamed over it, so the link stays a link and what it names is
// updated. A link to nothing names the file to make.
int followLinks(const char* path, Path& target) {
  if (std::snprintf(target.data(), target.size(), "%s", path) >= static_cast<int>(target.size())) {
    return ENAMETOOLONG;
  }
  for (int followed = 0; followed < maxLinksFollowed; ++followed) {
    struct stat status {};
    if (lstat(target.data(), &status) != 0) {
      return errno == ENOENT ? 0 : errno;
    }
    if (!S_ISLNK(status.st_mode)) {
      return 0;
    }
    Path link{};
    const ssize_t length = readlink(target.data(), link.data(), link.size() - 1);
    if (length < 0) {
      return errno;
    }
    if (static_cast<std::size_t>(length) >= link.size() - 1) {
      return ENAMETOOLONG;
    }
    if (link[0] == '/') {
      target = link;
      continue;
    }
    // Relative to the link's own folder.
    char* const slash = std::strrchr(target.data(), '/');
    const std::size_t folderLength = slash == nullptr ? 0 : static_cast<std::size_t>(slash - target.data()) + 1;
    if (folderLength + static_cast<std::size_t>(length) >= target.size()) {
      return ENAMETOOLONG;
    }
    std::memcpy(target.data() + folderLength, link.data(), static_cast<std::size_t>(length) + 1);
  }
  return ELOOP;
}

// Whether the process named in a new file's name is gone, or is this one (an
// earlier process of the same number, whose file was never renamed): such a
// file is a leftover of a writer killed before its rename.
bool writerGone(std::string_view pidText) {
  long pid = 0;
  const auto [end, error] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
  if (error != std::errc{} || end != pidText.data() + pidText.size() || pid <= 0) {
    return false;  // not a name this game gives
  }
  return pid == static_cast<long>(getpid()) || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
}

// Removes the new files killed writers left beside `target`; one of a game
// still running may be renamed any moment and stays.
void removeLeftovers(const char* target) {
  const std::string_view path = target;
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    return;
  }
  Path folder{};
  std::snprintf(folder.data(), folder.size(), "%.*s", static_cast<int>(slash + 1), path.data());
  const std::string_view name = path.substr(slash + 1);
  DIR* const entries = opendir(folder.data());
  if (entries == nullptr) {
    return;
  }
  while (const dirent* entry = readdir(entries)) {
    std::string_view other = entry->d_name;
    if (other.size() <= name.size() + 1 + newFileEnd.size() || !other.starts_with(name) || other[name.size()] != '.' ||
        !other.ends_with(newFileEnd)) {
      continue;
    }
    other.remove_prefix(name.size() + 1);
    other.remove_suffix(newFileEnd.size());
    if (writerGone(other)) {
      unlinkat(dirfd(entries), entry->d_name, 0);
    }
  }
  closedir(entries);
}

// The new file's mode: the old file's, so that one the player opened to
// others (0644) stays so; a first file gets the creation mode.
void keepMode(int fd, const struct stat* old) {
  if (old != nullptr) {
    fchmod(fd, old->st_mode & 0777U);
  }
}

// The new file made with its name from the start, where the system makes no
// unnamed ones: a writer killed before its rename leaves it behind, for the
// next writer to remove.
int replaceThroughNamedFile(const char* target, std::string_view text, const struct stat* old) {
  Path temporary{};
  if (newFileName(target, temporary) != 0) {
    return ENAMETOOLONG;
  }
  unlink(temporary.data());
  const int fd = open(temporary.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    return errno;
  }
  keepMode(fd, old);
  int error = writeWhole(fd, text) && fsync(fd) == 0 ? 0 : errno;
  if (close(fd) != 0 && error == 0) {
    error = errno;
  }
  if (error == 0 && std::rename(temporary.data(), target) != 0) {
    error = errno;
  }
  if (error != 0) {
    unlink(temporary.data());
  }
  return error;
}

// The new file made without a name (Linux's O_TMPFILE), named only once it is
// written and flushed, and renamed over the old one straight after: a writer
// killed while it writes leaves nothing behind. Naming it goes through
// /proc/self/fd, as linkat asks of a program without privileges.
int replaceThroughUnnamedFile([[maybe_unused]] const char* target, [[maybe_unused]] std::string_view text,
                              [[maybe_unused]] const struct stat* old) {
#ifdef O_TMPFILE
  Path folder{};
  const int length = std::snprintf(folder.data(), folder.size(), "%s", target);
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
  keepMode(fd, old);
  if (!writeWhole(fd, text) || fsync(fd) != 0) {
    const int error = errno;
    close(fd);
    return error;  // the unnamed file goes with its descriptor
  }
  Path named{};
  Path self{};
  if (newFileName(target, named) != 0) {
    close(fd);
    return ENAMETOOLONG;
  }
  std::snprintf(self.data(), self.size(), "/proc/self/fd/%d", fd);
  unlink(named.data());  // an earlier process's of this number, were it left
  const bool linked = linkat(AT_FDCWD, self.data(), AT_FDCWD, named.data(), AT_SYMLINK_FOLLOW) == 0;
  int error = close(fd) == 0 ? 0 : errno;
  if (!linked) {
    return noUnnamedFiles;  // no /proc: written again, through a named file
  }
  if (error == 0 && std::rename(named.data(), target) != 0) {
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
    if (formatPath(path, base, "", folder, file)) {
      return true;
    }
    std::fprintf(stderr, "warning: %s is too long for a path (%zu bytes); it is taken as unset, and HOME is used\n",
                 variable, std::strlen(base));
  }
  const char* home = std::getenv("HOME");
  if (!isAbsolute(home)) {
    return false;
  }
  if (formatPath(path, home, fallback, folder, file)) {
    return true;
  }
  std::fprintf(stderr, "warning: HOME is too long for a path (%zu bytes); it is taken as unset\n", std::strlen(home));
  return false;
}

int replaceWhole(const char* path, std::string_view text) {
  makeFolders(path);
  Path target{};
  if (const int error = followLinks(path, target); error != 0) {
    return error;
  }
  struct stat status {};
  const bool exists = stat(target.data(), &status) == 0;
  if (exists && S_ISREG(status.st_mode)) {
    // A file the player made read-only is theirs to keep as it is, though
    // its folder would let it be replaced; root, whom access() lets write
    // anything, sees it by the file's mode.
    if ((status.st_mode & 0222U) == 0) {
      return EACCES;
    }
    if (access(target.data(), W_OK) != 0) {
      return errno;
    }
  }
  removeLeftovers(target.data());
  const struct stat* old = exists && S_ISREG(status.st_mode) ? &status : nullptr;
  const int error = replaceThroughUnnamedFile(target.data(), text, old);
  return error == noUnnamedFiles ? replaceThroughNamedFile(target.data(), text, old) : error;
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

}  // namespace playerfile
