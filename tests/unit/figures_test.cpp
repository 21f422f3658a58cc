// The text of the results figures: counts, the two-decimal millisecond form
// rounded from the shortest digits, the fallbacks, and the shared buffer.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "results/figures.h"
#include "state/game_state.h"

// Counts the heap requests of this program, so a test can show that formatting makes none.
namespace {
std::size_t allocationCount = 0;
}  // namespace

void* operator new(std::size_t size) {
  ++allocationCount;
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc{};
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t /*size*/) noexcept { std::free(p); }

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

class FiguresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game = GameState{};
    game.textBuffer.fill('x');  // shows where a text ends
  }
};

TEST_F(FiguresTest, CountsAreTheirDecimalDigits) {
  struct Case {
    std::uint64_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {150, "150"},
      {1000, "1000"},
      {4294967295U, "4294967295"},
      {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
  };
  for (const Case& c : cases) {
    const char* text = formatCount(c.value);
    EXPECT_STREQ(text, c.text) << c.value;
    EXPECT_EQ(text, game.textBuffer.data()) << c.value;
  }
}

TEST_F(FiguresTest, MillisecondExamplesAndEdges) {
  struct Case {
    double value;
    std::string text;
    bool fallback = false;
  };
  const std::vector<Case> cases = {
      {0.0, "0.00 ms"},
      {7.0, "7.00 ms"},
      {0.5, "0.50 ms"},
      {12.3, "12.30 ms"},
      {12.3456, "12.35 ms"},
      {16.666666666666668, "16.67 ms"},
      {0.0049, "0.00 ms"},
      {0.005, "0.01 ms"},
      {0.0149999, "0.01 ms"},
      // The shortest digits decide, not the exact binary value (which lies below
      // the 5 for each of these).
      {0.125, "0.13 ms"},
      {1.005, "1.01 ms"},
      {2.675, "2.68 ms"},
      // Only the third fraction digit counts: the 9s after a 4 are dropped first.
      {999.994999, "999.99 ms"},
      // Carries through the point and into a new leading digit.
      {0.995, "1.00 ms"},
      {9.995, "10.00 ms"},
      {99.995, "100.00 ms"},
      {19.999, "20.00 ms"},
      {std::numeric_limits<double>::denorm_min(), "0.00 ms"},
      {1e-300, "0.00 ms"},
      // The sign bit is kept, on zero and on what rounds to zero as well.
      {-0.0, "-0.00 ms"},
      {-0.001, "-0.00 ms"},
      {-12.3456, "-12.35 ms"},
      {-9.995, "-10.00 ms"},
      {nan, "nan ms"},
      {-nan, "-nan ms"},
      {inf, "inf ms"},
      {-inf, "-inf ms"},
      // Large values positionally, the shortest digits then zeros.
      {1e20, "1" + std::string(20, '0') + ".00 ms"},
      {1.2345678901234568e20, "123456789012345680000.00 ms"},
      {4503599627370495.5, "4503599627370495.50 ms"},
      // 255 characters: the longest text that fits with its zero byte.
      {1e248, "1" + std::string(248, '0') + ".00 ms"},
      {9.999999999999997e248, "9999999999999997" + std::string(233, '0') + ".00 ms"},
      {1e249, "0.00 ms", true},
      {-1e248, "0.00 ms", true},
      {std::numeric_limits<double>::max(), "0.00 ms", true},
      {-std::numeric_limits<double>::max(), "0.00 ms", true},
  };
  for (const Case& c : cases) {
    const char* text = formatMilliseconds(c.value);
    EXPECT_EQ(std::string(text), c.text) << c.value;
    if (c.fallback) {
      EXPECT_NE(text, game.textBuffer.data()) << c.value << ": the fallback is a fixed text";
    } else {
      EXPECT_EQ(text, game.textBuffer.data()) << c.value;
    }
  }
  ASSERT_EQ(std::strlen(formatMilliseconds(1e248)), 255U);
}

TEST_F(FiguresTest, EachTextStartsAtTheFirstByteAndEndsWithAZero) {
  formatMilliseconds(1234.5678);
  EXPECT_STREQ(game.textBuffer.data(), "1234.57 ms");
  // A shorter text overwrites from the start and closes with its own zero.
  formatCount(42);
  EXPECT_STREQ(game.textBuffer.data(), "42");
}

TEST_F(FiguresTest, AFailedFormattingLeavesTheBufferUsable) {
  EXPECT_STREQ(formatMilliseconds(1e300), "0.00 ms");
  const char* text = formatCount(42);
  EXPECT_EQ(text, game.textBuffer.data());
  EXPECT_STREQ(text, "42");
  EXPECT_STREQ(formatMilliseconds(-1e300), "0.00 ms");
  EXPECT_STREQ(formatMilliseconds(3.0), "3.00 ms");
}

TEST_F(FiguresTest, FormattingAllocatesNothing) {
  const std::size_t before = allocationCount;
  for (const double value : {0.0, -0.0, 12.3456, 9.995, 1e20, 1e248, 1e300, nan, -inf}) {
    formatMilliseconds(value);
  }
  for (const std::uint64_t value : {std::uint64_t{0}, std::uint64_t{150}, std::numeric_limits<std::uint64_t>::max()}) {
    formatCount(value);
  }
  EXPECT_EQ(allocationCount, before);
}

// The expected text by another route: the shortest digits are the fewest that
// printf needs for strtod to read the value back; the rounding is done on the
// value times 100 as a decimal integer string.
std::string referenceMilliseconds(double value) {
  std::string text = std::signbit(value) ? "-" : "";
  const double magnitude = std::fabs(value);
  if (std::isnan(magnitude)) {
    text += "nan";
  } else if (std::isinf(magnitude)) {
    text += "inf";
  } else {
    char scientific[64];
    for (int precision = 0; precision <= 16; ++precision) {
      std::snprintf(scientific, sizeof scientific, "%.*e", precision, magnitude);
      if (std::strtod(scientific, nullptr) == magnitude) {
        break;
      }
    }
    const char* e = std::strchr(scientific, 'e');
    std::string digits;
    for (const char* p = scientific; p != e; ++p) {
      if (*p != '.') {
        digits += *p;
      }
    }
    // The value is 0.digits x 10^(exponent + 1); times 100 its integer part has
    // exponent + 3 digits.
    const long wholeLength = std::strtol(e + 1, nullptr, 10) + 3;
    std::string hundredths;
    char next = '0';
    if (wholeLength >= 0) {
      hundredths = digits.substr(0, static_cast<std::size_t>(std::min<long>(wholeLength, long(digits.size()))));
      hundredths.resize(static_cast<std::size_t>(wholeLength), '0');
      if (wholeLength < long(digits.size())) {
        next = digits[static_cast<std::size_t>(wholeLength)];
      }
    }
    if (next >= '5') {
      std::size_t i = hundredths.size();
      while (i > 0 && hundredths[i - 1] == '9') {
        hundredths[--i] = '0';
      }
      if (i == 0) {
        hundredths.insert(hundredths.begin(), '1');
      } else {
        ++hundredths[i - 1];
      }
    }
    if (hundredths.size() < 3) {
      hundredths.insert(0, 3 - hundredths.size(), '0');
    }
    hundredths.insert(hundredths.size() - 2, ".");
    text += hundredths;
  }
  text += " ms";
  return text.size() + 1 <= textBufferSize ? text : "0.00 ms";
}

void expectMatchesReference(const std::vector<double>& values) {
  int failures = 0;
  for (const double value : values) {
    const std::string expected = referenceMilliseconds(value);
    const std::string actual = formatMilliseconds(value);
    if (actual != expected) {
      char exact[64];
      std::snprintf(exact, sizeof exact, "%a", value);
      ADD_FAILURE() << exact << ": got " << actual << ", expected " << expected;
      if (++failures == 10) {
        return;
      }
    }
  }
}

TEST_F(FiguresTest, AgreesWithTheReferenceOnRandomBitPatterns) {
  std::mt19937_64 random(20240607);
  std::vector<double> values(100000);
  for (double& value : values) {
    value = std::bit_cast<double>(random());
  }
  expectMatchesReference(values);
}

TEST_F(FiguresTest, AgreesWithTheReferenceOnRandomValuesUpTo1000) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> anywhere(0.0, 1000.0);
  std::uniform_int_distribution<int> thousandths(0, 1000000);
  std::vector<double> values;
  for (int i = 0; i < 100000; ++i) {
    values.push_back(anywhere(random));
    // Three decimals: the third fraction digit is always there to decide,
    // often a 5 whose double lies below it.
    values.push_back(thousandths(random) / 1000.0);
  }
  expectMatchesReference(values);
}

}  // namespace
