// The text of the results figures, formatted into GameState's textBuffer from
// its first byte. Each text is valid only until the next formatting.
#pragma once

#include <cstdint>

// Decimal digits of value; never fails.
const char* formatCount(std::uint64_t value);

// Two decimals rounded from the shortest round-trip digits, then " ms";
// "0.00 ms" when the text does not fit the buffer.
const char* formatMilliseconds(double value);
