// Writes asset/spritesheet.png, the icons cut from it (asset/icons/) and
// asset/song.ogg. Everything is drawn and synthesised here from fixed numbers,
// so two runs give the same files.
//
//   asset_generator [--sheet-only | --song-only] [OUTPUT_DIRECTORY]
//
// The output directory defaults to "asset" under the working directory;
// --sheet-only writes the sheet and its icons.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include <raylib.h>

#include "icons.h"
#include "ogg_writer.h"
#include "png_io.h"
#include "sheet.h"
#include "song.h"

namespace {

void writeIcons(const art::Raster& sheet, const std::filesystem::path& directory) {
  std::filesystem::create_directories(directory);
  for (const icons::Icon& icon : icons::build(sheet)) {
    const std::string path = (directory / icons::fileName(icon.size)).string();
    png_io::write(icon.picture, path);
    std::printf("wrote %s\n", path.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool makeSheet = true;
  bool makeSong = true;
  std::filesystem::path directory = "asset";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--sheet-only") {
      makeSong = false;
    } else if (arg == "--song-only") {
      makeSheet = false;
    } else if (!arg.empty() && arg.front() == '-') {
      std::fprintf(stderr, "usage: asset_generator [--sheet-only | --song-only] [OUTPUT_DIRECTORY]\n");
      return 2;
    } else {
      directory = arg;
    }
  }
  SetTraceLogLevel(LOG_WARNING);
  try {
    std::filesystem::create_directories(directory);
    if (makeSheet) {
      const art::Raster sheet = sheet_art::buildSheet();
      const std::string path = (directory / "spritesheet.png").string();
      png_io::write(sheet, path);
      std::printf("wrote %s\n", path.c_str());
      writeIcons(sheet, directory / "icons");
    }
    if (makeSong) {
      const std::string path = (directory / "song.ogg").string();
      ogg_writer::write(song::render(), path);
      std::printf("wrote %s\n", path.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "asset_generator: %s\n", e.what());
    return 1;
  }
  return 0;
}
