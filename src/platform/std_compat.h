// What the browser build's C++ library lacks (Emscripten 3.1.6 ships libc++
// 13) and the game uses: std::bit_cast, which the compiler's builtin does
// exactly; std::to_chars for a double in scientific form, the shortest
// digits that read back as the same double, which the results figures are
// rounded from; and std::from_chars for a double in fixed form, the nearest
// double to a chart's time. The files that use any include this; the stand-ins
// for the missing ones are in namespace std only where the library has none, so
// on the desktop and Windows it adds nothing.
#pragma once

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <type_traits>
#include <version>

namespace webcompat {

// The longest "%.16e" text of a double, "-d.dddddddddddddddde-ddd", with its zero byte.
inline constexpr std::size_t scientificCapacity = 32;
// Seventeen significant digits always read back as the same double.
inline constexpr int maxFractionDigits = 16;

// to_chars(first, last, value, chars_format::scientific) for a finite value:
// the fewest significant digits, correctly rounded, that read back as value,
// written as printf's "%e" writes them ("1.5e+01", "1e-03").
inline std::to_chars_result shortestScientific(char* first, char* last, double value) {
  std::array<char, scientificCapacity> text{};
  int length = 0;
  for (int precision = 0; precision <= maxFractionDigits; ++precision) {
    length = std::snprintf(text.data(), text.size(), "%.*e", precision, value);
    if (std::strtod(text.data(), nullptr) == value) {
      break;
    }
  }
  if (length < 0 || length > last - first) {
    return {last, std::errc::value_too_large};
  }
  return {std::copy_n(text.data(), length, first), std::errc{}};
}

// from_chars(first, last, value, chars_format::fixed) for a plain decimal
// ("12.5", "0.004375"; the caller has checked the form): the nearest double,
// by strtod on a copy (the page's C library reads in the "C" locale only).
// Beyond the largest double, or below the least but not zero, gives
// result_out_of_range and leaves `value` as it was, as the standard one does.
inline std::from_chars_result plainDecimalFromChars(const char* first, const char* last, double& value) {
  const std::string text(first, last);
  char* end = nullptr;
  errno = 0;
  const double read = std::strtod(text.c_str(), &end);
  const char* const stop = first + (end - text.c_str());
  if (std::isinf(read) || (errno == ERANGE && read == 0.0)) {
    return {stop, std::errc::result_out_of_range};
  }
  value = read;
  return {stop, std::errc{}};
}

}  // namespace webcompat

namespace std {

#ifndef __cpp_lib_bit_cast
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>) constexpr To
    bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
#endif

#ifndef __cpp_lib_to_chars
// Only the scientific form is asked for.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format) {
  if (format != chars_format::scientific) {
    return {last, errc::invalid_argument};
  }
  return webcompat::shortestScientific(first, last, value);
}

// Only the fixed form is asked for.
inline from_chars_result from_chars(const char* first, const char* last, double& value, chars_format format) {
  if (format != chars_format::fixed) {
    return {first, errc::invalid_argument};
  }
  return webcompat::plainDecimalFromChars(first, last, value);
}
#endif

}  // namespace std
