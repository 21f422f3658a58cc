// A chart's note: what the play, the records and every chart share.
#pragma once

#include <cstdint>

struct Note {
  double time;        // song time at which the note is to be hit, in seconds
  std::uint8_t lane;  // 0: the Lane0 action (Z, left mouse button), 1: Lane1 (X, right mouse button)
};
