// The results figures as text: counts in decimal and the mean timing error with
// two decimals. Both write into textBuffer and allocate nothing.
#include "results/figures.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>

#include "platform/std_compat.h"
#include "state/game_state.h"

namespace {

constexpr const char* countFallback = "0";
constexpr const char* millisecondsFallback = "0.00 ms";
constexpr std::string_view unitSuffix = " ms";

constexpr int fractionDigits = 2;
constexpr char firstRoundingUpDigit = '5';

// "-d.dddddddddddddddde-ddd" is the longest scientific form of a double.
constexpr std::size_t scientificCapacity = 32;
constexpr std::size_t maxShortestDigits = 17;

// Appends to textBuffer from its first byte, keeping room for the closing zero
// byte. What does not fit is dropped and the text is marked as failed.
class TextWriter {
 public:
  void put(char c) {
    if (length_ + 1 < game.textBuffer.size()) {
      game.textBuffer[length_++] = c;
    } else {
      fits_ = false;
    }
  }

  void append(std::string_view text) {
    for (const char c : text) {
      put(c);
    }
  }

  // Closes the text with its zero byte; false when part of it did not fit.
  [[nodiscard]] bool finish() const {
    if (fits_) {
      game.textBuffer[length_] = '\0';
    }
    return fits_;
  }

 private:
  std::size_t length_ = 0;
  bool fits_ = true;
};

// The shortest digits that read back as the same double; the first stands at
// 10^exponent.
struct ShortestDigits {
  std::array<char, maxShortestDigits> digits{};
  int count = 0;
  int exponent = 0;

  // The digit at 10^position, '0' beyond either end of the string.
  [[nodiscard]] char at(int position) const {
    const int index = exponent - position;
    return index >= 0 && index < count ? digits[static_cast<std::size_t>(index)] : '0';
  }
};

// magnitude is finite and not negative. to_chars without a precision gives the
// shortest round-trip digits; the scientific form keeps them apart from the
// exponent ("d.ddde+XX").
ShortestDigits shortestDigits(double magnitude) {
  std::array<char, scientificCapacity> text{};
  const char* const end =
      std::to_chars(text.data(), text.data() + text.size(), magnitude, std::chars_format::scientific).ptr;
  ShortestDigits result;
  const char* p = text.data();
  for (; p != end && *p != 'e'; ++p) {
    if (*p != '.') {
      result.digits[static_cast<std::size_t>(result.count++)] = *p;
    }
  }
  ++p;  // past 'e'
  const bool negativeExponent = *p == '-';
  ++p;  // past the exponent's sign, which to_chars always writes
  int exponent = 0;
  std::from_chars(p, end, exponent);
  result.exponent = negativeExponent ? -exponent : exponent;
  return result;
}

// The magnitude rounded to two decimals from its shortest digits, positionally.
// Only the third fraction digit decides, and a 5 rounds up, so 0.125 gives 0.13
// although the double lies just below 0.125.
void writeTwoDecimals(TextWriter& out, double magnitude) {
  const ShortestDigits shortest = shortestDigits(magnitude);
  const int top = std::max(shortest.exponent, 0);
  constexpr int last = -fractionDigits;
  const bool roundUp = shortest.at(last - 1) >= firstRoundingUpDigit;

  // Rounding up adds one at the lowest kept digit that is not a 9; the 9s below
  // it turn to 0. With no such digit the carry makes a new leading 1.
  int carryPosition = last;
  while (roundUp && carryPosition <= top && shortest.at(carryPosition) == '9') {
    ++carryPosition;
  }
  if (roundUp && carryPosition > top) {
    out.put('1');
  }
  for (int position = top; position >= last; --position) {
    if (position == -1) {
      out.put('.');
    }
    char digit = shortest.at(position);
    if (roundUp && position < carryPosition) {
      digit = '0';
    } else if (roundUp && position == carryPosition) {
      ++digit;
    }
    out.put(digit);
  }
}

}  // namespace

const char* formatCount(std::uint64_t value) {
  // 18446744073709551615, the largest 64-bit value, has 20 digits: it always fits.
  std::array<char, std::numeric_limits<std::uint64_t>::digits10 + 1> digits{};
  const char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  TextWriter out;
  out.append(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
  return out.finish() ? game.textBuffer.data() : countFallback;
}

const char* formatMilliseconds(double value) {
  TextWriter out;
  if (std::signbit(value)) {
    out.put('-');
  }
  const double magnitude = std::fabs(value);
  if (std::isnan(magnitude)) {
    out.append("nan");
  } else if (std::isinf(magnitude)) {
    out.append("inf");
  } else {
    writeTwoDecimals(out, magnitude);
  }
  out.append(unitSuffix);
  return out.finish() ? game.textBuffer.data() : millisecondsFallback;
}
