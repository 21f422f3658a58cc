// RGB pictures, PNG files through raylib, and block checks.
#include "harness/image.h"

#include <raylib.h>

#include <algorithm>
#include <cstring>

namespace e2e {

std::string describe(Rgb colour) {
  return "(" + std::to_string(colour.r) + ", " + std::to_string(colour.g) + ", " + std::to_string(colour.b) + ")";
}

namespace {

// raylib logs every file it writes; only its warnings matter here.
void quietRaylib() {
  // A function-local static is initialised once, so the log level is set on the first call and
  // later calls cost next to nothing.
  static const bool once = [] {
    SetTraceLogLevel(LOG_WARNING);
    return true;
  }();
  (void)once;
}

}  // namespace

// The pixels are packed row by row, three bytes each with no padding, which is the layout the
// raylib format named below expects.
bool savePng(const RgbImage& image, const std::filesystem::path& path) {
  quietRaylib();
  std::vector<unsigned char> bytes;
  bytes.reserve(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) * 3);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const Rgb c = image.at(x, y);
      bytes.insert(bytes.end(), {c.r, c.g, c.b});
    }
  }
  Image raw{};
  // `raw` only borrows the vector's memory. It must not be passed to UnloadImage, which would free
  // it, and `bytes` has to outlive the export.
  raw.data = bytes.data();
  raw.width = image.width();
  raw.height = image.height();
  raw.mipmaps = 1;
  raw.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8;
  return ExportImage(raw, path.c_str());
}

std::optional<RgbImage> loadPng(const std::filesystem::path& path) {
  quietRaylib();
  Image loaded = LoadImage(path.c_str());
  if (loaded.data == nullptr) return std::nullopt;
  // A PNG may be stored as grey or with alpha; converting it to three bytes a pixel first is what
  // makes the offsets below right.
  ImageFormat(&loaded, PIXELFORMAT_UNCOMPRESSED_R8G8B8);
  RgbImage image(loaded.width, loaded.height);
  const auto* bytes = static_cast<const unsigned char*>(loaded.data);
  for (int y = 0; y < loaded.height; ++y) {
    for (int x = 0; x < loaded.width; ++x) {
      // In a picture 320 wide, pixel (2, 1) starts at byte 3 * (1 * 320 + 2) = 966.
      const unsigned char* p = bytes + 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(loaded.width) +
                                            static_cast<std::size_t>(x));
      image.set(x, y, {p[0], p[1], p[2]});
    }
  }
  // raylib allocated these pixels, so they are released here, after the loop has copied them all.
  UnloadImage(loaded);
  return image;
}

// The area must lie within the image, as nothing is clipped here. An empty area has no odd pixel
// and gives nothing, the same as a match.
std::optional<std::string> findPixelNot(const RgbImage& image, const Rect& area, Rgb colour) {
  long count = 0;
  std::string first;
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) {
      const Rgb c = image.at(x, y);
      if (c == colour) continue;
      if (count++ == 0) first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + describe(c);
    }
  }
  if (count == 0) return std::nullopt;
  return first + "; " + std::to_string(count) + " pixels differ from " + describe(colour);
}

std::optional<std::string> findNonUniformBlock(const RgbImage& image, const Rect& area, int scale) {
  // The test for a positive scale comes first so that the remainders never divide by zero.
  if (scale <= 0 || area.width % scale != 0 || area.height % scale != 0) {
    return "the area " + std::to_string(area.width) + " x " + std::to_string(area.height) +
           " is not made of whole blocks of " + std::to_string(scale);
  }
  long count = 0;
  std::string first;
  for (int by = 0; by < area.height / scale; ++by) {
    for (int bx = 0; bx < area.width / scale; ++bx) {
      const int x0 = area.x + bx * scale;
      const int y0 = area.y + by * scale;
      const Rgb corner = image.at(x0, y0);
      // Each block is held against its own top left pixel, so neighbouring blocks may differ
      // freely. If that corner is the odd one out, the message names the first pixel that differs
      // from it.
      const auto odd = findPixelNot(image, {x0, y0, scale, scale}, corner);
      if (!odd) continue;
      if (count++ == 0) {
        first = "block (" + std::to_string(bx) + ", " + std::to_string(by) + ") at (" + std::to_string(x0) + ", " +
                std::to_string(y0) + ") starts " + describe(corner) + " but " + *odd;
      }
    }
  }
  if (count == 0) return std::nullopt;
  return first + "; " + std::to_string(count) + " blocks are not uniform";
}

RgbImage shrinkBlocks(const RgbImage& image, const Rect& area, int scale) {
  RgbImage out(area.width / scale, area.height / scale);
  for (int y = 0; y < out.height(); ++y) {
    for (int x = 0; x < out.width(); ++x) out.set(x, y, image.at(area.x + x * scale, area.y + y * scale));
  }
  return out;
}

long countPixels(const RgbImage& image, Rgb colour) {
  long count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += image.at(x, y) == colour ? 1 : 0;
  }
  return count;
}

// Colours come in the order first met, row by row. Both loops stop at `limit`, which also keeps
// the linear search short, so a result of exactly that size means there are at least that many
// colours.
std::vector<Rgb> distinctColours(const RgbImage& image, std::size_t limit) {
  std::vector<Rgb> colours;
  for (int y = 0; y < image.height() && colours.size() < limit; ++y) {
    for (int x = 0; x < image.width() && colours.size() < limit; ++x) {
      const Rgb c = image.at(x, y);
      if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
    }
  }
  return colours;
}

}  // namespace e2e
