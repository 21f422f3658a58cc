// The capture files on POSIX systems. A draft is made with O_EXCL under a
// name of this process's own and given its capture's name by link(2), which
// fails when the new name exists, a link to nothing included, and never
// follows it; a file system without hard links gets renameat2's
// RENAME_NOREPLACE instead. A recording's file is opened with O_EXCL and
// O_NOFOLLOW.
#include "platform/capture_file.h"

#include "platform/posix/posix_player_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string_view>

namespace {

constexpr mode_t captureMode = 0666;  // as fopen makes a file: the umask decides
constexpr int newFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// Names tried for a draft before giving up: another draft of this process's
// number is left only by an earlier process that was killed while writing.
constexpr int draftAttempts = 100;

// Past a file-size limit (ulimit -f) the kernel sends SIGXFSZ, which ends the
// game unless it is ignored; ignored, the write fails with EFBIG and the
// capture is given up with a warning.
void failOversizedWritesInstead() {
  static const bool ignored = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  static_cast<void>(ignored);
}

// The name a file system without hard links is given by rename, which
// RENAME_NOREPLACE keeps from replacing anything.
int renameWithoutReplacing([[maybe_unused]] const char* from, [[maybe_unused]] const char* to, int linkError) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
    return 0;
  }
  return errno == EINVAL || errno == ENOSYS ? linkError : errno;
#else
  return linkError;
#endif
}

}  // namespace

int writeCaptureDraft(std::span<const unsigned char> bytes, CaptureDraft& draft) {
  failOversizedWritesInstead();
  int fd = -1;
  for (int attempt = 0; attempt < draftAttempts && fd < 0; ++attempt) {
    std::snprintf(draft.data(), draft.size(), "capture-%ld-%d.tmp", static_cast<long>(getpid()), attempt);
    fd = open(draft.data(), newFileFlags, captureMode);
    if (fd < 0 && errno != EEXIST) {
      return errno;
    }
  }
  if (fd < 0) {
    return EEXIST;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  int error = playerfile::writeWhole(fd, text) ? 0 : errno;
  if (close(fd) != 0 && error == 0) {
    error = errno;
  }
  if (error != 0) {
    unlink(draft.data());
  }
  return error;
}

int claimCaptureName(const CaptureDraft& draft, const char* name) {
  if (link(draft.data(), name) != 0) {
    const int error = errno;
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS) {
      return error;
    }
    return renameWithoutReplacing(draft.data(), name, error);
  }
  unlink(draft.data());
  return 0;
}

void discardCaptureDraft(const CaptureDraft& draft) { unlink(draft.data()); }

int openNewCaptureFile(const char* name, int& error) {
  failOversizedWritesInstead();
  const int fd = open(name, newFileFlags, captureMode);
  error = fd < 0 ? errno : 0;
  return fd;
}

void closeCaptureFile(int fd) { close(fd); }
