// The chart's heap copy, which the play reads by index: built at start-up from
// the table in songs/built_in_chart.h, the game's one heap request and its one failure.
#pragma once

#include <cstddef>
#include <cstdint>

enum class GameError : std::uint8_t { None, OutOfMemory };

// The name written after "error: " when start-up fails.
const char* errorName(GameError error);

// The chart's storage is the game's one heap request; tests swap the allocator
// to make it fail.
using ChartAllocator = void* (*)(std::size_t count, std::size_t size);
extern ChartAllocator chartAllocator;

[[nodiscard]] GameError buildChart();
void releaseChart();
