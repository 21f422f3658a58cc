// The play's flow: one Play frame, step by step, and the end of the song.
#pragma once

#include "songs/built_in_chart.h"

// The song time at which the built-in song's play ends; every song's play
// ends at its own game.playEndTime.
inline constexpr double songEndTime = builtInSongEndTime;

// One frame of a running song at `now`, dt after the last: the music kept on
// the clock, the press read and judged, due notes taken in, misses swept, the
// character driven, then the character, the notes and the pop-up drawn, and
// last the end of the song. Each step reads what the steps before it wrote.
void playFrame(double dt, double now);

// Past the play's end: the song stops and LeavePlay begins in this same frame.
void endOfSong(double now, double t);
