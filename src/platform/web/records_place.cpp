// The plays kept in a browser: their text under one key of the page's
// localStorage (platform/web/records_library.js), replaced whole by one
// setItem, so a page closed meanwhile keeps the old text or the new.
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/records_place.h"

// The page's side, in records_library.js.
extern "C" int bramblebeatRecordsLength(const char* key);
extern "C" int bramblebeatReadRecords(const char* key, char* buffer, int capacity);
extern "C" int bramblebeatStoreRecords(const char* key, const char* text, int length);

namespace {

constexpr const char* storageKey = "bramblebeat.plays";
constexpr int absent = -1;
constexpr int full = -3;

// The errno value for the page's answer, for the warning's strerror.
int errnoOf(int answer) {
  if (answer == absent) {
    return ENOENT;
  }
  return answer == full ? ENOSPC : EACCES;
}

}  // namespace

const char* const noRecordsPlaceWarning = "warning: no storage for the plays; ";

bool recordsPlace(RecordsPlace& place) {
  std::snprintf(place.data(), place.size(), "%s", "the page's localStorage");
  return true;
}

int readRecords(const RecordsPlace& /*place*/, std::string& text, std::size_t spare) {
  const int length = bramblebeatRecordsLength(storageKey);
  if (length < 0) {
    return errnoOf(length);
  }
  const auto size = static_cast<std::size_t>(length);
  if (size > maxRecordsSize) {
    return EFBIG;
  }
  text.reserve(size + 1 + spare);
  text.resize(size + 1);  // the zero stringToUTF8 ends with
  const int got = bramblebeatReadRecords(storageKey, text.data(), static_cast<int>(text.size()));
  if (got < 0) {
    return errnoOf(got);
  }
  text.resize(static_cast<std::size_t>(got));
  return 0;
}

int writeRecords(const RecordsPlace& /*place*/, std::string_view text) {
  const int answer = bramblebeatStoreRecords(storageKey, text.data(), static_cast<int>(text.size()));
  return answer == 0 ? 0 : errnoOf(answer);
}
