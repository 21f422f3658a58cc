// The songs folder on Linux and other POSIX systems: beside the plays kept, in
// the XDG data folder.
#include <array>

#include "platform/posix/posix_player_file.h"
#include "platform/records_place.h"
#include "platform/song_files.h"

bool songsFolder(std::string& path) {
  std::array<char, maxRecordsPlaceLength> place{};
  if (!playerfile::pathUnder(place, "XDG_DATA_HOME", "/.local/share", recordsFolderName, songsFolderName)) {
    return false;
  }
  path = place.data();
  return true;
}
