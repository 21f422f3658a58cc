// The songs folder's entries and a song's files on POSIX systems (the browser's
// file system too): stat() follows links and names a loop, and a file is
// opened without blocking and read only when fstat finds it regular.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/song_files.h"

namespace {

PathKind kindOf(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) {
    return PathKind::Folder;
  }
  return S_ISREG(status.st_mode) ? PathKind::RegularFile : PathKind::Other;
}

PathKind kindOfError(int error) {
  if (error == ELOOP) {
    return PathKind::LinkLoops;
  }
  return error == ENOENT || error == ENOTDIR ? PathKind::Missing : PathKind::Unreadable;
}

}  // namespace

std::string pathIn(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') {
    path += '/';
  }
  path += name;
  return path;
}

bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) {
    return false;
  }
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    entries.push_back(FolderEntry{std::string(name), pathKind(pathIn(folder, name))});
  }
  closedir(listing);
  return true;
}

PathKind pathKind(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    return kindOfError(errno);
  }
  return kindOf(status);
}

ReadResult readSongFile(const std::string& path, std::size_t limit, std::string& text) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return readResultOf(kindOfError(errno));
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return ReadResult::NotRegular;
  }
  // Room for the size fstat gives and a byte more, so that a file that grew
  // since is still caught past the limit: not a whole limit's worth for every chart.
  const auto size = static_cast<std::size_t>(std::max<off_t>(status.st_size, 0));
  text.resize(std::min(size, limit) + 1);
  std::size_t length = 0;
  ReadResult result = ReadResult::Read;
  while (length <= limit) {
    if (length == text.size()) {
      text.resize(std::min(text.size() * 2, limit + 1));
    }
    const ssize_t got = read(fd, text.data() + length, text.size() - length);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      result = ReadResult::Unreadable;
      break;
    }
    if (got == 0) {
      break;
    }
    length += static_cast<std::size_t>(got);
  }
  close(fd);
  text.resize(length);
  if (result == ReadResult::Read && length > limit) {
    return ReadResult::TooLarge;
  }
  return result;
}
