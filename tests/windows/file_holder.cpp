// A Windows program the settings tests run under Wine beside the game: it
// holds a file open as a virus scanner or the search indexer does for a
// moment, sharing it for reading only (so the game can read it again before
// its save) but not for its replacement, while the game replaces that file.
//
//   file_holder.exe FILE MILLISECONDS    or    file_holder.exe FILE until-gone
//
// Opens FILE, says "holding" and waits for a new file beside it
// ("FILE.*.tmp": the game's replacement on its way, refused while FILE is
// held). From the moment that shows it holds on MILLISECONDS more, or until
// the new file is gone, then closes FILE, watching the new file all the
// while. It reports, in milliseconds from the new file's showing, when it let
// go and the first moment the new file was no longer there:
//   holding
//   new file seen
//   released at 100.2
//   new file gone at 151.7
// Ends with status 0, or 1 with the reason on standard error.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr DWORD pollMs = 1;
// Far longer than a test waits between its "holding" and the game's replacement.
constexpr double waitForNewFileMs = 30000;
constexpr double waitForGoneMs = 10000;

double nowMs() {
  LARGE_INTEGER count{};
  LARGE_INTEGER frequency{};
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

bool newFileThere(const std::wstring& pattern) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return false;
  }
  FindClose(search);
  return true;
}

// Polls until the new file shows, or `limitMs` has passed.
bool waitForNewFile(const std::wstring& pattern, double limitMs) {
  const double from = nowMs();
  while (!newFileThere(pattern)) {
    if (nowMs() - from > limitMs) {
      return false;
    }
    Sleep(pollMs);
  }
  return true;
}

void say(const char* line) {
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void sayAt(const char* what, double ms) {
  std::printf("%s at %.1f\n", what, ms);
  std::fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: file_holder.exe FILE MILLISECONDS|until-gone\n", stderr);
    return 1;
  }
  const std::wstring file = argv[1];
  const bool untilGone = std::wcscmp(argv[2], L"until-gone") == 0;
  const double holdMs = untilGone ? 0 : std::wcstod(argv[2], nullptr);
  const std::wstring pattern = file + L".*.tmp";

  HANDLE held =
      CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open the file to hold (Windows error %lu)\n", GetLastError());
    return 1;
  }
  say("holding");
  if (!waitForNewFile(pattern, waitForNewFileMs)) {
    CloseHandle(held);
    std::fputs("no new file showed beside the file held\n", stderr);
    return 1;
  }
  const double seen = nowMs();
  say("new file seen");
  // Watched while held too: a replacement that went through while the file
  // was held shows as gone before it was let go.
  double gone = -1;
  const auto watch = [&] {
    if (gone < 0 && !newFileThere(pattern)) {
      gone = nowMs() - seen;
    }
  };
  while (untilGone ? gone < 0 && nowMs() - seen < waitForGoneMs : nowMs() - seen < holdMs) {
    watch();
    Sleep(pollMs);
  }
  CloseHandle(held);
  sayAt("released", nowMs() - seen);
  while (gone < 0 && nowMs() - seen < waitForGoneMs) {
    watch();
    Sleep(pollMs);
  }
  if (gone < 0) {
    std::fputs("the new file stayed\n", stderr);
    return 1;
  }
  sayAt("new file gone", gone);
  return 0;
}
