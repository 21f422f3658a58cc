// The plays kept on Windows: %APPDATA%\bramblebeat\plays.tsv,
// replaced whole through a new file beside it (platform/windows/windows_player_file.h).
#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "platform/records_place.h"
#include "platform/windows/windows_player_file.h"

const char* const noRecordsPlaceWarning = "warning: no folder for the plays: APPDATA is not an absolute path; ";

bool recordsPlace(RecordsPlace& place) {
  return playerfile::pathUnderAppData(place, recordsFolderName, recordsFileName);
}

int readRecords(const RecordsPlace& place, std::string& text, std::size_t spare) {
  std::size_t size = 0;
  const int error = playerfile::sizeOf(place.data(), size);
  if (error != 0) {
    return error;
  }
  if (size > maxRecordsSize) {
    return EFBIG;
  }
  // A byte more than the size: a file that grew since shows, and is read again.
  text.reserve(size + 1 + spare);
  text.resize(size + 1);
  for (;;) {
    std::size_t length = 0;
    const int readError = playerfile::readInto(place.data(), text, length);
    if (readError != 0) {
      return readError;
    }
    if (length < text.size()) {
      text.resize(length);
      return 0;
    }
    if (text.size() > maxRecordsSize) {
      return EFBIG;
    }
    text.resize(std::min(text.size() * 2, maxRecordsSize + 1));
  }
}

int writeRecords(const RecordsPlace& place, std::string_view text) {
  return playerfile::replaceWhole(place.data(), text);
}
