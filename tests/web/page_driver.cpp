// Starting either browser behind the one face the tests use.
#include "page_driver.h"

#include <cstdio>

#include "browser.h"
#include "firefox.h"

namespace web {

namespace {

std::vector<unsigned char> decodeBase64(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<unsigned char> out;
  out.reserve(text.size() * 3 / 4);
  unsigned buffer = 0;
  int bits = 0;
  // Each character adds 6 bits and a byte leaves as soon as 8 are there: four characters bring the
  // count to 6, 12, 10 and 8, giving three bytes. Older bits shifted off the top of `buffer` have
  // already been written out.
  for (const char c : text) {
    const auto value = alphabet.find(c);
    if (value == std::string::npos) continue;  // '=' padding
    buffer = (buffer << 6U) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<unsigned char>((buffer >> static_cast<unsigned>(bits)) & 0xFFU));
    }
  }
  return out;
}

}  // namespace

// The scratch file is overwritten by each call and stays on disk afterwards, so calls that overlap
// need different paths. The result is empty if the file can't be opened or is written short.
std::optional<e2e::RgbImage> imageFromBase64Png(const std::string& data, const std::filesystem::path& scratch) {
  const auto bytes = decodeBase64(data);
  {
    std::FILE* file = std::fopen(scratch.c_str(), "wb");
    if (file == nullptr) return std::nullopt;
    const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes the buffered bytes, so it has to come before loadPng opens the same path.
    std::fclose(file);
    if (!whole) return std::nullopt;
  }
  return e2e::loadPng(scratch);
}

const char* engineName(Engine engine) { return engine == Engine::Firefox ? "Firefox" : "Chromium"; }

std::unique_ptr<PageDriver> startBrowser(Engine engine, int width, int height, const e2e::PulseServer& audio,
                                         std::string& why,
                                         const std::vector<std::pair<std::string, std::string>>& environment) {
  if (engine == Engine::Firefox) return Firefox::start(width, height, audio, why, environment);
  return Browser::start(width, height, audio, why, environment);
}

}  // namespace web
