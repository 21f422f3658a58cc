// Reading and writing the sheet through raylib's image functions (no window needed).
#pragma once

#include <string>

#include "raster.h"

namespace png_io {

// Throws std::runtime_error when the file cannot be written or read.
void write(const art::Raster& raster, const std::string& path);
art::Raster read(const std::string& path);

}  // namespace png_io
