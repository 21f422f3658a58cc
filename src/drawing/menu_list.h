// A menu's entries as every menu draws them: the highlighted one in the
// highlight colour, leaning toward the pointer beside it. `offset` moves them
// down (the title's slide); 0 where they stay put.
#pragma once

#include <raylib.h>

#include <cstdint>
#include <optional>
#include <span>

#include "drawing/text.h"

void drawMenuPointer(const PlacedText& highlighted, std::int16_t offset);
void drawMenuEntry(const PlacedText& entry, bool isHighlighted, std::int16_t offset);

// The band of the canvas a finger chooses an entry by: the whole width, and
// `rowHeight` rows centred on the entry's letters (a whole canvas pixel is a
// small target on a phone).
Rectangle entryRow(const PlacedText& entry, int rowHeight, std::int16_t offset);
// The entry whose row a touch went down in this frame, if any.
std::optional<std::uint8_t> touchedEntry(std::span<const PlacedText> entries, int rowHeight, std::int16_t offset);
