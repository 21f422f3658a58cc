// Drawing the play: the flying notes (advancing and removing them on the way),
// the bursts and the grade pop-up.
#pragma once

#include <array>

// The pop-up's word for each judgement and the fixed width it is centred by,
// indexed Perfect, Good, Bad, Miss like gradeColors.
struct PopupWord {
  const char* text;
  int popupWidth;
};
inline constexpr std::array<PopupWord, 4> popupWords{{{"Perfect", 45}, {"Good", 27}, {"Bad", 20}, {"Miss", 23}}};

// v - trunc(v) brought into [0, 1).
double frac(double v);

// Moves notes whose flight is over to Passed, removes the finished ones in place
// and draws the rest.
void drawNotes(double t);
void drawPopup(double t);
