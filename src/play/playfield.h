// Drawing the play: the character, the flying notes (advancing and removing them
// on the way), the bursts, the grade pop-up, and the end of the song.
#pragma once

inline constexpr double songEndTime = 101.2425625;

void drawIdleCharacter();
void drawCharacter(double t);
void drawNotes(double t);
void drawPopup(double t);
void endOfSong(double now, double t);
