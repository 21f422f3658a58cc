// The songs folder in a browser: a folder of the page's file system that the
// page keeps in its IndexedDB (platform/web/web_library.js), filled by songs
// dropped onto the page.
#include "platform/song_files.h"

bool songsFolder(std::string& path) {
  path = "/bramblebeat/songs";
  return true;
}
