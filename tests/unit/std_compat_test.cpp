// The browser build's stand-in for the standard library's scientific
// to_chars of a double (Emscripten's C++ library has none), against the real
// one here: the results screen's milliseconds are rounded from these digits,
// so the web must get exactly the desktop's.
#include "platform/std_compat.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace {

std::string standardDigits(double value) {
  std::array<char, webcompat::scientificCapacity> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific);
  return {text.data(), result.ptr};
}

std::string webDigits(double value) {
  std::array<char, webcompat::scientificCapacity> text{};
  const auto result = webcompat::shortestScientific(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(result.ec, std::errc{});
  return {text.data(), result.ptr};
}

TEST(WebStdCompat, ShortestScientificDigitsAreTheStandardLibrarys) {
  // Halves and near-halves of the two-decimal rounding, the ends of the range,
  // and the longest forms.
  for (const double value :
       {0.0, 0.125, 0.005, 0.015, 1.005, 9.995, 16.665, 0.1, 1.0 / 3.0, 2.0 / 3.0, 100.0, 1e23, 8.41e21, 5e-324,
        2.2250738585072014e-308, 1.7976931348623157e308, 123456789012345680.0, 0.30000000000000004}) {
    EXPECT_EQ(webDigits(value), standardDigits(value)) << value;
  }
  // Mean errors as a play gives them, and doubles of every magnitude.
  std::mt19937_64 generator(15);
  std::uniform_real_distribution<double> milliseconds(0.0, 200.0);
  for (int i = 0; i < 20000; ++i) {
    const double typical = milliseconds(generator);
    EXPECT_EQ(webDigits(typical), standardDigits(typical)) << typical;
    const double any = std::fabs(std::bit_cast<double>(generator()));
    if (std::isfinite(any)) {
      EXPECT_EQ(webDigits(any), standardDigits(any)) << any;
    }
  }
}

TEST(WebStdCompat, ReportsATooSmallBuffer) {
  std::array<char, 4> text{};
  EXPECT_EQ(webcompat::shortestScientific(text.data(), text.data() + text.size(), 0.125).ec,
            std::errc::value_too_large);
}

}  // namespace
