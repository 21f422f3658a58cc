// The songs folder in a browser: a folder of the page's file system that the
// page keeps in its IndexedDB and fills with the songs dropped onto it
// (platform/web/songs_library.js, which names it).
#include <array>
#include <cstddef>
#include <string>

#include "platform/song_files.h"

// The page's side, in songs_library.js.
extern "C" void bramblebeatSongsFolder(char* buffer, int capacity);

namespace {

constexpr std::size_t pathCapacity = 64;

}  // namespace

bool songsFolder(std::string& path) {
  std::array<char, pathCapacity> buffer{};
  bramblebeatSongsFolder(buffer.data(), static_cast<int>(buffer.size()));
  path = buffer.data();
  return true;
}
