// Judging presses against the notes in reach, the counts and the mean timing
// error, the sweep of missed notes, and the character's state machine.
#pragma once

#include "play/game_state.h"
#include "play/song_clock.h"

inline constexpr double perfectWindow = 1.0 / 60.0;
inline constexpr double goodWindow = 1.0 / 30.0;
inline constexpr double badWindow = 1.0 / 15.0;  // also the reach of a press
inline constexpr double cueLead = 0.4;           // the character gets ready this early

// The greater distance from the note to either end of the frame's time span.
double frameError(double t, double dt, double noteTime);

// Pictures (of 0.05 s each) in the animation of a state; 0 for Idle.
int characterFrameCount(CharacterState state);

void judgePress(double t, double dt, Press press);
void sweepMissedNotes(double t, double dt);
void giveCues(double t);
void checkUnansweredCue(double t);
void expireCharacterState(double t);
