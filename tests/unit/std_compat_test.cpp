// The browser build's stand-ins for the standard library's scientific
// to_chars and fixed from_chars of a double (Emscripten's C++ library has
// neither), against the real ones here: the results screen's milliseconds are
// rounded from these digits, and a chart's times are read by the other, so
// the web must get exactly the desktop's.
#include "platform/std_compat.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A plain decimal's reading by the stand-in and by the standard library:
// the same error, and on success the same double to the bit.
void expectSameReading(const std::string& text) {
  double standard = -1.0;
  double web = -1.0;
  const char* const last = text.data() + text.size();
  const auto expected = std::from_chars(text.data(), last, standard, std::chars_format::fixed);
  const auto result = webcompat::plainDecimalFromChars(text.data(), last, web);
  ASSERT_EQ(result.ec, expected.ec) << text;
  EXPECT_EQ(result.ptr, expected.ptr) << text;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(web), std::bit_cast<std::uint64_t>(standard)) << text;
}

TEST(WebStdCompat, PlainDecimalsReadAsTheStandardLibrarysDo) {
  // Halfway cases, more digits than a double holds, the least and largest
  // doubles and beyond them both.
  for (const std::string& text :
       {std::string("0"), std::string("12"), std::string("12.5"), std::string("0.004375"),
        std::string("99.43294642857141"), std::string("9007199254740993"), std::string("0.1666666666666666574148081"),
        std::string("1.00000000000000011102230246251565404236316680908203125"), std::string("0.30000000000000004"),
        std::string("0.") + std::string(323, '0') + "5", std::string("0.") + std::string(400, '0') + "1",
        std::string("17976931348623157") + std::string(292, '0'), std::string("1") + std::string(400, '0'),
        std::string("0000012.50000")}) {
    expectSameReading(text);
  }
  // Times as a chart holds them, and doubles of every magnitude, in their
  // shortest fixed form and cut to fewer digits.
  std::mt19937_64 generator(16);
  std::uniform_real_distribution<double> seconds(0.0, 600.0);
  std::array<char, 400> text{};
  for (int i = 0; i < 20000; ++i) {
    for (const double value : {seconds(generator), std::fabs(std::bit_cast<double>(generator()))}) {
      if (!std::isfinite(value)) {
        continue;
      }
      const auto written = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
      ASSERT_EQ(written.ec, std::errc{});
      const std::string shortest(text.data(), written.ptr);
      expectSameReading(shortest);
      expectSameReading(shortest.substr(0, std::max<std::size_t>(1, shortest.size() / 2)));
    }
  }
}

}  // namespace
