// A menu's entries as every menu draws them: the highlighted one in the
// highlight colour, leaning toward the pointer beside it. `offset` moves them
// down (the title's slide); 0 where they stay put.
#pragma once

#include <cstdint>

#include "title/text.h"

void drawMenuPointer(const PlacedText& highlighted, std::int16_t offset);
void drawMenuEntry(const PlacedText& entry, bool isHighlighted, std::int16_t offset);
