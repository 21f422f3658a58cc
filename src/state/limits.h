// The sizes of the record's fixed arrays, in one place: every array that lives
// across frames has a capacity here and a count beside it in GameState.
#pragma once

#include <cstddef>

inline constexpr std::size_t activeNoteCapacity = 64;  // notes on screen at once
inline constexpr std::size_t textBufferSize = 256;     // the one formatted text
// Graded presses a play can have: one per chart note (state/chart.h's chartNoteCount).
inline constexpr std::size_t pressErrorCapacity = 150;
// The most notes a chart may hold.
inline constexpr std::size_t maxChartNotes = 10000;
// Taps a calibration asks for, and the most it judges.
inline constexpr std::size_t calibrationTapCount = 20;
// raylib's limits: the pads it numbers and the touches it reports at once.
inline constexpr int maxPads = 4;
inline constexpr std::size_t maxTouches = 10;
