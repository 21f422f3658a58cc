// The songs folder on Windows: beside the plays kept, %APPDATA%\bramblebeat\songs.
#include <array>

#include "platform/records_place.h"
#include "platform/song_files.h"
#include "platform/windows/windows_player_file.h"

bool songsFolder(std::string& path) {
  std::array<char, maxRecordsPlaceLength> place{};
  if (!playerfile::pathUnderAppData(place, recordsFolderName, songsFolderName)) {
    return false;
  }
  path = place.data();
  return true;
}
