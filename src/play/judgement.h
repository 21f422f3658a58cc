// Judging presses against the notes in reach, the counts and the mean timing
// error, and the sweep of missed notes.
#pragma once

#include "play/input.h"
#include "state/game_state.h"
#include "state/timing_windows.h"

// The greater distance from the note to either end of the frame's time span.
double frameError(double t, double dt, double noteTime);
// A press against its note as the judgement measures it: the middle of the
// press's frame less the note's time; positive when late.
double signedError(double t, double dt, double noteTime);

// Grades every unjudged note in reach of the press, in list order; a wrong-lane
// press uses the note up as a Miss. The character shows the reaction to the last.
void judgePress(double t, double dt, Press press);
// Raises the Miss pop-up for each note whose Bad window has closed unjudged.
void sweepMissedNotes(double t, double dt);
