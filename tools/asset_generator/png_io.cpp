/*
 * Moves pictures between art::Raster and image files by way of raylib's Image. Writing lends
 * raylib a copy of the pixels, while reading converts the loaded image to 8-bit RGBA, copies it
 * out and frees it.
 */
#include "png_io.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include <raylib.h>

namespace png_io {

static_assert(sizeof(art::Rgba) == 4, "pixels are handed to raylib as packed RGBA");

void write(const art::Raster& raster, const std::string& path) {
  // Image::data is a non-const pointer, so it gets a copy. The vector owns that memory, which is
  // why UnloadImage is not called here.
  std::vector<art::Rgba> pixels = raster.pixels();
  Image image{};
  image.data = pixels.data();
  image.width = raster.width();
  image.height = raster.height();
  image.mipmaps = 1;
  image.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
  if (!ExportImage(image, path.c_str())) {
    throw std::runtime_error("could not write " + path);
  }
}

art::Raster read(const std::string& path) {
  Image image = LoadImage(path.c_str());
  if (image.data == nullptr) {
    throw std::runtime_error("could not read " + path);
  }
  // The loop below steps four bytes per pixel, whatever format was loaded.
  ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
  art::Raster raster(image.width, image.height);
  const auto* bytes = static_cast<const unsigned char*>(image.data);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const unsigned char* p =
          bytes +
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4U;
      raster.set(x, y, art::Rgba{p[0], p[1], p[2], p[3]});
    }
  }
  UnloadImage(image);
  return raster;
}

}  // namespace png_io
